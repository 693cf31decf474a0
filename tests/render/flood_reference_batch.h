// The batch runner of flood_reference.py for the flood-fill and HSV mask
// tests: Add writes a job's image, Run works out every region in one
// process, Result reads one region back (one byte per pixel, 0 or 1).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace pxtest {

inline bool HaveFloodReference() {
    static const bool have =
        HaveTool("/usr/bin/python3") &&
        RunCommand("/usr/bin/python3 -c 'import numpy, scipy.ndimage, cv2, skimage.segmentation' 2>/dev/null");
    return have;
}

class FloodReferenceBatch {
public:
    // args: the job's words before its input and output files.
    template <typename T>
    size_t Add(const std::string& args, const std::vector<T>& image, size_t pixels) {
        const size_t i = sizes_.size();
        const std::string in = dir_.File("in" + std::to_string(i)), out = dir_.File("out" + std::to_string(i));
        std::ofstream f(in, std::ios::binary);
        f.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size() * sizeof(T)));
        list_ += args + " " + in + " " + out + "\n";
        sizes_.push_back(pixels);
        return i;
    }
    bool Run() {
        const std::string listPath = dir_.File("list");
        std::ofstream(listPath) << list_;
        return RunCommand("/usr/bin/python3 " + std::string(PX6_TEST_DATA_DIR) +
                          "/../render/flood_reference.py --batch " + listPath);
    }
    std::vector<uint8_t> Result(size_t i) const {
        std::vector<uint8_t> v(sizes_[i]);
        std::ifstream f(dir_.File("out" + std::to_string(i)), std::ios::binary);
        f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size()));
        return v;
    }

private:
    TempDir dir_;
    std::string list_;
    std::vector<size_t> sizes_;
};

}  // namespace pxtest
