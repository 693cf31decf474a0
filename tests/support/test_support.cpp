#include "support/test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace pxtest {

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

bool HaveTool(const char* path) { return access(path, X_OK) == 0; }

TempDir::TempDir() {
    char pattern[] = "/tmp/px6test.XXXXXX";
    const char* p = mkdtemp(pattern);
    path_ = p ? p : "/tmp";
}

TempDir::~TempDir() {
    std::error_code ec;
    if (path_ != "/tmp") std::filesystem::remove_all(path_, ec);
}

}  // namespace pxtest
