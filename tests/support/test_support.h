// Helpers shared by the unit tests.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/operation_status.h"

namespace pxtest {

// Records every progress callback made on the calling thread.
struct ProgressLog {
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    int cancelAfter = -1;  // return 0 on this call index (0-based); -1 never
};

INT WINAPI LogProgress(DWORD done, DWORD total, UINT_PTR user);

// Calls a body with a fresh status appended to its arguments and returns the
// code it left (0 on success); also checks that the body's result agrees
// with the code. ErrorOf(CopyBuffer, src, 4, 2, 4, dst) == PX_ERR_BADARG.
template <typename... Params, typename... Args>
uint32_t ErrorOf(bool (*body)(Params...), Args&&... args) {
    OperationStatus st;
    const bool ok = body(std::forward<Args>(args)..., st);
    EXPECT_EQ(ok, st.error == 0) << "the result and the status disagree";
    return st.error;
}

// Runs a command through the shell; true when it exited 0.
bool RunCommand(const std::string& command);
// True when the file exists and is executable.
bool HaveTool(const char* path);

// A fresh temporary directory, removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace pxtest
