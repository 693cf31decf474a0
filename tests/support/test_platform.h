// What the tests need to build and run both against the Win32 stand-in on
// Linux and against the real system DLLs on Windows (under Wine in CI).
// Header-only, so that the black-box tests of the exports can use it too.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

// A wide string literal of the platform's WCHAR: UTF-16 either way, char16_t
// in the stand-in, wchar_t on Windows.
#ifdef PX6_WIN32_STANDIN
#define PXTEST_W_(s) u##s
#else
#define PXTEST_W_(s) L##s
#endif
#define PXTEST_W(s) PXTEST_W_(s)

namespace pxtest {

using WideString = std::basic_string<WCHAR>;

// The narrow (ASCII) text widened one character at a time.
inline WideString Widen(const std::string& ascii) {
    WideString w;
    for (char c : ascii) w.push_back(static_cast<WCHAR>(static_cast<unsigned char>(c)));
    return w;
}

// The bytes of a file; empty when it cannot be opened.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

// A new folder under the system's temporary folder, or "" when none can be
// made. Paths use '/', which both platforms accept.
inline std::string MakeTempFolder(const char* prefix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return std::string();
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path p = base / (std::string(prefix) + std::to_string(rd()));
        if (std::filesystem::create_directory(p, ec) && !ec) return p.generic_string();
    }
    return std::string();
}

}  // namespace pxtest

// Skips the current test where it needs the stand-in's own extras (failure
// injection, screen settings, debug-output capture, resource registration).
#ifdef PX6_WIN32_STANDIN
#define PXTEST_NEEDS_STANDIN(why)
#else
#define PXTEST_NEEDS_STANDIN(why) GTEST_SKIP() << "needs the Win32 stand-in: " << (why)

// The stand-in's test hooks have no Windows counterpart. These do nothing,
// so that tests which only use them around their checks (fixtures counting
// GDI objects) still build; the tests that depend on them skip first.
inline void Win32CompatSetScreen(int, int, int, BOOL) {}
inline void Win32CompatSetRasterCaps(DWORD) {}
inline void Win32CompatFailNext(const char*) {}
inline void Win32CompatFailCall(const char*, int) {}
inline void Win32CompatClearFailures() {}
inline int Win32CompatGdiObjectCount() { return 0; }
inline void Win32CompatResetGdi() {}
inline BOOL Win32CompatAddBitmapResource(HMODULE, LPCSTR, const void*, DWORD) { return FALSE; }
inline void Win32CompatRemoveResources(HMODULE) {}
inline void Win32CompatSetLocalTimeOverride(const SYSTEMTIME*) {}
inline void Win32CompatSetTickCountOverride(const DWORD*) {}
inline const char* Win32CompatGetDebugOutput() { return ""; }
inline void Win32CompatClearDebugOutput() {}
#endif
