// Exports of GeoTIFF: a libgeotiff view on a TIFF reader, its keys and the
// image/model transforms.
#include "api/export_path.h"
#include "codecs/tiff/geotiff.h"
#include "codecs/tiff/tiff_reader.h"
#include "px6/px6_geotiff.h"

// Creating and translating record an error only when they fail: a success
// leaves the thread's last error as it was.

PX6_EXPORT HPXGEOTIFFREADER PX6_CALL px6_GeoTIFFCreateReader(HPXTIFFREADER reader, DWORD /*reserved*/) {
    return px::RunExportRecordingFailures(__func__, static_cast<HPXGEOTIFFREADER>(nullptr),
                                [&](OperationStatus& st) -> HPXGEOTIFFREADER {
                                    if (!px::IsLiveTiffReader(reader) || !reader->tif) {
                                        return px::FailNull(st, PX_ERR_BADARG);
                                    }
                                    return CreateGeoTiffReader(reader, st);
                                });
}

PX6_EXPORT BOOL PX6_CALL px6_DestroyGEOTIFFReader(HPXGEOTIFFREADER reader, DWORD /*reserved*/) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!px::IsLiveGeoTiffReader(reader)) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        return DestroyGeoTiffReader(reader) ? TRUE : FALSE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GeoTIFFGetTag(HPXGEOTIFFREADER reader, DWORD key, HGLOBAL* data, DWORD* count,
                                           DWORD* type, DWORD /*reserved*/) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (data) *data = nullptr;
        if (count) *count = 0;
        if (type) *type = 0;
        // A reader whose TIFF reader is gone is refused like one without a
        // libgeotiff handle.
        if (!data || !count || !type || !px::IsLiveGeoTiffReader(reader) || !px::GeoTiffReaderUsable(reader)) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        return GetGeoTiffKey(reader, key, data, count, type, st);
    });
}

PX6_EXPORT BOOL PX6_CALL px6_GeoTIFFTranslateCoordinates(HPXGEOTIFFREADER reader, double* x, double* y,
                                                         DWORD flags) {
    return px::RunExportRecordingFailures(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!x || !y || !px::IsLiveGeoTiffReader(reader) || !px::GeoTiffReaderUsable(reader)) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        return TranslateGeoTiffPoint(reader, x, y, (flags & PX6_GEOTIFF_TO_MODEL) != 0);
    });
}
