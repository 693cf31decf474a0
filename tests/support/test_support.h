// Helpers shared by the unit tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pxtest {

// Records every progress callback made on the calling thread.
struct ProgressLog {
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    int cancelAfter = -1;  // return 0 on this call index (0-based); -1 never
};

INT WINAPI LogProgress(DWORD done, DWORD total, UINT_PTR user);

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
