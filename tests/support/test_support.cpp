#include "support/test_support.h"

#include "support/test_platform.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>

namespace pxtest {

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
