// Shared pieces of the data source and destination tests: file helpers,
// an owning pointer that closes before it deletes, and an in-memory
// model behind the user callbacks.
#pragma once

#include <stdlib.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/io/cpxio.h"
#include "support/test_support.h"
#include "px6/px6_errors.h"

namespace iotest {

using TempDir = pxtest::TempDir;

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::vector<uint8_t> out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    int c;
    while ((c = fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
    fclose(f);
    return out;
}

// Objects release their file or buffer only in Close; this pointer closes
// an object that is still open before deleting it.
struct CloseAndDelete {
    void operator()(CPXIO* io) const {
        if (io && io->Kind() != CPXIO::kKindClosed) io->Close();
        delete io;
    }
};
using IOPtr = std::unique_ptr<CPXIO, CloseAndDelete>;

// A byte store behind the user callbacks: seeks like a file (anywhere at or
// after the start), reads stop at the end, writes extend it.
struct UserModel {
    std::vector<uint8_t> data;
    uint32_t pos = 0;
    int opens = 0, reads = 0, writes = 0, seeks = 0, closes = 0, others = 0;
    bool openResult = true;
    bool readFails = false;   // read delivers 0
    bool writeFails = false;  // write returns FALSE
    bool seekFails = false;
    bool closeResult = true;
    DWORD readOverreport = 0;  // added to what read reports

    static UserModel* Of(UINT_PTR user) { return reinterpret_cast<UserModel*>(user); }
    UINT_PTR Value() { return reinterpret_cast<UINT_PTR>(this); }

    static BOOL PX6_CALL Open(UINT_PTR user) {
        ++Of(user)->opens;
        return Of(user)->openResult;
    }
    static DWORD PX6_CALL Read(void* buffer, DWORD count, UINT_PTR user) {
        UserModel* m = Of(user);
        ++m->reads;
        if (m->readFails) return 0;
        DWORD avail = m->pos < m->data.size() ? static_cast<DWORD>(m->data.size() - m->pos) : 0;
        DWORD n = count < avail ? count : avail;
        if (n) memcpy(buffer, m->data.data() + m->pos, n);
        m->pos += n;
        return n + m->readOverreport;
    }
    static BOOL PX6_CALL Write(const void* buffer, DWORD count, UINT_PTR user) {
        UserModel* m = Of(user);
        ++m->writes;
        if (m->writeFails) return FALSE;
        if (m->data.size() < m->pos + static_cast<size_t>(count)) m->data.resize(m->pos + static_cast<size_t>(count));
        if (count) memcpy(m->data.data() + m->pos, buffer, count);
        m->pos += count;
        return TRUE;
    }
    static BOOL PX6_CALL Seek(LONG offset, DWORD origin, UINT_PTR user) {
        UserModel* m = Of(user);
        ++m->seeks;
        if (m->seekFails) return FALSE;
        int64_t base = origin == 0 ? 0 : origin == 1 ? m->pos : origin == 2 ? static_cast<int64_t>(m->data.size()) : -1;
        if (base < 0) return FALSE;
        int64_t target = base + offset;
        if (target < 0) return FALSE;
        m->pos = static_cast<uint32_t>(target);
        return TRUE;
    }
    static BOOL PX6_CALL GetPos(UINT_PTR user, DWORD* position) {
        ++Of(user)->others;
        *position = Of(user)->pos;
        return TRUE;
    }
    static BOOL PX6_CALL GetSize(UINT_PTR user, DWORD* size) {
        ++Of(user)->others;
        *size = static_cast<DWORD>(Of(user)->data.size());
        return TRUE;
    }
    static BOOL PX6_CALL Eof(UINT_PTR user) {
        ++Of(user)->others;
        return Of(user)->pos >= Of(user)->data.size();
    }
    static BOOL PX6_CALL Close(UINT_PTR user) {
        ++Of(user)->closes;
        return Of(user)->closeResult;
    }
    int Calls() const { return opens + reads + writes + seeks + closes + others; }
};

}  // namespace iotest
