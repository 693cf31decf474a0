// EXIF of TIFF files: the directory walker and the tags it makes.
#include "codecs/metadata/exif_tiff.h"

#include <cstring>
#include <new>
#include <vector>

#include "codecs/metadata/exif_bytes.h"
#include "codecs/tiff/tiff_reader.h"
#include "core/errors.h"
#include "core/thread_state.h"

using CPXEXIFData::CEXIFTagBase;

namespace {

// Reads the EXIF data of one TIFF page into tag lists, parsing the raw directory bytes itself
// through libtiff's seek and read procedures. The page's own directory is walked first and the
// EXIF directory it points to second, with context.current switched between them to choose the
// receiving list. Each entry is matched to a table row, checked for type and count, fetched,
// byte-swapped and handed to the callback, which builds the tag. Mismatched entries are skipped
// with a warning, while a failed read or callback ends the walk and leaves the tags already added
// in place.
constexpr const char* kModule = "ReadTiffPrivateDirectory";

struct Client {
    TIFF* tif;
    thandle_t handle;
    TIFFSeekProc seek;
    TIFFReadWriteProc read;
    uint64_t fileSize;

    bool ReadAt(uint64_t offset, void* buffer, uint64_t n) const {
        // Subtracts because offset + n could wrap around. In a file of 100 bytes, offset 90 allows
        // 10 bytes but not 11.
        if (offset > fileSize || n > fileSize - offset) return false;
        if (seek(handle, offset, SEEK_SET) != offset) return false;
        return read(handle, buffer, static_cast<tmsize_t>(n)) == static_cast<tmsize_t>(n);
    }
};

void SwapElements(uint8_t* p, uint64_t bytes, uint32_t unit) {
    if (unit < 2) return;
    for (uint64_t i = 0; i + unit <= bytes; i += unit) {
        for (uint32_t a = 0, b = unit - 1; a < b; ++a, --b) std::swap(p[i + a], p[i + b]);
    }
}

// Size of the pieces a byte swap reverses (rationals: each 32-bit half).
uint32_t SwapUnitOf(uint16_t type) {
    // A rational is two 32-bit numbers: 1/100 stored as 00 00 00 01 00 00 00 64 must become 01 00
    // 00 00 64 00 00 00. Reversing all eight bytes would exchange numerator and denominator.
    uint32_t e = CPXEXIFData::ElementSize(type);
    return (type == CPXEXIFData::kTypeRational || type == CPXEXIFData::kTypeSRational) ? 4 : e;
}

}  // namespace

