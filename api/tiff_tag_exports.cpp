// Exports of TIFF tag access: common tags as VARIANTs, any tag through
// libtiff's own conventions on readers and writers, and byte-block tags.
#include <cstdarg>
#include <cstring>

#include "api/export_path.h"
#include "codecs/tiff/tiff_reader.h"
#include "codecs/tiff/tiff_tags.h"
#include "codecs/tiff/tiff_writer.h"
#include "core/io/cpxio.h"
#include "core/io/io_registry.h"
#include "px6/px6_tiff_write.h"

// The reader exists only for this call. For several tags of one file, a reader from
// px6_CreateTIFFReader_TR saves opening the source each time.
PX6_EXPORT BOOL PX6_CALL px6_GetTIFFTag(HPXIO source, DWORD page, DWORD tag, VARIANT* value) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!value) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        if (!px::CheckIOArgument(source, st)) return FALSE;
        PXTiffReader* reader = CreateTiffReader(st, source, page, 0);
        if (!reader) return FALSE;
        // The result is held in a variable because the reader must be destroyed before returning.
        // A return added between the open and the destroy would leak it.
        const BOOL ok = GetTiffTagVariant(reader, tag, value, st);
        DestroyTiffReader(reader);
        return ok;
    });
}

// The list must hold what libtiff's TIFFGetField expects for this tag, as a rule pointers to
// variables of the tag's own types. A va_list carries no types, so a mismatch can't be detected
// here.
PX6_EXPORT BOOL PX6_CALL px6_GetTIFFTagV_TR(HPXTIFFREADER reader, DWORD tag, DWORD /*reserved*/, va_list args) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!px::IsLiveTiffReader(reader)) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        if (!reader->tif) return FALSE;
        // libtiff gives 1 when the tag is present. An absent tag is FALSE, with no error set in st
        // here.
        return TIFFVGetField(reader->tif, tag, args) == 1 ? TRUE : FALSE;
    });
}

PX6_EXPORT BOOL px6_GetTIFFTag_TR(HPXTIFFREADER reader, DWORD tag, DWORD reserved, ...) {
    va_list args;
    // va_start needs the last named parameter. A parameter added after reserved would have to take
    // its place here.
    va_start(args, reserved);
    const BOOL ok = px6_GetTIFFTagV_TR(reader, tag, reserved, args);
    va_end(args);
    return ok;
}

// Here the list holds the values themselves, in the types libtiff's TIFFSetField expects for the
// tag.
PX6_EXPORT BOOL PX6_CALL px6_SetTIFFTagV_TW(HPXTIFFWRITER writer, DWORD tag, DWORD /*reserved*/, va_list args) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        if (!px::IsLiveTiffWriter(writer)) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        // Tested apart from the live check, because the handle may be read only from a live
        // writer.
        if (!writer->handle) return FALSE;
        if (TIFFVSetField(writer->handle, tag, args) == 1) return TRUE;
        // libtiff's reason is in the error list; the refusal is an error.
        st.error = PX_ERR_TIFFTAG;
        return FALSE;
    });
}

PX6_EXPORT BOOL px6_SetTIFFTag_TW(HPXTIFFWRITER writer, DWORD tag, DWORD reserved, ...) {
    va_list args;
    va_start(args, reserved);
    const BOOL ok = px6_SetTIFFTagV_TW(writer, tag, reserved, args);
    va_end(args);
    return ok;
}

PX6_EXPORT BOOL PX6_CALL px6_GetTIFFBinaryTag(HPXIO source, DWORD page, DWORD tag, HGLOBAL* data, DWORD* size,
                                              DWORD /*reserved*/) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // Cleared before the tests, so the caller never finds an old handle or size after a
        // failure.
        if (data) *data = nullptr;
        if (size) *size = 0;
        if (!data || !size) {
            st.error = PX_ERR_BADARG;
            return FALSE;
        }
        if (!px::CheckIOArgument(source, st)) return FALSE;
        PXArray<unsigned char> bytes;
        if (!ReadTiffBinaryTag(source, page, tag, bytes, st)) return FALSE;
        HGLOBAL block = px::AllocGlobalZeroed(bytes.Count());
        if (!block) {
            st.error = PX_ERR_OUTOFMEMORY;
            return FALSE;
        }
        // The outputs are set only once the block is filled. The block then belongs to the caller;
        // nothing here keeps or frees it.
        std::memcpy(block, bytes.Data(), bytes.Count());
        *data = block;
        *size = bytes.Count();
        return TRUE;
    });
}

PX6_EXPORT BOOL PX6_CALL px6_SetTIFFBinaryTag(DWORD tag, const void* data, DWORD size, DWORD /*reserved*/) {
    return px::RunExport(__func__, FALSE, [&](OperationStatus& st) -> BOOL {
        // Only tags that have a slot can be stored. A negative slot means there is none and must
        // be refused before it is used as an index.
        const int slot = px::TiffBinaryTagSlot(tag);
        if (slot < 0) {
            st.error = PX_ERR_TIFFTAG;
            return FALSE;
        }
        // The block is kept in the thread's TIFF write settings, not in a writer, so it stays set
        // after this call until it is replaced or released.
        PXArray<unsigned char>& block = GetThreadState()->tiffWrite.binaryTags[slot];
        // NULL data or a size of 0 removes the stored block and counts as success.
        if (!data || size == 0) {
            block.Release();
            return TRUE;
        }
        return block.Assign(data, size) ? TRUE : FALSE;
    });
}
