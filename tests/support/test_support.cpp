#include "support/test_support.h"

#include "support/test_platform.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>

namespace pxtest {

INT WINAPI LogProgress(DWORD done, DWORD total, UINT_PTR user) {
    auto* log = reinterpret_cast<ProgressLog*>(user);
    log->calls.emplace_back(done, total);
    return (log->cancelAfter >= 0 && static_cast<int>(log->calls.size()) > log->cancelAfter) ? 0 : 1;
}

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

#ifdef _WIN32
// The oracles (ImageMagick, libjpeg's tools, ...) are Linux programs.
bool HaveTool(const char*) { return false; }
#else
bool HaveTool(const char* path) { return access(path, X_OK) == 0; }
#endif

TempDir::TempDir() : path_(MakeTempFolder("px6test.")) {}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace pxtest