bool ReadTiffPrivateDirectory(TIFF* tif, uint64_t offset, const ExifFieldRow* rows, uint32_t rowCount,
                              ExifTiffCallback callback, void* context) {
    if (!tif || rowCount == 0) return false;
    // BigTIFF has 8-byte entry counts and 20-byte entries, which the 2-byte count and 12-byte
    // steps below would misread.
    if (TIFFIsBigTIFF(tif)) {
        TIFFErrorExtR(tif, kModule, "Can not read TIFF private subdirectory");
        return false;
    }
    const bool swap = TIFFIsByteSwapped(tif) != 0;
    Client c{tif, TIFFClientdata(tif), TIFFGetSeekProc(tif), TIFFGetReadProc(tif), TIFFGetSizeProc(tif)(TIFFClientdata(tif))};
    if (offset > c.fileSize || c.seek(c.handle, offset, SEEK_SET) != offset) {
        TIFFErrorExtR(tif, kModule, "Seek error accessing TIFF private subdirectory");
        return false;
    }
    uint8_t countBytes[2];
    if (c.read(c.handle, countBytes, 2) != 2) {
        TIFFErrorExtR(tif, kModule, "Can not read TIFF private subdirectory count");
        return false;
    }
    uint16_t n;
    std::memcpy(&n, countBytes, 2);
    if (swap) n = static_cast<uint16_t>((n >> 8) | (n << 8));
    std::vector<uint8_t> entries;
    try {
        entries.resize(12u * n);
    } catch (const std::bad_alloc&) {
        TIFFErrorExtR(tif, kModule, "No space %s", "to read TIFF private subdirectory");
        return false;
    }
    if (n && c.read(c.handle, entries.data(), static_cast<tmsize_t>(entries.size())) !=
                 static_cast<tmsize_t>(entries.size())) {
        TIFFErrorExtR(tif, kModule, "Can not read TIFF private subdirectory");
        return false;
    }
    // The file's byte order: big-endian files are swapped on this host.
    const bool bigEndianFile = swap;
    uint16_t samplesPerPixel = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);

    uint32_t pos = 0;
    bool warnedOrder = false;
    std::vector<uint8_t> values;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* raw = entries.data() + 12u * i;
        const uint16_t tag = px::GetU16(raw, bigEndianFile);
        const uint16_t type = px::GetU16(raw + 2, bigEndianFile);
        const uint32_t count = px::GetU32(raw + 4, bigEndianFile);
        const uint32_t valueWord = px::GetU32(raw + 8, bigEndianFile);

        // The rows must ascend by tag. While the entries ascend too, pos only moves forward; a
        // smaller tag sends it back to the first row.
        if (tag < rows[pos].tag) {
            if (!warnedOrder) {
                TIFFWarningExtR(tif, kModule,
                                "invalid TIFF private subdirectory; tags are not sorted in ascending order");
                warnedOrder = true;
            }
            pos = 0;
        }
        while (pos + 1 < rowCount && rows[pos].tag < tag) ++pos;
        if (rows[pos].tag != tag) {
            TIFFWarningExtR(tif, kModule, "unknown field with tag %d (0x%x) in private subdirectory ignored", tag, tag);
            pos = 0;
            continue;
        }
        const ExifFieldRow* row = nullptr;
        // A tag may have several adjacent rows, one per accepted type, and a row of type 0 takes
        // any type. pos stays on the first of them, so a repeated tag is tried against all again.
        for (uint32_t r = pos; r < rowCount && rows[r].tag == tag; ++r) {
            if (rows[r].type == type || rows[r].type == 0) {
                row = &rows[r];
                break;
            }
        }
        if (!row) {
            TIFFWarningExtR(tif, kModule, "wrong data type %d for \"%s\"; tag ignored", type, rows[pos].name);
            continue;
        }
        // An entry without values is skipped like any other of a wrong
        // count; it does not end the walk.
        const uint32_t expected = row->readCount == -2 ? samplesPerPixel : static_cast<uint32_t>(row->readCount);
        if (count == 0 || (row->readCount != -1 && count != expected)) {
            TIFFWarningExtR(tif, kModule, "incorrect count for field \"%s\" (%lu, expecting %lu); tag ignored",
                            row->name, static_cast<unsigned long>(count),
                            static_cast<unsigned long>(row->readCount == -1 ? 1 : expected));
            continue;
        }
        const uint32_t elem = CPXEXIFData::ElementSize(type);
        const uint64_t bytes = static_cast<uint64_t>(count) * elem;
        const bool text = type == CPXEXIFData::kTypeAscii || type == CPXEXIFData::kTypeUndefined;
        // Comes before the allocation, since a damaged count of 4294967295 eight-byte values would
        // ask for about 32 GB. Values of up to 4 bytes lie in the entry itself, so the file size
        // does not limit them.
        if (bytes > c.fileSize && bytes > 4) {
            TIFFErrorExtR(tif, kModule, "Error fetching data for field \"%s\"", row->name);
            return false;
        }
        try {
            // Text in the file may lack its closing zero, so 4 bytes of text get a 5-byte buffer.
            values.assign(static_cast<size_t>(bytes) + (text ? 1 : 0), 0);
        } catch (const std::bad_alloc&) {
            TIFFErrorExtR(tif, kModule, "No space %s", "to fetch tag value");
            return false;
        }
        if (bytes <= 4) {
            // Copies the entry's raw bytes, not valueWord. A big-endian SHORT of 1 is stored as 00
            // 01 00 00, and its first two bytes are swapped to 1 below; the first two bytes of the
            // converted word would give 0.
            std::memcpy(values.data(), raw + 8, static_cast<size_t>(bytes));
        } else if (!c.ReadAt(valueWord, values.data(), bytes)) {
            TIFFErrorExtR(tif, kModule, "Error fetching data for field \"%s\"", row->name);
            return false;
        }
        if (swap) SwapElements(values.data(), bytes, SwapUnitOf(type));
        // The next entry reuses this buffer, so the pointer holds only during the call.
        if (!callback(tif, context, *row, count, values.data())) return false;
    }
    return true;
}

