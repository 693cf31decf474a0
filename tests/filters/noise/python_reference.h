// One run of a Python reference script over a batch of cases: each case's
// source bytes go to a file, a JSON manifest lists the cases (their own
// fields plus "src" and "ref" paths), the script writes every result file
// and the test reads them back. Used by the noise, window and adaptive
// filter tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pxtest {

inline const char* PythonPath() { return "/usr/bin/python3"; }

inline std::string ReferenceScript(const std::string& relative) {
    return std::string(PX6_TEST_DATA_DIR) + "/../" + relative;
}

struct ReferenceCase {
    std::string json;          // the case's fields, without braces or file names
    std::vector<uint8_t> src;  // the bytes of the source file
    std::vector<uint8_t> ref;  // filled with the bytes of the result file
};

template <typename T>
std::vector<uint8_t> BytesOf(const std::vector<T>& v) {
    std::vector<uint8_t> out(v.size() * sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), v.data(), out.size());
    return out;
}

template <typename T>
std::vector<T> ValuesOf(const std::vector<uint8_t>& bytes) {
    std::vector<T> out(bytes.size() / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

inline std::string JsonNumber(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

// Runs the script once over all cases.
inline ::testing::AssertionResult RunReference(const std::string& script, std::vector<ReferenceCase>& cases) {
    TempDir dir;
    std::ostringstream manifest;
    manifest << "[";
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string src = dir.File("src" + std::to_string(i)), ref = dir.File("ref" + std::to_string(i));
        std::ofstream(src, std::ios::binary)
            .write(reinterpret_cast<const char*>(cases[i].src.data()), static_cast<std::streamsize>(cases[i].src.size()));
        manifest << (i ? "," : "") << "{" << cases[i].json << ",\"src\":\"" << src << "\",\"ref\":\"" << ref << "\"}";
    }
    manifest << "]";
    std::ofstream(dir.File("cases.json")) << manifest.str();
    if (!RunCommand(std::string(PythonPath()) + " " + script + " " + dir.File("cases.json")))
        return ::testing::AssertionFailure() << script << " failed";
    for (size_t i = 0; i < cases.size(); ++i) {
        std::ifstream f(dir.File("ref" + std::to_string(i)), std::ios::binary);
        cases[i].ref.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return ::testing::AssertionSuccess();
}

}  // namespace pxtest
