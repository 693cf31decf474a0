// Text conversion between UTF-16 (WCHAR) and the multibyte code pages of the
// stand-in, where CP_ACP and CP_UTF8 are both UTF-8.
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace {

// Both conversions walk the source once, decode a character at a time and push the result into a
// Sink, which keeps counting after the buffer is full. One loop therefore serves size queries and
// real conversions, and a buffer that is too small is reported only at the end, when its leading
// part has already been written. Ill-formed input fails the call in strict mode and is otherwise
// replaced. Arguments are checked before flags, and failures return 0 with the last error set.
constexpr char16_t kReplacement = 0xFFFD;

bool IsKnownCodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_UTF8; }

// Counts every unit of the result and stores those that fit. A capacity of
// 0 only counts (the caller asked for the size).
template <typename T>
struct Sink {
    // May be null when capacity is 0, since nothing is stored then.
    T* out;
    size_t capacity;
    size_t count = 0;
    void Put(T value) {
        if (count < capacity) out[count] = value;
        ++count;
    }
};

// Expects a code point that is not a surrogate; the caller replaces those first. U+20AC takes the
// three-byte branch and gives E2 82 AC. When space runs out, the sink can hold only the first
// bytes of a sequence.
void PutUtf8(Sink<char>& sink, uint32_t cp) {
    if (cp < 0x80) {
        sink.Put(static_cast<char>(cp));
    } else if (cp < 0x800) {
        sink.Put(static_cast<char>(0xC0 | (cp >> 6)));
        sink.Put(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        sink.Put(static_cast<char>(0xE0 | (cp >> 12)));
        sink.Put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        sink.Put(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        sink.Put(static_cast<char>(0xF0 | (cp >> 18)));
        sink.Put(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        sink.Put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        sink.Put(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at s[0..n). Returns the code point, or -1 for
// an ill-formed part; *used receives the bytes taken (the maximal ill-formed
// part for -1, at least 1).
int32_t DecodeUtf8(const unsigned char* s, size_t n, size_t* used) {
    // Needs n of at least 1; the calling loop ensures it by stopping at the end of the text.
    unsigned char b0 = s[0];
    if (b0 < 0x80) {
        *used = 1;
        return b0;
    }
    size_t length;
    uint32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms. They end in the
    // last branch, together with stray continuation bytes and 0xF5 and above.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;  // no overlong forms
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        *used = 1;
        return -1;
    }
    for (size_t k = 1; k < length; ++k) {
        unsigned char b = k < n ? s[k] : 0;
        unsigned char min = k == 1 ? lo : 0x80;
        unsigned char max = k == 1 ? hi : 0xBF;
        // The byte that breaks the sequence is not consumed, so decoding resumes with it: E2 82 41
        // reports 2 bytes used, and 41 is then read as the letter A. Input that ends mid-sequence
        // takes the same path.
        if (k >= n || b < min || b > max) {
            *used = k;
            return -1;
        }
        // Each continuation byte adds six bits: for E2 82 AC, cp goes from 2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    *used = length;
    return static_cast<int32_t>(cp);
}

}  // namespace

extern "C" W32API int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideText, int wideCount,
                                                 LPSTR text, int textSize, LPCSTR defaultChar,
                                                 LPBOOL usedDefaultChar) {
    // A null text is accepted only with textSize 0, the size query. The default character
    // arguments are refused for CP_UTF8 but allowed for CP_ACP, although both produce UTF-8.
    if (!IsKnownCodePage(codePage) || !wideText || wideCount == 0 || wideCount < -1 || textSize < 0 ||
        (textSize > 0 && !text) ||
        (codePage == CP_UTF8 && (defaultChar || usedDefaultChar))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    size_t n;
    if (wideCount == -1) {
        n = 0;
        while (wideText[n] != 0) ++n;
        ++n;  // the terminating zero is converted too
    } else {
        // An explicit count may span embedded zeros, and no terminator is added to the output.
        n = static_cast<size_t>(wideCount);
    }
    const bool strict = (flags & WC_ERR_INVALID_CHARS) != 0;
    bool replaced = false;
    Sink<char> sink{text, static_cast<size_t>(textSize)};
    for (size_t i = 0; i < n; ++i) {
        uint32_t u = wideText[i];
        uint32_t cp = u;
        bool bad = false;
        if (u >= 0xD800 && u <= 0xDBFF) {
            // The look-ahead stays below n, so a high surrogate in the last position counts as
            // unpaired. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            if (i + 1 < n && wideText[i + 1] >= 0xDC00 && wideText[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((u - 0xD800) << 10) + (static_cast<uint32_t>(wideText[i + 1]) - 0xDC00);
                ++i;
            } else {
                bad = true;
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            bad = true;
        }
        if (bad) {
            if (strict) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            // Set for U+FFFD as well as for the caller's character, so usedDefaultChar reports
            // either replacement.
            replaced = true;
            if (defaultChar) {
                // Only the first byte of the default string is used, and it bypasses the UTF-8
                // encoder.
                sink.Put(defaultChar[0]);
                continue;
            }
            cp = kReplacement;
        }
        PutUtf8(sink, cp);
    }
    // The count is returned as an int, so a larger one could not be represented.
    if (sink.count > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (textSize > 0 && sink.count > static_cast<size_t>(textSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Reached only on success; the failing returns leave the caller's flag unwritten.
    if (usedDefaultChar) *usedDefaultChar = replaced ? TRUE : FALSE;
    return static_cast<int>(sink.count);
}

extern "C" W32API int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int textCount,
                                                 LPWSTR wideText, int wideSize) {
    if (!IsKnownCodePage(codePage) || !text || textCount == 0 || textCount < -1 || wideSize < 0 ||
        (wideSize > 0 && !wideText)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // MB_PRECOMPOSED is tolerated for CP_ACP but changes nothing in the conversion.
    DWORD allowed = MB_ERR_INVALID_CHARS | (codePage == CP_ACP ? MB_PRECOMPOSED : 0u);
    if (flags & ~allowed) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    size_t n;
    if (textCount == -1) {
        n = 0;
        while (text[n] != 0) ++n;
        ++n;
    } else {
        n = static_cast<size_t>(textCount);
    }
    const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    Sink<char16_t> sink{wideText, static_cast<size_t>(wideSize)};
    // The loop advances by what the decoder consumed, which is at least 1, so it ends on malformed
    // input too.
    for (size_t i = 0; i < n;) {
        size_t used = 1;
        int32_t cp = DecodeUtf8(s + i, n - i, &used);
        i += used;
        if (cp < 0) {
            if (strict) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            // One replacement per ill-formed part, not per byte: a truncated E2 82 yields a single
            // U+FFFD.
            sink.Put(kReplacement);
        } else if (cp >= 0x10000) {
            // The remainder fits in 20 bits, split ten and ten: U+1F600 leaves 0xF600, giving D83D
            // and DE00.
            uint32_t v = static_cast<uint32_t>(cp) - 0x10000;
            sink.Put(static_cast<char16_t>(0xD800 + (v >> 10)));
            sink.Put(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            sink.Put(static_cast<char16_t>(cp));
        }
    }
    if (sink.count > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Sizes here are in WCHAR units, not bytes, and a surrogate pair counts as two.
    if (wideSize > 0 && sink.count > static_cast<size_t>(wideSize)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return static_cast<int>(sink.count);
}
