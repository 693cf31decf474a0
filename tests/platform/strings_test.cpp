// WideCharToMultiByte and MultiByteToWideChar: UTF-16 <-> UTF-8.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Measures first, then converts into a buffer of exactly that size; both calls must agree. The
// count is explicit, so no terminator is added. A failed measurement gives "<fail>", and so does
// an empty string, because a count of 0 is an error.
std::string ToUtf8(const std::u16string& w, UINT cp = CP_UTF8, DWORD flags = 0) {
    int n = WideCharToMultiByte(cp, flags, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return "<fail>";
    std::string s(static_cast<size_t>(n), '\0');
    EXPECT_EQ(WideCharToMultiByte(cp, flags, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr), n);
    return s;
}

// The counterpart of ToUtf8 with the same two steps. The code page is fixed to UTF-8.
std::u16string ToWide(const std::string& s, DWORD flags = 0) {
    int n = MultiByteToWideChar(CP_UTF8, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n <= 0) return u"<fail>";
    std::u16string w(static_cast<size_t>(n), u'\0');
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, flags, s.data(), static_cast<int>(s.size()), &w[0], n), n);
    return w;
}

TEST(TextConversion, RoundTripsEveryLength) {
    // The characters take 1, 2, 3, 4 and 1 bytes in UTF-8, 11 in all, but 6 UTF-16 units because
    // the fourth is a surrogate pair.
    const std::u16string wide = u"A\u00E9\u65E5\U0001F600z";
    const std::string utf8 = "A\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80z";
    EXPECT_EQ(ToUtf8(wide), utf8);
    EXPECT_EQ(ToUtf8(wide, CP_ACP), utf8) << "the ANSI code page is UTF-8";
    EXPECT_EQ(ToWide(utf8), wide);
    // The strings are built with a length, as a bare literal would end at its leading zero.
    EXPECT_EQ(ToWide(std::string("\0x", 2)), std::u16string(u"\0x", 2)) << "explicit counts pass zeros";
}

TEST(TextConversion, MinusOneCountsTheTerminator) {
    // The letter takes two bytes and the terminator one.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9", -1, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, nullptr, 0), 3);
    char out[3];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9", -1, out, 3, nullptr, nullptr), 3);
    EXPECT_STREQ(out, "\xC3\xA9");
    WCHAR w[3];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "ab", -1, w, 3), 3);
    EXPECT_EQ(w[2], 0);
}

TEST(TextConversion, ShortBuffersFail) {
    char out[2];
    // The last error is cleared first so that a value left by an earlier call cannot pass for the
    // expected one.
    SetLastError(0);
    // The character needs three bytes and the buffer has two.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u65E5", 1, out, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    WCHAR w[1];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9F\x98\x80", 4, w, 1), 0) << "a pair needs two units";
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(TextConversion, BadArguments) {
    char out[4];
    // Each row spoils one argument of an otherwise valid call. UTF-8 takes no default character,
    // so even "?" is an error there.
    struct {
        UINT cp;
        DWORD flags;
        const WCHAR* text;
        int count;
        LPCSTR def;
        DWORD error;
    } cases[] = {
        {1252, 0, u"a", 1, nullptr, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, nullptr, 1, nullptr, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, u"a", 0, nullptr, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, u"a", -2, nullptr, ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0, u"a", 1, "?", ERROR_INVALID_PARAMETER},
        {CP_UTF8, 0x400, u"a", 1, nullptr, ERROR_INVALID_FLAGS},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(c.cp, c.flags, c.text, c.count, out, 4, c.def, nullptr), 0);
        EXPECT_EQ(GetLastError(), c.error);
    }
    SetLastError(0);
    // MB_PRECOMPOSED is refused for CP_UTF8, though the same flag is accepted with CP_ACP above.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    // A null buffer is only valid with size 0, which asks for the length.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a", 1, nullptr, 5), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(TextConversion, UnpairedSurrogates) {
    // A high surrogate followed by a letter and a low one at the very end: neither has a partner.
    // Each becomes the three bytes of U+FFFD.
    const std::u16string lone = {u'a', 0xD800, u'b', 0xDC00};
    EXPECT_EQ(ToUtf8(lone), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    SetLastError(0);
    // With WC_ERR_INVALID_CHARS the same text fails, even when only its length is asked for.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.data(), 4, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    // The ANSI page can report and replace with a default character.
    BOOL used = FALSE;
    // The buffer is zeroed because the conversion writes four bytes and no terminator, which the
    // string comparison needs.
    char out[8] = {};
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, lone.data(), 4, out, 8, "?", &used), 4);
    EXPECT_STREQ(out, "a?b?");
    EXPECT_TRUE(used);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ok", 2, out, 8, nullptr, &used), 2);
    // The flag was TRUE from the call before, so this shows that it is written on success without
    // replacements too.
    EXPECT_FALSE(used);
}

TEST(TextConversion, IllFormedUtf8BecomesOneReplacementPerMaximalPart) {
    // Bytes that begin a valid sequence but break off count as one part: E6 97 gives one
    // replacement. In E0 80 AF the second byte cannot follow E0, so each of the three bytes stands
    // alone and gives its own.
    struct {
        const char* bytes;
        size_t replacements;
    } cases[] = {
        {"\x80", 1},              // lone continuation
        {"\xC0\xAF", 2},          // overlong lead, then a lone continuation
        {"\xE0\x80\xAF", 3},      // overlong three-byte form
        {"\xED\xA0\x80", 3},      // an encoded surrogate
        {"\xF4\x90\x80\x80", 4},  // above U+10FFFF
        {"\xE6\x97", 1},          // truncated three-byte sequence
        {"\xF0\x9F\x98", 1},      // truncated four-byte sequence
        {"\xFF", 1},
    };
    for (const auto& c : cases) {
        // The brackets check the neighbours: after a broken sequence the decoder must resume at
        // ">" and not swallow it as a missing byte.
        std::string s = std::string("<") + c.bytes + ">";
        std::u16string expected = u"<" + std::u16string(c.replacements, u'\uFFFD') + u">";
        EXPECT_EQ(ToWide(s), expected) << c.replacements;
        SetLastError(0);
        // The strict flag turns each of these inputs into an error, already while measuring.
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0),
                  0);
        EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    }
}

}  // namespace
