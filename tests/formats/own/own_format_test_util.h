// Helpers of the ZEV, QOR and cipher tests: the independent Python reader
// (tests/formats/own_formats_reference.py), hex text, and memory sources and
// destinations over the library's CPXIO classes.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_platform.h"

namespace owntest {

using Bytes = std::vector<uint8_t>;

constexpr const char* kPython = "/usr/bin/python3";

inline std::string ReferenceScript() { return std::string(PX6_TEST_DATA_DIR) + "/../formats/own_formats_reference.py"; }

// The Python port of the ciphers (Linux only: the oracles are Linux programs).
inline bool HavePython() {
#ifdef _WIN32
    return false;
#else
    return access(kPython, X_OK) == 0;
#endif
}

// The reader needs python3 with pycryptodome's Blowfish.
inline bool HaveReference() {
    if (!HavePython()) return false;
    return std::system("/usr/bin/python3 -c 'import Cryptodome.Cipher.Blowfish' >/dev/null 2>&1") == 0 ||
           std::system("/usr/bin/python3 -c 'import Crypto.Cipher.Blowfish' >/dev/null 2>&1") == 0;
}
#define OWNTEST_NEED_REFERENCE()                                                                  \
    do {                                                                                          \
        if (!owntest::HaveReference()) GTEST_SKIP() << "/usr/bin/python3 with pycryptodome needed"; \
    } while (0)

// Standard output of a command, the trailing new line removed.
inline std::string Capture(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

inline std::string Reference(const std::string& args) {
    return Capture(std::string(kPython) + " " + ReferenceScript() + " " + args + " 2>&1");
}

inline std::string Hex(const uint8_t* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}
inline std::string Hex(const Bytes& b) { return Hex(b.data(), b.size()); }

inline Bytes FromHex(const std::string& s) {
    Bytes b;
    for (size_t i = 0; i + 1 < s.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
    return b;
}

// A temporary folder removed with its contents at the end of the scope.
class TempFolder {
public:
    TempFolder() : path_(pxtest::MakeTempFolder("px6own")) {}
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

using pxtest::ReadFileBytes;

inline bool WriteFileBytes(const std::string& path, const Bytes& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

// A pattern image of width x height x bytes that compresses a little.
inline Bytes Pattern(uint32_t width, uint32_t height, uint32_t bytes, uint32_t seed = 1) {
    Bytes b(static_cast<size_t>(width) * height * bytes);
    uint32_t s = seed;
    for (size_t i = 0; i < b.size(); ++i) {
        s = s * 1103515245u + 12345u;
        b[i] = static_cast<uint8_t>((i % 7 == 0) ? (s >> 16) : (i * 3 + (i / (width * bytes)) * 5));
    }
    return b;
}

}  // namespace owntest

namespace owntest {

// The seed files of the fuzz harnesses, written by the independent Python
// writer (fuzz/corpus/make_own_formats_corpus.py).
inline std::string CorpusFile(const std::string& folder, const std::string& name) {
    return std::string(PX6_TEST_DATA_DIR) + "/../../fuzz/corpus/" + folder + "/" + name;
}

}  // namespace owntest
