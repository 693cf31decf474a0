// Helpers shared by the unit tests.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/api_test_support.h"
#include "core/operation_status.h"
#include "core/thread_state.h"

namespace pxtest {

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

// Raises the calling thread's operation depth by `levels` for the scope, as
// enclosing operations (or the export itself, for one level) do.
class ScopedNesting {
public:
    explicit ScopedNesting(uint32_t levels = 1) : levels_(levels) { GetThreadState()->operationDepth += levels_; }
    ~ScopedNesting() { GetThreadState()->operationDepth -= levels_; }
    ScopedNesting(const ScopedNesting&) = delete;
    ScopedNesting& operator=(const ScopedNesting&) = delete;

private:
    uint32_t levels_;
};

// Runs a command through the shell; true when it exited 0.
bool RunCommand(const std::string& command);
// True when the file exists and is executable.
bool HaveTool(const char* path);
// True when /usr/bin/python3 runs and imports the given modules ("numpy",
// "numpy, scipy"); each list is asked once per test program.
bool HavePythonModules(const std::string& modules);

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

// The name the reference scripts give each sample type.
template <typename T>
const char* TypeName() {
    if constexpr (std::is_same_v<T, unsigned char>) return "u8";
    if constexpr (std::is_same_v<T, unsigned short>) return "u16";
    if constexpr (std::is_same_v<T, float>) return "f32";
    return "f64";
}

}  // namespace pxtest
