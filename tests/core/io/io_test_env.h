// Shared pieces of the data source and destination tests: file helpers,
// an owning pointer that closes before it deletes, and the in-memory model
// behind the user callbacks (tests/api/user_io_fake.h).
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
#include "api/user_io_fake.h"
#include "support/test_platform.h"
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

using pxtest::ReadFileBytes;

// Objects release their file or buffer only in Close; this pointer closes
// an object that is still open before deleting it.
struct CloseAndDelete {
    void operator()(CPXIO* io) const {
        if (io && io->Kind() != CPXIO::kKindClosed) io->Close();
        delete io;
    }
};
using IOPtr = std::unique_ptr<CPXIO, CloseAndDelete>;

// The byte store behind the user callbacks, shared with the API tests.
using UserModel = pxtest::UserIoFake;

}  // namespace iotest
