// The file kind: a C-library buffered file opened in binary mode.
#include <errno.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/io/cpxio.h"
#include "core/io/wide_text.h"

namespace {

// Opens a destination for reading and writing. "rb+" is used for appending rather than an "a" mode
// because the C library forces each write of an "a" stream to the end, while "rb+" lets a writer
// seek back and overwrite earlier bytes. The stream starts at offset 0 in both modes.
FILE* OpenForUpdate(const char* path, bool appendMode) {
    if (!appendMode) return fopen(path, "wb+");
    // Appending keeps an existing file as it is; a missing one is created
    // first, so that the update mode can open it.
    FILE* f = fopen(path, "rb+");
    // Only a missing file goes on to be created. After another failure, such as denied access, the
    // "w" open below must not run, since it empties a file that exists.
    if (f || errno != ENOENT) return f;
    FILE* created = fopen(path, "w");
    if (!created) return nullptr;
    fclose(created);
    return fopen(path, "rb+");
}

}  // namespace

CPXIO_File::CPXIO_File() { name[0] = '\0'; }

// Keeps at most kNameSize - 1 characters so that the terminator always fits; a longer name is cut
// and a null one becomes empty.
void CPXIO_File::StoreName(const char* text) {
    size_t n = text ? strnlen(text, kNameSize - 1) : 0;
    if (n) memcpy(name, text, n);
    name[n] = '\0';
}

// Takes over f: it is either kept for Close or, for a directory, closed here. A null f is accepted
// as a failed open, so the callers pass the result of fopen straight in. The fields change only
// after the checks, so a failed open leaves them as they were.
BOOL CPXIO_File::Open(FILE* f, const char* displayName, bool dest, BOOL appendMode) {
    if (!f) return FALSE;
    // The C library here opens a directory for reading; Windows does not, and
    // a directory is no data source.
    struct stat info;
    if (fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode)) {
        fclose(f);
        return FALSE;
    }
    file = f;
    lastOp = kLastNone;
    kind = kKindFile;
    writable = dest ? 1 : 0;
    append = dest && appendMode ? 1 : 0;
    StoreName(displayName);
    return TRUE;
}

BOOL CPXIO_File::OpenSource(const char* path) {
    if (!path || !*path) return FALSE;
    return Open(fopen(path, "rb"), path, false, FALSE);
}

BOOL CPXIO_File::OpenSource(const WCHAR* path) {
    std::string native;
    if (!path || !*path || !px::WidePathToNative(path, &native)) return FALSE;
    // The native form of the path opens the file, while the ANSI conversion is only the name kept
    // for display.
    return Open(fopen(native.c_str(), "rb"), WideToAnsiString(path).c_str(), false, FALSE);
}

BOOL CPXIO_File::OpenDest(const char* path, BOOL appendMode) {
    if (!path || !*path) return FALSE;
    return Open(OpenForUpdate(path, appendMode != 0), path, true, appendMode);
}

BOOL CPXIO_File::OpenDest(const WCHAR* path, BOOL appendMode) {
    std::string native;
    if (!path || !*path || !px::WidePathToNative(path, &native)) return FALSE;
    return Open(OpenForUpdate(native.c_str(), appendMode != 0), WideToAnsiString(path).c_str(), true, appendMode);
}

// On an update stream, C requires a flush or a seek between a write and a following read. lastOp
// remembers the direction, so the cost arises only when it changes.
void CPXIO_File::BeforeRead() {
    if (lastOp == kLastWrite) fflush(file);
    lastOp = kLastRead;
}

void CPXIO_File::BeforeWrite() {
    // Going from reading to writing needs a positioning call. Moving by 0 from the current
    // position meets that rule without changing where the write lands.
    if (lastOp == kLastRead) fseeko(file, 0, SEEK_CUR);
    lastOp = kLastWrite;
}