bool AddExifTag(ExifTiffContext& context, const ExifFieldRow& row, uint32_t count, const void* values) {
    // A row of type 0 passes the walker but is refused here, which ends the walk.
    if (!context.current || row.type < 1 || row.type > 12) return false;
    const uint16_t type = static_cast<uint16_t>(row.type);
    // UNDEFINED fields of TIFF files become texts (their bytes up to the first zero).
    CEXIFTagBase* t = type == CPXEXIFData::kTypeUndefined ? CPXEXIFData::MakeTagForType(CPXEXIFData::kTypeAscii)
                                                          : CPXEXIFData::MakeTagForType(type);
    if (!t) {
        context.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    try {
        t->AddValues(&values, count, 0);
        t->name = row.name;
        t->tag = static_cast<uint16_t>(row.tag);
        // Stays UNDEFINED even when the tag object was made as a text.
        t->type = type;
        t->count = count;
        t->valueField = 0;
        t->entryOffset = -1;
        t->offsetBase = -1;
        t->fromTiffDirectory = 1;
        context.current->Add(t);
    } catch (...) {
        delete t;
        context.error = PX_ERR_OUTOFMEMORY;
        return false;
    }
    return true;
}

int ExifTiffFieldCallback(TIFF*, void* context, const ExifFieldRow& row, uint32_t count, const void* values) {
    return AddExifTag(*static_cast<ExifTiffContext*>(context), row, count, values) ? 1 : 0;
}

bool ReadExifFromTiff(ExifTiffContext& context, CPXIO& source, uint32_t page) {
    OperationScope scope;
    OperationStatus st;
    PXTiffReader* reader = CreateTiffReader(st, &source, page, 0);
    if (!reader) {
        context.error = st.error;
        return false;
    }
    TIFF* tif = reader->tif;
    // Where tdir_t is 16 bits wide, page 65536 would wrap to 0 without the first test.
    if (page > 0xFFFF || !TIFFSetDirectory(tif, static_cast<tdir_t>(page))) {
        context.error = PX_ERR_BADARG;
        DestroyTiffReader(reader);
        return false;
    }
    bool ok = true;
    uint64_t exifOffset = 0;
    // A page without an EXIF directory succeeds with no tags added, those of its main directory
    // included.
    if (TIFFGetField(tif, TIFFTAG_EXIFIFD, &exifOffset)) {
        context.current = context.ifd0;
        ok = ReadTiffPrivateDirectory(tif, TIFFCurrentDirOffset(tif), ExifTiffFieldTable, ExifTiffFieldTableCount,
                                      ExifTiffFieldCallback, &context);
        if (ok) {
            context.current = context.exif;
            ok = ReadTiffPrivateDirectory(tif, exifOffset, ExifTiffFieldTable, ExifTiffFieldTableCount,
                                          ExifTiffFieldCallback, &context);
        }
        context.current = nullptr;
    }
    DestroyTiffReader(reader);
    // Read errors and refused rows set no code of their own, so they get this one; an error
    // already set is kept.
    if (!ok && context.error == 0) context.error = PX_ERR_BADEXIF;
    return ok;
}
