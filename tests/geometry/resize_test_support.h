// Helpers of the resize tests: random images, a resize of packed images
// through ResizeImageTyped, and the batch runner of the reference script
// (resize_reference.py).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "core/sample_type.h"
#include "geometry/resize/resize_image.h"
#include "support/test_support.h"

namespace pxtest {

inline constexpr uint32_t kNoThreads = 0x100000;

template <typename T>
std::vector<T> RandomImage(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<T> v(n);
    for (T& s : v) {
        if constexpr (std::is_floating_point_v<T>)
            s = static_cast<T>(std::uniform_real_distribution<double>(0.0, 300.0)(rng));
        else
            s = static_cast<T>(rng() % (uint32_t{SampleMax<T>::value} + 1));
    }
    return v;
}

// Resizes a packed image (stride = width * channels) and returns the code.
template <typename T>
uint32_t Resize(const std::vector<T>& src, uint32_t sw, uint32_t sh, std::vector<T>& dst, uint32_t dw, uint32_t dh,
                uint32_t ch, uint32_t method, uint32_t flags = kNoThreads) {
    dst.assign(static_cast<size_t>(dw) * dh * ch, T(0));
    OperationStatus st;
    const bool ok = px::ResizeImageTyped<T>(src.data(), sw, sh, dst.data(), ch, dw, dh, sw * ch, dw * ch, method,
                                            flags, st);
    EXPECT_EQ(ok, st.error == 0);
    return st.error;
}

// ---- routing ----

inline const char* const kPython = "/usr/bin/python3";

inline bool HaveNumpy() { return pxtest::HavePythonModules("numpy"); }

inline bool HaveOpenCv() {
    static const bool have = HaveNumpy() && pxtest::RunCommand(std::string(kPython) + " -c 'import cv2' 2>/dev/null");
    return have;
}

inline std::string Script() { return std::string(PX6_TEST_DATA_DIR) + "/../geometry/resize_reference.py"; }


// Cases for the reference script, run in one process: Add writes a case's
// source, Run computes every result, Result reads one back.
class ReferenceBatch {
public:
    template <typename T>
    size_t Add(const char* op, const std::vector<T>& src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh,
               uint32_t ch, size_t outCount) {
        const size_t i = sizes_.size();
        const std::string in = dir_.Path() + "/in" + std::to_string(i), out = dir_.Path() + "/out" + std::to_string(i);
        std::ofstream f(in, std::ios::binary);
        f.write(reinterpret_cast<const char*>(src.data()), static_cast<std::streamsize>(src.size() * sizeof(T)));
        list_ += std::string(op) + " " + TypeName<T>() + " " + std::to_string(sw) + " " + std::to_string(sh) + " " +
                 std::to_string(dw) + " " + std::to_string(dh) + " " + std::to_string(ch) + " " + in + " " + out + "\n";
        sizes_.push_back(outCount * sizeof(T));
        return i;
    }
    bool Run() {
        const std::string listPath = dir_.Path() + "/list";
        std::ofstream(listPath) << list_;
        return pxtest::RunCommand(std::string(kPython) + " " + Script() + " --batch " + listPath);
    }
    template <typename T>
    std::vector<T> Result(size_t i) const {
        std::vector<T> v(sizes_[i] / sizeof(T));
        std::ifstream f(dir_.Path() + "/out" + std::to_string(i), std::ios::binary);
        f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(sizes_[i]));
        return v;
    }

private:
    pxtest::TempDir dir_;
    std::string list_;
    std::vector<size_t> sizes_;
};

// A resize case: source and destination sizes and channels.
struct Geometry {
    uint32_t sw, sh, dw, dh, ch;
};

}  // namespace pxtest
