// Data sources and destinations.
//
// Every codec reads through a CPXIO source and writes through a CPXIO
// destination. Six kinds: a C-library file, a caller's memory block, a
// growing memory block owned by the object, a sink that only counts, a
// caller's set of callbacks and a caller's Win32 file handle. An object
// opened for writing (writable set) is a destination. The handles that the
// px6_Open* exports give out are pointers to these objects.
//
// Life: made (kind 0) -> opened (kind 1 to 6) -> Close (kind 0) -> deleted.
// Close releases what the kind holds (the file, the growing buffer, the
// callbacks' session); the destructor releases nothing, because assignment
// copies the fields as they are and only one of the copies is closed. A
// handle object never closes the caller's handle, a memory object never
// frees the caller's buffer.
//
// Operations report failure by their result and record no error code. An
// object is used by one thread at a time.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "px6/px6_io.h"

class CPXIO {
public:
    enum : uint32_t {
        kKindClosed = 0,
        kKindFile = 1,
        kKindMemory = 2,
        kKindUser = 3,
        kKindHandle = 4,
        kKindNull = 5,
        kKindDynamicMemory = 6,
    };
    // Origins of Seek.
    enum : uint32_t { kSeekStart = 0, kSeekCurrent = 1, kSeekEnd = 2 };
    // Block size of CopyFrom.
    static constexpr uint32_t kCopyBlock = 4096;

    CPXIO() = default;
    // Resets kind and flags; closes nothing.
    virtual ~CPXIO();

    // TRUE when Read delivered all n bytes.
    virtual BOOL ReadExact(void* buffer, uint32_t n);
    // The number of bytes delivered, 0 to n.
    virtual uint32_t Read(void* buffer, uint32_t n) = 0;
    virtual BOOL Seek(int32_t offset, uint32_t origin) = 0;
    // Seek(0, start).
    virtual BOOL Rewind();
    virtual BOOL GetSize(uint32_t* size) = 0;
    virtual BOOL GetPos(uint32_t* position) = 0;
    virtual BOOL IsEOF() = 0;
    // TRUE only when size * count bytes were written.
    virtual BOOL Write(const void* buffer, uint32_t size, uint32_t count) = 0;
    // Write of n items of one byte.
    virtual BOOL WriteBytes(const void* buffer, uint32_t n);
    // Sets kind to 0, then releases what the kind holds.
    virtual BOOL Close() = 0;
    virtual const char* GetName() const = 0;
    // The object is open and usable.
    virtual BOOL IsValid() const = 0;

    // Copies n bytes from source to this destination; n = 0xFFFFFFFF copies
    // the rest of the source (its size minus its position; when that is
    // negative n stays 0xFFFFFFFF). Whole blocks of kCopyBlock bytes first,
    // then single bytes. 0 done, 3 a read came short, 4 a write failed.
    uint32_t CopyFrom(CPXIO& source, uint32_t n);

    uint32_t Kind() const { return kind; }
    bool IsWritable() const { return writable != 0; }
    // The append flag given when the destination was opened.
    bool IsAppend() const { return append != 0; }

protected:
    CPXIO(const CPXIO&) = default;
    CPXIO& operator=(const CPXIO&) = default;

    uint32_t kind = kKindClosed;
    uint8_t writable = 0;
    uint8_t append = 0;
};

// A C-library buffered file.
class CPXIO_File : public CPXIO {
public:
    static constexpr size_t kNameSize = 260;

    CPXIO_File();
    CPXIO_File& operator=(const CPXIO_File&) = default;

    // Mode "rb". The wide path is stored in its ANSI form.
    BOOL OpenSource(const char* path);
    BOOL OpenSource(const WCHAR* path);
    // Without append mode "wb+" (truncates); with append an existing file is
    // opened "rb+" (content kept, position at the start) and a missing one
    // is first created.
    BOOL OpenDest(const char* path, BOOL appendMode);
    BOOL OpenDest(const WCHAR* path, BOOL appendMode);

