// A fresh directory under /tmp for a benchmark's files, made once per
// program; /tmp itself when it cannot be made.
#pragma once

#include <stdlib.h>

#include <string>

namespace px_bench {

inline std::string MakeTempDir(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + ".XXXXXX";
    const char* p = mkdtemp(pattern.data());
    return p ? std::string(p) : std::string("/tmp");
}

}  // namespace px_bench
