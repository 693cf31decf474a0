// File and pipe handles of the stand-in: CreateFile, ReadFile, WriteFile,
// SetFilePointer, GetFileSize, GetFileType, FlushFileBuffers, CreatePipe.
//
// Every handle is a KFile in the kernel object table (KKind::File or
// KKind::Pipe) owning one descriptor; CloseHandle drops the table's
// reference and the last reference closes the descriptor. Sharing modes are
// kept in a table of the regular files opened through CreateFile, keyed by
// device and inode, and checked as Windows checks them: a new opening must
// allow what the existing ones do and be allowed by all of them.
#include <windows.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "kobject.h"

namespace w32 {
namespace {

class KFile;

// One live opening of a regular file. The owner pointer is only compared, never followed, and
// ~KFile removes the entry, so none outlives its object.
struct ShareEntry {
    const KFile* owner;
    DWORD access;  // GENERIC_READ / GENERIC_WRITE bits of the opening
    DWORD share;   // FILE_SHARE_* bits of the opening
};

using ShareKey = std::pair<uint64_t, uint64_t>;  // device, inode

// The sharing table of regular files. Its lock is also held while a file is
// opened, so that the check and the registration are one step.
struct ShareTable {
    std::mutex mutex;
    // A key stays only while some opening is registered under it; the destructor that empties a
    // list also erases the key.
    std::map<ShareKey, std::vector<ShareEntry>> files;
};

// Never destroyed: handles may be closed while static destructors run.
ShareTable& Shares() {
    static ShareTable* table = new ShareTable;
    return *table;
}

// Owns one descriptor and remembers what the opening allowed. The transfer functions check canRead
// and canWrite themselves, because the descriptor's own mode can be wider: a pipe end is a two-way
// socket, and an opening without any access is still O_RDONLY.
class KFile : public KObject {
public:
    KFile(KKind kind, int fd, bool canRead, bool canWrite, DWORD fileType, bool isSocket, bool isFifo)
        : KObject(kind),
          fd(fd),
          canRead(canRead),
          canWrite(canWrite),
          fileType(fileType),
          isSocket(isSocket),
          isFifo(isFifo) {}
    // Unregisters before closing. While the descriptor is open the inode cannot be reused, so a
    // new file cannot meet a stale entry under the same key. A registered object takes the table's
    // mutex here, so its last reference must not be dropped by a thread that holds that mutex.
    ~KFile() override {
        if (shared) {
            ShareTable& t = Shares();
            std::lock_guard<std::mutex> lock(t.mutex);
            auto it = t.files.find(shareKey);
            if (it != t.files.end()) {
                auto& v = it->second;
                for (size_t i = 0; i < v.size(); ++i) {
                    if (v[i].owner == this) {
                        v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
                        break;
                    }
                }
                if (v.empty()) t.files.erase(it);
            }
        }
        if (fd >= 0) close(fd);
    }

