// Wide (UTF-16) texts of the interface turned into the narrow forms the
// library stores and the file system takes.
#pragma once

#include <windows.h>

#include <string>

// The ANSI form of a wide text (WideCharToMultiByte in the ANSI code page);
// empty for a NULL, empty or unconvertible text.
std::string WideToAnsiString(const WCHAR* text);

namespace px {
// The file-system form of a wide path (strict UTF-8); false for a NULL text
// or one that is not well-formed UTF-16.
bool WidePathToNative(const WCHAR* text, std::string* out);
}  // namespace px
