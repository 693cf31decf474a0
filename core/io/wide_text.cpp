/*
 * Turns UTF-16 texts into narrow strings with one shared routine that measures, then converts.
 */
#include "core/io/wide_text.h"

namespace {

bool Convert(const WCHAR* text, UINT codePage, DWORD flags, std::string* out) {
    out->clear();
    if (!text) return false;
    // With length -1 the count includes the terminating zero, so an empty text gives n = 1 and
    // succeeds as an empty string.
    int n = WideCharToMultiByte(codePage, flags, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    out->resize(static_cast<size_t>(n));
    if (WideCharToMultiByte(codePage, flags, text, -1, &(*out)[0], n, nullptr, nullptr) != n) {
        out->clear();
        return false;
    }
    out->resize(static_cast<size_t>(n - 1));  // drop the terminating zero
    return true;
}

}  // namespace

std::string WideToAnsiString(const WCHAR* text) {
    std::string s;
    if (!Convert(text, CP_ACP, 0, &s)) s.clear();
    return s;
}

namespace px {

// The flag makes a lone surrogate fail instead of being replaced.
bool WidePathToNative(const WCHAR* text, std::string* out) { return Convert(text, CP_UTF8, WC_ERR_INVALID_CHARS, out); }

}  // namespace px
