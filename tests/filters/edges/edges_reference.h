// The Python references of the edge tests, run once for the whole test
// program: each test file registers its cases at start-up (name, operation
// and parameters, source samples), and the first test that asks for a
// result runs edges_reference.py over every registered case.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "support/test_support.h"

namespace edgetest {

struct RefCase {
    std::string name;
    std::string json;  // "op" and the operation's parameters
    std::string type;  // u8, u16, f32, f64
    uint32_t width = 0, height = 0, channels = 0;
    std::vector<uint8_t> src;      // tight rows of the sample type
    std::vector<uint8_t> blurred;  // Canny: the 8-bit smoothing input, when not empty
    size_t outCount = 0;           // samples of the result
    // Runs just before the script (inside a test, the library initialised):
    // fills what needs the library, such as `blurred`.
    std::function<void(RefCase&)> prepare;
};

// Adds a case; returns true so that a file can register at namespace scope.
bool Register(RefCase c);

template <typename T>
bool RegisterSamples(const std::string& name, const std::string& json, const std::vector<T>& samples, uint32_t w,
                     uint32_t h, uint32_t ch, size_t outCount, std::function<void(RefCase&)> prepare = nullptr) {
    RefCase c;
    c.name = name;
    c.json = json;
    c.type = pxtest::TypeName<T>();
    c.width = w;
    c.height = h;
    c.channels = ch;
    c.src.resize(samples.size() * sizeof(T));
    if (!samples.empty()) std::memcpy(c.src.data(), samples.data(), c.src.size());
    c.prepare = std::move(prepare);
    c.outCount = outCount;
    return Register(std::move(c));
}

// True when /usr/bin/python3 has numpy, cv2 and skimage.
bool HavePython();

// The reference of a registered case (float64 samples); empty when the
// script did not run or the case is unknown.
const std::vector<double>& Reference(const std::string& name);

}  // namespace edgetest
