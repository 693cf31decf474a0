// The fake behind the user-callback data sources and destinations, shared
// by the black-box API tests and the unit tests of the data sources.
// Public header only.
#pragma once

#include <px6.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace pxtest {

// A byte store behind the user callbacks of the user-callback data sources
// and destinations: seeks like a file (anywhere at or after the start),
// reads stop at the end, writes extend it; every callback is counted and
// each can be made to fail.
struct UserIoFake {
    std::vector<uint8_t> data;
    uint32_t pos = 0;
    int opens = 0, reads = 0, writes = 0, seeks = 0, closes = 0, others = 0;
    bool openResult = true;
    bool readFails = false;   // read delivers 0
    bool writeFails = false;  // write returns FALSE
    bool seekFails = false;
    bool closeResult = true;
    DWORD readOverreport = 0;  // added to what read reports

    static UserIoFake* Of(UINT_PTR user) { return reinterpret_cast<UserIoFake*>(user); }
    UINT_PTR Value() { return reinterpret_cast<UINT_PTR>(this); }

    static BOOL PX6_CALL Open(UINT_PTR user) {
        ++Of(user)->opens;
        return Of(user)->openResult;
    }
    static DWORD PX6_CALL Read(void* buffer, DWORD count, UINT_PTR user) {
        UserIoFake* m = Of(user);
        ++m->reads;
        if (m->readFails) return 0;
        DWORD avail = m->pos < m->data.size() ? static_cast<DWORD>(m->data.size() - m->pos) : 0;
        DWORD n = count < avail ? count : avail;
        if (n) memcpy(buffer, m->data.data() + m->pos, n);
        m->pos += n;
        return n + m->readOverreport;
    }
    static BOOL PX6_CALL Write(const void* buffer, DWORD count, UINT_PTR user) {
        UserIoFake* m = Of(user);
        ++m->writes;
        if (m->writeFails) return FALSE;
        if (m->data.size() < m->pos + static_cast<size_t>(count)) m->data.resize(m->pos + static_cast<size_t>(count));
        if (count) memcpy(m->data.data() + m->pos, buffer, count);
        m->pos += count;
        return TRUE;
    }
    static BOOL PX6_CALL Seek(LONG offset, DWORD origin, UINT_PTR user) {
        UserIoFake* m = Of(user);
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

}  // namespace pxtest