    uint32_t Read(void* buffer, uint32_t n) override;
    BOOL Seek(int32_t offset, uint32_t origin) override;
    BOOL GetSize(uint32_t* size) override;
    BOOL GetPos(uint32_t* position) override;
    BOOL IsEOF() override;
    BOOL Write(const void* buffer, uint32_t size, uint32_t count) override;
    BOOL WriteBytes(const void* buffer, uint32_t n) override;
    BOOL Close() override;
    const char* GetName() const override { return name; }
    BOOL IsValid() const override { return kind != kKindClosed && file != nullptr; }

    FILE* File() const { return file; }

private:
    BOOL Open(FILE* f, const char* displayName, bool dest, BOOL appendMode);
    void StoreName(const char* text);
    // The C library needs a positioning call between a read and a write on
    // an update stream; these insert one when the direction changes.
    void BeforeRead();
    void BeforeWrite();

    enum : uint8_t { kLastNone, kLastRead, kLastWrite };

    FILE* file = nullptr;
    uint8_t lastOp = kLastNone;
    char name[kNameSize];
};

// A caller's memory block of fixed capacity. Reads of a destination stop at
// its end (the highest position written or sought to), reads of a source at
// its capacity.
class CPXIO_Memory : public CPXIO {
public:
    CPXIO_Memory() = default;
    CPXIO_Memory& operator=(const CPXIO_Memory&) = default;

    BOOL OpenSource(const void* data, uint32_t size);
    BOOL OpenDest(void* data, uint32_t size, BOOL appendMode);

    uint32_t Read(void* buffer, uint32_t n) override;
    BOOL ReadExact(void* buffer, uint32_t n) override;
    BOOL Seek(int32_t offset, uint32_t origin) override;
    BOOL GetSize(uint32_t* size) override;
    BOOL GetPos(uint32_t* position) override;
    BOOL IsEOF() override;
    BOOL Write(const void* buffer, uint32_t size, uint32_t count) override;
    BOOL WriteBytes(const void* buffer, uint32_t n) override;
    BOOL Close() override;
    const char* GetName() const override { return "[Memory]"; }
    BOOL IsValid() const override { return kind == kKindMemory && buffer != nullptr && capacity != 0; }

    const uint8_t* Buffer() const { return buffer; }
    uint32_t Capacity() const { return capacity; }
    uint32_t Position() const { return position; }
    uint32_t End() const { return end; }

protected:
    // Where reads stop and seeks from the end count from.
    uint32_t Limit() const { return writable ? end : capacity; }
    // Copies n bytes at the position (room already checked).
    void Put(const void* data, uint32_t n);
    // Bytes at the position for a write of size * count, or false when it
    // does not fit in 32 bits.
    static bool WriteLength(uint32_t size, uint32_t count, uint32_t* n);

    uint8_t* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t position = 0;
    uint32_t end = 0;
};

// A growing memory block owned by the object (malloc); its capacity is a
// multiple of 4096 once it has grown. Close frees it.
class CPXIO_DynamicMemory : public CPXIO_Memory {
public:
    static constexpr uint32_t kInitialCapacity = 8192;
    static constexpr uint32_t kGrowthUnit = 4096;

    CPXIO_DynamicMemory() = default;
    CPXIO_DynamicMemory& operator=(const CPXIO_DynamicMemory&) = default;

    BOOL OpenDest(BOOL appendMode);

    BOOL Write(const void* buffer, uint32_t size, uint32_t count) override;
    BOOL WriteBytes(const void* buffer, uint32_t n) override;
    BOOL Close() override;
    const char* GetName() const override { return "[DynamicMemory]"; }
    BOOL IsValid() const override { return kind == kKindDynamicMemory && buffer != nullptr && capacity != 0; }

private:
    BOOL Append(const void* data, uint32_t n);
    // Makes room for n bytes at the position; the old block stays on failure.
    bool Reserve(uint32_t n);
};

// A sink that only counts: its size is the highest position reached.
class CPXIO_Null : public CPXIO {
public:
    // Options bit 0: reads succeed and deliver zero bytes.
    static constexpr uint32_t kReadsDeliverZeros = 1;

    CPXIO_Null() = default;
    CPXIO_Null& operator=(const CPXIO_Null&) = default;

