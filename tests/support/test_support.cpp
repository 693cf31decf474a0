/*
 * Probes the machine for command-line tools and Python modules through the file system and shell,
 * and manages scratch folders.
 */
#include "support/test_support.h"

#include "support/test_platform.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

namespace pxtest {

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

#ifdef _WIN32
// The oracles (ImageMagick, libjpeg's tools, ...) are Linux programs.
bool HaveTool(const char*) { return false; }
#else
bool HaveTool(const char* path) { return access(path, X_OK) == 0; }
#endif

bool HavePythonModules(const std::string& modules) {
    static std::mutex lock;
    static std::map<std::string, bool> known;
    // Held during the probe too, so concurrent callers never start Python twice for one list.
    std::lock_guard<std::mutex> hold(lock);
    const auto it = known.find(modules);
    if (it != known.end()) return it->second;
    // Without an executable python3, as on Windows, the shell is never started.
    const bool have = HaveTool("/usr/bin/python3") &&
                      RunCommand("/usr/bin/python3 -c 'import " + modules + "' >/dev/null 2>&1");
    known[modules] = have;
    return have;
}

TempDir::TempDir() : path_(MakeTempFolder("px6test.")) {}

TempDir::~TempDir() {
    std::error_code ec;
    // The path is empty when no folder could be made; passing ec keeps removal errors from
    // throwing.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace pxtest
