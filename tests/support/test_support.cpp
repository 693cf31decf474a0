#include "support/test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace pxtest {

INT WINAPI LogProgress(DWORD done, DWORD total, UINT_PTR user) {
    auto* log = reinterpret_cast<ProgressLog*>(user);
    log->calls.emplace_back(done, total);
    return (log->cancelAfter >= 0 && static_cast<int>(log->calls.size()) > log->cancelAfter) ? 0 : 1;
}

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