uint32_t CPXIO_File::Read(void* buffer, uint32_t n) {
    if (!file) return 0;
    if (lastOp != kLastRead) BeforeRead();
    unsigned char* p = static_cast<unsigned char*>(buffer);
    if (n == 1) {
        int c = getc(file);
        if (c == EOF) return 0;
        p[0] = static_cast<unsigned char>(c);
        return 1;
    }
    // Two single reads keep the short-read result of fread: with one byte left, p[0] is filled and
    // 1 is returned.
    if (n == 2) {
        int c = getc(file);
        if (c == EOF) return 0;
        p[0] = static_cast<unsigned char>(c);
        c = getc(file);
        if (c == EOF) return 1;
        p[1] = static_cast<unsigned char>(c);
        return 2;
    }
    return static_cast<uint32_t>(fread(buffer, 1, n, file));
}

BOOL CPXIO_File::Seek(int32_t offset, uint32_t origin) {
    if (!file) return FALSE;
    int r;
    switch (origin) {
        case kSeekStart:  // the offset is taken as unsigned
            // The inner cast stops sign extension: an offset of -2147483648 becomes 2147483648,
            // the 2 GB mark, instead of a position before the start.
            r = fseeko(file, static_cast<off_t>(static_cast<uint32_t>(offset)), SEEK_SET);
            break;
        case kSeekCurrent:
            r = fseeko(file, offset, SEEK_CUR);
            break;
        case kSeekEnd:
            r = fseeko(file, offset, SEEK_END);
            break;
        default:
            return FALSE;
    }
    // A seek itself allows either direction next, so BeforeRead and BeforeWrite then have nothing
    // to flush or move.
    lastOp = kLastNone;
#if defined(_WIN32) && !defined(PX6_WIN32_STANDIN)
    // A successful seek ends the end-of-file state; mingw's 64-bit fseeko
    // leaves the flag set, so it is cleared here (nothing reads the error flag).
    if (r == 0) clearerr(file);
#endif
    return r == 0 ? TRUE : FALSE;
}

BOOL CPXIO_File::GetSize(uint32_t* size) {
    *size = 0;
    if (!file) return FALSE;
    // fstat sees only what has reached the descriptor, so bytes still in the stream's buffer would
    // be left out of the size.
    if (writable) fflush(file);
    struct stat st;
    if (fstat(fileno(file), &st) != 0) return FALSE;
    *size = static_cast<uint32_t>(static_cast<uint64_t>(st.st_size));
    return TRUE;
}

BOOL CPXIO_File::GetPos(uint32_t* position) {
    *position = 0;
    if (!file) return FALSE;
    // ftello already accounts for buffered bytes, so no flush is needed here.
    off_t p = ftello(file);
    if (p < 0) return FALSE;
    *position = static_cast<uint32_t>(static_cast<uint64_t>(p));
    return TRUE;
}

// The flag is set by a read that runs into the end, not by arriving there: after exactly the last
// byte has been read this is still FALSE. A closed file counts as at its end.
BOOL CPXIO_File::IsEOF() { return !file || feof(file) ? TRUE : FALSE; }

BOOL CPXIO_File::Write(const void* buffer, uint32_t size, uint32_t count) {
    if (!writable || !file) return FALSE;
    if (lastOp != kLastWrite) BeforeWrite();
    return fwrite(buffer, size, count, file) == count ? TRUE : FALSE;
}

BOOL CPXIO_File::WriteBytes(const void* buffer, uint32_t n) {
    if (!writable || !file) return FALSE;
    if (lastOp != kLastWrite) BeforeWrite();
    // Items of one byte make the result a byte count; a partial write returns FALSE although some
    // bytes may have been taken.
    return fwrite(buffer, 1, n, file) == n ? TRUE : FALSE;
}

BOOL CPXIO_File::Close() {
    kind = kKindClosed;
    if (!file) return FALSE;
    FILE* f = file;
    // Cleared before fclose, so that a second Close returns FALSE instead of closing the stream
    // twice. fclose writes out the remaining buffer, so a write error may first show in its
    // result.
    file = nullptr;
    return fclose(f) == 0 ? TRUE : FALSE;
}
