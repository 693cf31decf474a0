// Runs blur_reference.py (the numpy ports of the blurs) over cases made by
// a test and hands back its results.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "core/sample_type.h"
#include "support/test_support.h"

namespace blurtest {

inline const char* Python() { return "/usr/bin/python3"; }

// True when python3 with numpy (and, when asked, scipy and cv2) is there.
inline bool HavePython(bool withPeers) {
    static const bool numpyThere =
        pxtest::HaveTool(Python()) && pxtest::RunCommand(std::string(Python()) + " -c 'import numpy' 2>/dev/null");
    static const bool peersThere =
        numpyThere && pxtest::RunCommand(std::string(Python()) + " -c 'import scipy, cv2' 2>/dev/null");
    return withPeers ? peersThere : numpyThere;
}

using pxtest::TypeName;

// Random samples over the whole integer range, or reals in [0, 300) with
// fractions. `smooth` adds a slow ramp under the noise so that the blurs
// have structure to keep.
template <typename T>
std::vector<T> MakeImage(uint32_t w, uint32_t h, uint32_t ch, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<T> v(static_cast<size_t>(w) * h * ch);
    for (T& s : v) {
        if constexpr (std::is_floating_point_v<T>) {
            s = static_cast<T>(std::uniform_real_distribution<double>(0.0, 300.0)(rng));
        } else {
            s = static_cast<T>(rng() % (uint32_t{SampleMax<T>::value} + 1));
        }
    }
    return v;
}

// The port's result of one case: `json` holds the operation and its
// parameters without the sizes and files. Tight rows, `R` the result's
// sample type (double for the scipy and OpenCV peers).
template <typename T, typename R = T>
std::vector<R> Reference(const std::string& json, const std::vector<T>& src, uint32_t w, uint32_t h, uint32_t ch) {
    pxtest::TempDir dir;
    const std::string in = dir.File("src.raw"), out = dir.File("ref.raw"), manifest = dir.File("cases.json");
    {
        std::ofstream f(in, std::ios::binary);
        f.write(reinterpret_cast<const char*>(src.data()), static_cast<std::streamsize>(src.size() * sizeof(T)));
    }
    {
        std::ofstream f(manifest);
        f << "[{" << json << ", \"type\": \"" << TypeName<T>() << "\", \"width\": " << w << ", \"height\": " << h
          << ", \"channels\": " << ch << ", \"src\": \"" << in << "\", \"ref\": \"" << out << "\"}]";
    }
    const std::string script = std::string(PX6_TEST_DATA_DIR) + "/../filters/blur_reference.py";
    EXPECT_TRUE(pxtest::RunCommand(std::string(Python()) + " " + script + " " + manifest)) << json;
    std::vector<R> ref(static_cast<size_t>(w) * h * ch);
    std::ifstream f(out, std::ios::binary);
    f.read(reinterpret_cast<char*>(ref.data()), static_cast<std::streamsize>(ref.size() * sizeof(R)));
    EXPECT_EQ(static_cast<size_t>(f.gcount()), ref.size() * sizeof(R)) << json;
    return ref;
}

// Index and values of the first sample that differs by more than tol.
template <typename A, typename B>
::testing::AssertionResult Near(const std::vector<A>& got, const std::vector<B>& want, double tol) {
    if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
    for (size_t i = 0; i < got.size(); ++i) {
        const double d = static_cast<double>(got[i]) - static_cast<double>(want[i]);
        if (!(d <= tol && d >= -tol))
            return ::testing::AssertionFailure()
                   << "sample " << i << ": " << +got[i] << " against " << +want[i] << " (tolerance " << tol << ")";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace blurtest