    const int fd;
    const bool canRead;
    const bool canWrite;
    const DWORD fileType;
    const bool isSocket;  // pipe ends: writes use send(MSG_NOSIGNAL)
    const bool isFifo;    // a named FIFO: writes hold SIGPIPE back
    bool shared = false;  // registered in the sharing table under shareKey
    ShareKey shareKey{0, 0};
};

// Returns null for an unknown handle or one of another kind. The kind test has to come first,
// since the static cast checks nothing. The returned reference keeps the descriptor open for the
// caller's whole operation, even if another thread closes the handle meanwhile.
std::shared_ptr<KFile> FindFile(HANDLE handle) {
    KRef r = FindObject(handle);
    if (!r || (r->Kind() != KKind::File && r->Kind() != KKind::Pipe)) return nullptr;
    return std::static_pointer_cast<KFile>(r);
}

// Several errno values share one Windows code, and those without a case become ERROR_GEN_FAILURE.
// Callers must read errno before another system call can change it. Two cases depend on context
// and are handled by the callers: ENOENT in OpenFile and ECONNRESET in ReadFile.
DWORD ErrorFromErrno(int e) {
    switch (e) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return ERROR_ACCESS_DENIED;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return ERROR_DISK_FULL;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case EPIPE:
        case ECONNRESET:
            return ERROR_NO_DATA;
        case ESPIPE:
            return ERROR_INVALID_FUNCTION;
        default:
            return ERROR_GEN_FAILURE;
    }
}

// ENOENT is "file not found" when the folder exists, "path not found" when
// it does not.
DWORD MissingFileError(const char* path) {
    std::string p(path);
    size_t slash = p.find_last_of('/');
    // A name without a slash lies in the current folder, which is taken to exist. For "a/b.txt"
    // the folder tested is "a"; for "/b.txt" it is "/", as cutting at position 0 would leave an
    // empty string.
    if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
    std::string dir = slash == 0 ? std::string("/") : p.substr(0, slash);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

// The type steers the other functions: disk files are read until full and can be positioned, while
// pipes refuse SetFilePointer and GetFileSize.
DWORD TypeOfMode(mode_t mode) {
    if (S_ISREG(mode) || S_ISBLK(mode)) return FILE_TYPE_DISK;
    if (S_ISCHR(mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(mode) || S_ISSOCK(mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}

// Tests both directions against each opening: the first two lines ask whether it tolerates the new
// access, the last two whether the new one tolerates its access. With an existing reader that
// shares only FILE_SHARE_READ, a new writer fails at the second line whatever it shares itself.
// Truncation counts as writing even without GENERIC_WRITE. FILE_SHARE_DELETE plays no part.
bool SharingConflicts(const std::vector<ShareEntry>& existing, DWORD access, DWORD share, bool truncates) {
    for (const ShareEntry& e : existing) {
        if ((access & GENERIC_READ) && !(e.share & FILE_SHARE_READ)) return true;
        if (((access & GENERIC_WRITE) || truncates) && !(e.share & FILE_SHARE_WRITE)) return true;
        if ((e.access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return true;
        if ((e.access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return true;
    }
    return false;
}

// Lets an opening function set the last error and return its failure value in one statement.
HANDLE Fail(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// Validates the request, checks sharing, opens, registers the opening and only then hands out a
// handle. Each failure path must release what was gained so far: the bare descriptor until a KFile
// owns it, afterwards the object.
HANDLE OpenFile(const char* path, DWORD access, DWORD share, DWORD disposition) {
    if (!path) return Fail(ERROR_INVALID_PARAMETER);
    if (!*path) return Fail(ERROR_PATH_NOT_FOUND);
    // The range test works because the five disposition constants are consecutive, from CREATE_NEW
    // to TRUNCATE_EXISTING.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return Fail(ERROR_INVALID_PARAMETER);
    if (share & ~(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) return Fail(ERROR_INVALID_PARAMETER);
    if (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE)) return Fail(ERROR_INVALID_PARAMETER);
    // Other access bits are dropped. A request left with neither bit is opened O_RDONLY but gets
    // canRead and canWrite false, so its size can be queried while ReadFile and WriteFile refuse
    // it.
    access &= GENERIC_READ | GENERIC_WRITE;

    struct stat before;
    // The result is used again below: it selects the FIFO path, supplies the key for the sharing
    // check and decides whether success reports ERROR_ALREADY_EXISTS.
    bool existed = stat(path, &before) == 0;
    if (existed && S_ISDIR(before.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (existed && disposition == CREATE_NEW) return Fail(ERROR_FILE_EXISTS);
    const bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;

    int flags = O_CLOEXEC;
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE)) {
        flags |= O_RDWR;
    } else if (access & GENERIC_WRITE) {
        flags |= O_WRONLY;
    } else {
        flags |= O_RDONLY;
    }
    switch (disposition) {
        case CREATE_NEW:
            flags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            flags |= O_CREAT | O_TRUNC;
            break;
        case OPEN_ALWAYS:
            flags |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            flags |= O_TRUNC;
            break;
        default:
            break;
    }

    // FIFOs are opened without the sharing lock (their open can wait for
    // the other side); sharing modes are kept for regular files only.
    const bool fifo = existed && S_ISFIFO(before.st_mode);
    ShareTable& table = Shares();
    std::unique_lock<std::mutex> lock(table.mutex, std::defer_lock);
    if (!fifo) lock.lock();
    // The check must precede open(), because O_TRUNC would already have emptied a file that
    // another opening does not share for writing.
    if (existed && S_ISREG(before.st_mode)) {
        auto it = table.files.find(ShareKey(before.st_dev, before.st_ino));
        if (it != table.files.end() && SharingConflicts(it->second, access, share, truncates)) {
            return Fail(ERROR_SHARING_VIOLATION);
        }
    }

    int fd;
    do {
        fd = open(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        int e = errno;
        // With O_CREAT a missing file is no error, so ENOENT then points to a missing folder;
        // MissingFileError tells the two apart.
        return Fail(e == ENOENT ? MissingFileError(path) : ErrorFromErrno(e));
    }
    struct stat st;
    // Asks the descriptor rather than reusing the earlier stat, which holds nothing for a file
    // just created.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return Fail(ERROR_ACCESS_DENIED);
    }
    DWORD type = TypeOfMode(st.st_mode);
    std::shared_ptr<KFile> file;
    try {
        // From here the object owns the descriptor. If make_shared throws, no destructor has run
        // for it, so the catch block closes it by hand.
        file = std::make_shared<KFile>(KKind::File, fd, (access & GENERIC_READ) != 0, (access & GENERIC_WRITE) != 0,
                                       type, S_ISSOCK(st.st_mode), S_ISFIFO(st.st_mode));
    } catch (...) {
        close(fd);
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (S_ISREG(st.st_mode) && lock.owns_lock()) {
        try {
            ShareKey key(st.st_dev, st.st_ino);
            table.files[key].push_back(ShareEntry{file.get(), access, share});
            file->shareKey = key;
            // Set last, after the entry is in the table. If the insertion throws, the object is
            // destroyed while this function still holds the mutex, and with shared false its
            // destructor does not try to lock it again.
            file->shared = true;
        } catch (...) {
            return Fail(ERROR_NOT_ENOUGH_MEMORY);  // the object closes the descriptor
        }
    }
    if (lock.owns_lock()) lock.unlock();  // the destructor of a failed object takes the lock
    HANDLE h = nullptr;
    try {
        h = AddObject(file);
    } catch (...) {
        h = nullptr;
    }
    if (!h) {
        // Dropping the only reference removes the sharing entry and closes the descriptor, so a
        // failed call does not keep blocking later openings.
        file.reset();
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    // The last error is set on success too: a caller of CREATE_ALWAYS or OPEN_ALWAYS learns from
    // it whether the file was there before.
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                          : ERROR_SUCCESS);
    return h;
}

// Writes the whole buffer; false with errno set when it stops early.
bool WriteAll(const KFile& f, const unsigned char* p, size_t n, bool atOffset, off_t offset, size_t* done) {
    *done = 0;
    // A single call may accept only part of the data, so the loop continues from the count
    // reached. Zero bytes succeed without a system call.
    while (*done < n) {
        ssize_t w;
        if (f.isSocket) {
            // With MSG_NOSIGNAL a closed reader yields EPIPE instead of raising SIGPIPE, so
            // sockets need no signal masking.
            w = send(f.fd, p + *done, n - *done, MSG_NOSIGNAL);
        } else if (atOffset) {
            w = pwrite(f.fd, p + *done, n - *done, offset + static_cast<off_t>(*done));
        } else {
            w = write(f.fd, p + *done, n - *done);
        }
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            // A write that accepts nothing sets no errno; giving it one ends the loop, which would
            // otherwise spin, and lets the caller report a full disk.
            errno = ENOSPC;
            return false;
        }
        *done += static_cast<size_t>(w);
    }
    return true;
}

// A write to a FIFO without a reader raises SIGPIPE; hold the signal back
// on this thread for the write and discard it if it came.
bool WriteAllFifo(const KFile& f, const unsigned char* p, size_t n, size_t* done) {
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was already pending did not come from this write, so it must not be discarded
    // below.
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    bool ok = WriteAll(f, p, n, false, 0, done);
    // Saved because the signal calls below may overwrite errno, which the caller translates.
    int e = errno;
    if (!ok && e == EPIPE && !wasPending) {
        struct timespec zero = {0, 0};
        // The zero timeout takes the signal if it is there and does not wait otherwise. This has
        // to happen before the old mask returns, or unblocking would deliver the signal.
        while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = e;
    return ok;
}

}  // namespace
}  // namespace w32

using w32::FindFile;
using w32::KFile;

// The security attributes, flags and template handle are unnamed and have no effect. The name goes
// to the system byte for byte, without conversion of backslashes or character set.
extern "C" W32API HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                                            LPSECURITY_ATTRIBUTES, DWORD creationDisposition, DWORD, HANDLE) {
    return w32::OpenFile(fileName, desiredAccess, shareMode, creationDisposition);
}

extern "C" W32API HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                                            LPSECURITY_ATTRIBUTES, DWORD creationDisposition, DWORD, HANDLE) {
    if (!fileName) return w32::Fail(ERROR_INVALID_PARAMETER);
    // The length -1 makes the count include the terminator: u"ab" gives 3. The first call only
    // measures, the second converts. WC_ERR_INVALID_CHARS rejects unpaired surrogates instead of
    // opening a file under a replaced name.
    int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, fileName, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return w32::Fail(ERROR_INVALID_NAME);
    std::string path;
    try {
        path.resize(static_cast<size_t>(n));
    } catch (...) {
        return w32::Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, fileName, -1, &path[0], n, nullptr, nullptr) != n) {
        return w32::Fail(ERROR_INVALID_NAME);
    }
    return w32::OpenFile(path.c_str(), desiredAccess, shareMode, creationDisposition);
}

namespace {

// The file behind a handle for a read or write of `count` bytes at `buffer`,
// or null with the last error set (bad handle, wrong access, no buffer).
std::shared_ptr<KFile> FileForTransfer(HANDLE file, bool write, const void* buffer, DWORD count) {
    std::shared_ptr<KFile> f = FindFile(file);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!(write ? f->canWrite : f->canRead)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (!buffer && count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return f;
}

}  // namespace

// The count is cleared first, so that early failures report 0 bytes. Disk files loop until the
// request is full or the file ends; other types return after one successful read.
extern "C" W32API BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
                                       LPOVERLAPPED overlapped) {
    if (bytesRead) *bytesRead = 0;
    std::shared_ptr<KFile> f = FileForTransfer(file, false, buffer, bytesToRead);
    if (!f) return FALSE;
    unsigned char* p = static_cast<unsigned char*>(buffer);
    size_t got = 0;
    if (f->fileType == FILE_TYPE_DISK) {
        // A file delivers everything up to its end.
        const bool atOffset = overlapped != nullptr;
        // The two halves form one 64-bit position: OffsetHigh 1 and Offset 0x10 give 0x100000010.
        const off_t offset =
            atOffset ? static_cast<off_t>((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset)
                     : 0;
        while (got < bytesToRead) {
            ssize_t r = atOffset ? pread(f->fd, p + got, bytesToRead - got, offset + static_cast<off_t>(got))
                                 : read(f->fd, p + got, bytesToRead - got);
            if (r < 0) {
                if (errno == EINTR) continue;
                SetLastError(w32::ErrorFromErrno(errno));
                // Bytes read before the error are in the buffer already, so their count is
                // reported even though the call fails.
                if (bytesRead) *bytesRead = static_cast<DWORD>(got);
                return FALSE;
            }
            // The end of the file is a success with a short count, possibly 0.
            if (r == 0) break;
            got += static_cast<size_t>(r);
        }
        // pread leaves the file position alone, so it is moved behind the bytes read, where a
        // following call without an offset continues.
        if (atOffset) lseek(f->fd, offset + static_cast<off_t>(got), SEEK_SET);
    } else if (bytesToRead > 0) {
        // Pipes and devices deliver what they have, waiting for the first byte.
        ssize_t r;
        do {
            r = read(f->fd, p, bytesToRead);
        } while (r < 0 && errno == EINTR);
        if (r < 0) {
            // On the reading side a reset means that the other end is gone, whereas ErrorFromErrno
            // would give ERROR_NO_DATA, its code for failed writes.
            SetLastError(errno == ECONNRESET ? ERROR_BROKEN_PIPE : w32::ErrorFromErrno(errno));
            return FALSE;
        }
        // Zero bytes from a pipe mean that no writer is left, reported as an error. A character
        // device at its end succeeds with a count of 0 instead.
        if (r == 0 && f->fileType == FILE_TYPE_PIPE) {
            SetLastError(ERROR_BROKEN_PIPE);
            return FALSE;
        }
        got = static_cast<size_t>(r);
    }
    if (bytesRead) *bytesRead = static_cast<DWORD>(got);
    return TRUE;
}

// Does not return before everything is written or an error stops it. An offset in overlapped
// counts only for disk files; for pipes and devices it is ignored.
extern "C" W32API BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                                        LPOVERLAPPED overlapped) {
    if (bytesWritten) *bytesWritten = 0;
    std::shared_ptr<KFile> f = FileForTransfer(file, true, buffer, bytesToWrite);
    if (!f) return FALSE;
    const unsigned char* p = static_cast<const unsigned char*>(buffer);
    const bool atOffset = overlapped != nullptr && f->fileType == FILE_TYPE_DISK;
    const off_t offset =
        atOffset ? static_cast<off_t>((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset) : 0;
    size_t done = 0;
    bool ok = f->isFifo ? w32::WriteAllFifo(*f, p, bytesToWrite, &done)
                        : w32::WriteAll(*f, p, bytesToWrite, atOffset, offset, &done);
    // Kept because the lseek below may change errno before it is translated.
    int e = errno;
    if (atOffset) lseek(f->fd, offset + static_cast<off_t>(done), SEEK_SET);
    // Also filled in on failure, so a caller can see how much was written before the error.
    if (bytesWritten) *bytesWritten = static_cast<DWORD>(done);
    if (!ok) {
        SetLastError(w32::ErrorFromErrno(e));
        return FALSE;
    }
    return TRUE;
}

// Computes the absolute target itself instead of passing the move to lseek, so that overflow,
// negative targets and results too large for the caller get their own error codes before the
// position changes.
extern "C" W32API DWORD WINAPI SetFilePointer(HANDLE file, LONG distanceLow, PLONG distanceHigh, DWORD moveMethod) {
    std::shared_ptr<KFile> f = FindFile(file);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    if (f->fileType == FILE_TYPE_PIPE) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return INVALID_SET_FILE_POINTER;
    }
    // Without distanceHigh the low part is signed, so -1 moves back by one byte. With it both
    // parts are joined as raw bits: high 0 and low -1 move forward by 4294967295, while high -1
    // and low -1 mean -1.
    int64_t distance = distanceHigh ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh))
                                                             << 32) |
                                                            static_cast<uint32_t>(distanceLow))
                                    : static_cast<int64_t>(distanceLow);
    int64_t base;
    if (moveMethod == FILE_BEGIN) {
        base = 0;
    } else if (moveMethod == FILE_CURRENT) {
        off_t cur = lseek(f->fd, 0, SEEK_CUR);
        if (cur < 0) {
            SetLastError(w32::ErrorFromErrno(errno));
            return INVALID_SET_FILE_POINTER;
        }
        base = cur;
    } else if (moveMethod == FILE_END) {
        struct stat st;
        if (fstat(f->fd, &st) != 0) {
            SetLastError(w32::ErrorFromErrno(errno));
            return INVALID_SET_FILE_POINTER;
        }
        base = f->fileType == FILE_TYPE_DISK ? static_cast<int64_t>(st.st_size) : 0;
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    int64_t target;
    if (__builtin_add_overflow(base, distance, &target)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // Without distanceHigh the caller could not receive the upper half, so a target beyond 32 bits
    // is refused rather than cut off.
    if (!distanceHigh && target > 0xFFFFFFFFll) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(f->fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        SetLastError(w32::ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
    // A valid position can have the low half 0xFFFFFFFF, equal to INVALID_SET_FILE_POINTER.
    // Clearing the last error lets callers tell it from a failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(static_cast<uint64_t>(target));
}

extern "C" W32API DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    std::shared_ptr<KFile> f = FindFile(file);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    if (f->fileType == FILE_TYPE_PIPE) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return INVALID_FILE_SIZE;
    }
    uint64_t size = 0;
    if (f->fileType == FILE_TYPE_DISK) {
        struct stat st;
        if (fstat(f->fd, &st) != 0) {
            SetLastError(w32::ErrorFromErrno(errno));
            return INVALID_FILE_SIZE;
        }
        size = static_cast<uint64_t>(st.st_size);
    }
    // The upper half is stored only when asked for; without sizeHigh a size of 0x100000005 is
    // returned as 5.
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
    // As in SetFilePointer, a low half equal to INVALID_FILE_SIZE is told from a failure by the
    // cleared last error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

extern "C" W32API DWORD WINAPI GetFileType(HANDLE file) {
    std::shared_ptr<KFile> f = FindFile(file);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    // FILE_TYPE_UNKNOWN can be a real answer as well as the failure value, and the last error
    // separates the two.
    SetLastError(ERROR_SUCCESS);
    return f->fileType;
}

// Needs a handle opened for writing. Only disk files are synchronised; pipes and devices succeed
// at once. EINVAL and EROFS from fdatasync mean that the object cannot be synchronised, which
// counts as success.
extern "C" W32API BOOL WINAPI FlushFileBuffers(HANDLE file) {
    std::shared_ptr<KFile> f = FindFile(file);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!f->canWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Writes are not buffered here; flushing makes them durable.
    if (f->fileType == FILE_TYPE_DISK && fdatasync(f->fd) != 0 && errno != EINVAL && errno != EROFS) {
        SetLastError(w32::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

// Uses a connected socket pair instead of pipe(), so that writes can go through send with
// MSG_NOSIGNAL. The security attributes and the size are ignored. Both outputs are null unless the
// whole call succeeds.
extern "C" W32API BOOL WINAPI CreatePipe(LPHANDLE readPipe, LPHANDLE writePipe, LPSECURITY_ATTRIBUTES, DWORD) {
    if (!readPipe || !writePipe) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *readPipe = nullptr;
    *writePipe = nullptr;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        SetLastError(w32::ErrorFromErrno(errno));
        return FALSE;
    }
    std::shared_ptr<KFile> reader, writer;
    try {
        reader = std::make_shared<KFile>(w32::KKind::Pipe, fds[0], true, false, FILE_TYPE_PIPE, true, false);
    } catch (...) {
        // Neither descriptor has an owner yet, so both are closed here. In the next catch block
        // the reader already owns fds[0], and closing that one by hand would close it twice.
        close(fds[0]);
        close(fds[1]);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    try {
        writer = std::make_shared<KFile>(w32::KKind::Pipe, fds[1], false, true, FILE_TYPE_PIPE, true, false);
    } catch (...) {
        close(fds[1]);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // Each socket could carry data both ways; shutting the unused directions leaves a one-way
    // stream from writer to reader.
    shutdown(fds[0], SHUT_WR);
    shutdown(fds[1], SHUT_RD);
    HANDLE r = nullptr, w = nullptr;
    try {
        r = w32::AddObject(reader);
        if (r) w = w32::AddObject(writer);
    } catch (...) {
    }
    if (!r || !w) {
        // A reader already in the table has to be taken out again. The local references then
        // destroy both objects on return, which closes the descriptors.
        if (r) CloseHandle(r);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    *readPipe = r;
    *writePipe = w;
    return TRUE;
}