    BOOL OpenDest(uint32_t opts);

    uint32_t Read(void* buffer, uint32_t n) override;
    BOOL Seek(int32_t offset, uint32_t origin) override;
    BOOL GetSize(uint32_t* value) override;
    BOOL GetPos(uint32_t* value) override;
    BOOL IsEOF() override { return FALSE; }
    BOOL Write(const void* buffer, uint32_t itemSize, uint32_t count) override;
    BOOL Close() override;
    const char* GetName() const override { return "[Null]"; }
    BOOL IsValid() const override { return kind != kKindClosed; }

private:
    // Moves to p and raises the size to it.
    void MoveTo(uint32_t p);

    uint32_t size = 0;
    uint32_t position = 0;
    uint32_t options = 0;
};

// The caller's callbacks (stdcall), in this order, and their user value.
struct UserIOCallbacks {
    UserIOOpenProc open = nullptr;
    UserIOReadProc read = nullptr;
    UserIOWriteProc write = nullptr;
    UserIOSeekProc seek = nullptr;
    UserIOGetPosProc getpos = nullptr;
    UserIOGetSizeProc getsize = nullptr;
    UserIOEofProc eof = nullptr;
    UserIOCloseProc close = nullptr;
};

// A caller's set of callbacks; they run on the thread that calls the
// library.
class CPXIO_User : public CPXIO {
public:
    CPXIO_User() = default;
    CPXIO_User& operator=(const CPXIO_User&) = default;

    // All seven present; then open(user) must succeed.
    BOOL OpenSource(UserIOOpenProc open, UserIOReadProc read, UserIOSeekProc seek, UserIOGetPosProc getpos,
                    UserIOGetSizeProc getsize, UserIOEofProc eof, UserIOCloseProc close, UINT_PTR userValue);
    // open, write, seek, getpos, getsize, eof and close present (read may be
    // NULL, but such an object is not valid); then open(user) must succeed.
    BOOL OpenDest(UserIOOpenProc open, UserIOWriteProc write, UserIOReadProc read, UserIOSeekProc seek,
                  UserIOGetPosProc getpos, UserIOGetSizeProc getsize, UserIOEofProc eof, UserIOCloseProc close,
                  UINT_PTR userValue, BOOL appendMode);

    uint32_t Read(void* buffer, uint32_t n) override;
    BOOL Seek(int32_t offset, uint32_t origin) override;
    BOOL GetSize(uint32_t* size) override;
    BOOL GetPos(uint32_t* position) override;
    BOOL IsEOF() override;
    BOOL Write(const void* buffer, uint32_t size, uint32_t count) override;
    BOOL Close() override;
    const char* GetName() const override { return "[User]"; }
    BOOL IsValid() const override;

    const UserIOCallbacks& Callbacks() const { return callbacks; }
    UINT_PTR UserValue() const { return user; }

private:
    UserIOCallbacks callbacks;
    UINT_PTR user = 0;
};

// A caller's Win32 file handle; never closed by the object.
class CPXIO_UserHandle : public CPXIO {
public:
    CPXIO_UserHandle() = default;
    CPXIO_UserHandle& operator=(const CPXIO_UserHandle&) = default;

    BOOL OpenSource(HANDLE h);
    BOOL OpenDest(HANDLE h, BOOL appendMode);

    uint32_t Read(void* buffer, uint32_t n) override;
    BOOL Seek(int32_t offset, uint32_t origin) override;
    BOOL GetSize(uint32_t* size) override;
    BOOL GetPos(uint32_t* position) override;
    BOOL IsEOF() override { return FALSE; }
    BOOL Write(const void* buffer, uint32_t size, uint32_t count) override;
    BOOL Close() override;
    const char* GetName() const override { return "[UserHandle]"; }
    BOOL IsValid() const override { return kind != kKindClosed && handle != nullptr; }

    HANDLE Handle() const { return handle; }

private:
    BOOL Open(HANDLE h, bool dest, BOOL appendMode);

    HANDLE handle = nullptr;
    bool isPipe = false;  // a pipe does not seek and has no position
};
