// The thread's PNG text lists: adding, deleting, reading the chunks of a
// file, handing records to the caller, copying input to output, and the
// embedded ICC profile reader.
#include <thread>

#include "codecs/png/png_text.h"
#include "core/io/cpxio.h"
#include "core/thread_state.h"
#include "tests/codecs/png/png_test_env.h"

namespace {

using namespace pngtest;

// Both text lists live in the thread state and outlast a test. They are emptied before and after
// each test, because a record left in the output list would add a chunk to the next image written.
class PngText : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        px6_ClearPNGOutputText();
        px6_ClearPNGInputText();
    }
};

// The bytes depend on the thread's state as well as on the four gray samples: records in the
// output list at the time of the call end up in the file. Tests therefore add their texts first
// and call this afterwards.
std::vector<uint8_t> SmallImage() {
    WriteArgs a;
    a.width = 2;
    a.height = 2;
    a.colorType = PX6_PNG_GRAY;
    return WritePngBytes(a, {1, 2, 3, 4});
}

// The read's result; *error its recorded code.
bool ReadTexts(const std::vector<uint8_t>& file, DWORD* error = nullptr) {
    HPXIO src = px6_OpenMemorySource(file.data(), DWORD(file.size()));
    const BOOL ok = px6_PNGReadPNGText(src, 0);
    // The code is fetched before the source is closed, so that closing cannot put another one in
    // its place.
    if (error) *error = px6_GetLastError();
    px6_CloseSource(src);
    return ok != FALSE;
}

struct Text {
    std::string key, text;
    DWORD compressed;
    bool operator==(const Text& o) const { return key == o.key && text == o.text && compressed == o.compressed; }
};

// Found by googletest through the type's namespace, so a failed list comparison prints readable
// records, such as Title=Hello/0.
std::ostream& operator<<(std::ostream& os, const Text& t) { return os << t.key << "=" << t.text << "/" << t.compressed; }

std::vector<Text> InputTexts() {
    std::vector<Text> out;
    for (DWORD i = 0; i < px6_GetPNGInputTextCount(); ++i) {
        HGLOBAL key = nullptr, text = nullptr;
        // Starts at a value no test expects, so a flag that was not filled in shows up in the
        // comparison.
        DWORD compressed = 9;
        EXPECT_TRUE(px6_GetPNGInputText(i, &key, &text, &compressed));
        // The two handles are read directly as zero-terminated strings. They belong to the caller,
        // so they are copied into std::string first and freed afterwards.
        out.push_back({static_cast<const char*>(key), static_cast<const char*>(text), compressed});
        GlobalFree(key);
        GlobalFree(text);
    }
    return out;
}

TEST_F(PngText, WrittenTextsReadBack) {
    // The text comes first and the key second, the reverse of the order in Text.
    ASSERT_TRUE(px6_AddPNGOutputText("Hello", "Title", 0));
    ASSERT_TRUE(px6_AddPNGOutputText("", "Empty", 0));
    ASSERT_TRUE(px6_AddPNGOutputText("squeezed words words words words", "Comment", 1));
    const std::vector<uint8_t> file = SmallImage();
    ASSERT_TRUE(ReadTexts(file));
    // The records come back in the order they were added. An empty text is kept as a record, and
    // the compression flag survives the trip through the file.
    const std::vector<Text> expected = {{"Title", "Hello", 0}, {"Empty", "", 0},
                                        {"Comment", "squeezed words words words words", 1}};
    EXPECT_EQ(InputTexts(), expected);
    // The output list stays for the next write.
    ASSERT_TRUE(ReadTexts(SmallImage()));
    // The count is 3 and not 6: the second read replaced the records of the first.
    EXPECT_EQ(px6_GetPNGInputTextCount(), 3u);
}

TEST_F(PngText, OnlyChunksBeforeTheImageDataAndEveryKind) {
    std::vector<uint8_t> file = SmallImage();
    // The literal holds a zero byte between keyword and text, so its length is given by hand: 6 +
    // 1 + 3 = 10. Without it the string would end after the keyword.
    file = InsertBefore(file, "IDAT", Chunk("tEXt", Bytes(std::string("Author\0Ann", 10))));
    // This chunk lands after the image data, and the reader is expected not to report it.
    file = InsertBefore(file, "IEND", Chunk("tEXt", Bytes(std::string("Comment\0late", 12))));
    ASSERT_TRUE(ReadTexts(file));
    EXPECT_EQ(InputTexts(), (std::vector<Text>{{"Author", "Ann", 0}}));

    // A zTXt and an iTXt (uncompressed, with language fields).
    ASSERT_TRUE(px6_AddPNGOutputText("packed text", "Z", 1));
    file = SmallImage();
    // After the keyword and its zero come the compression flag and method, both 0, then the
    // language and the translated keyword, each ended by a zero, and last the text.
    file = InsertBefore(file, "IDAT", Chunk("iTXt", Bytes(std::string("Intl\0\0\0en\0Titel\0Wort", 21))));
    ASSERT_TRUE(ReadTexts(file));
    // Z comes first because the writer had already placed it ahead of IDAT, and the inserted chunk
    // went in directly before IDAT, behind it. The language and the translated keyword are not
    // part of the record.
    EXPECT_EQ(InputTexts(), (std::vector<Text>{{"Z", "packed text", 1}, {"Intl", "Wort", 0}}));
}

TEST_F(PngText, ReadingReplacesTheInputList) {
    ASSERT_TRUE(px6_AddPNGOutputText("one", "A", 0));
    ASSERT_TRUE(ReadTexts(SmallImage()));
    ASSERT_EQ(px6_GetPNGInputTextCount(), 1u);
    // A failed read leaves the list empty, with libpng's message.
    DWORD error = 0;
    // The list still holds one record here, so the count of 0 below shows that a failing read
    // drops the old records too.
    EXPECT_FALSE(ReadTexts(Bytes("no PNG signature here"), &error));
    EXPECT_EQ(error, PX_ERR_PNGLIB);
    EXPECT_EQ(px6_GetPNGInputTextCount(), 0u);
    EXPECT_NE(ErrorListText().find("Not a PNG file"), std::string::npos);
    EXPECT_FALSE(px6_PNGReadPNGText(nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // Fills the list again, so that the clear has something to remove.
    ASSERT_TRUE(ReadTexts(SmallImage()));
    EXPECT_TRUE(px6_ClearPNGInputText());
    EXPECT_EQ(px6_GetPNGInputTextCount(), 0u);
}

TEST_F(PngText, DeleteByMode) {
    struct Case {
        DWORD mode;
        const char* text;
        const char* key;
        std::vector<std::string> left;  // keys=texts left
    } cases[] = {
        {PX6_PNG_MATCH_KEY_AND_TEXT, "x", "K", {"K=y", "L=x", "k=x"}},
        {PX6_PNG_MATCH_KEY, "whatever", "K", {"L=x", "k=x"}},
        {PX6_PNG_MATCH_TEXT, "x", "ignored", {"K=y"}},
        {PX6_PNG_MATCH_KEY, nullptr, "none", {"K=x", "K=y", "L=x", "k=x"}},
    };
    for (const Case& c : cases) {
        // Each case starts from the same four records. The last case matches nothing and still
        // succeeds, so all four remain for the input list check after the loop.
        px6_ClearPNGOutputText();
        px6_AddPNGOutputText("x", "K", 0);
        px6_AddPNGOutputText("y", "K", 0);
        px6_AddPNGOutputText("x", "L", 0);
        px6_AddPNGOutputText("x", "k", 0);  // case counts
        EXPECT_TRUE(px6_DeletePNGText(c.text, c.key, FALSE, c.mode));
        std::vector<std::string> left;
        for (const PngTextRecord& r : GetThreadState()->png.outputTexts) left.push_back(r.key + "=" + r.text);
        EXPECT_EQ(left, c.left) << "mode " << c.mode;
    }
    // The input list is chosen by the flag.
    ASSERT_TRUE(ReadTexts(SmallImage()));
    EXPECT_EQ(px6_GetPNGInputTextCount(), 4u);
    // Three of the four records have the text x, which leaves K=y. A null key is accepted because
    // this mode does not compare keys.
    EXPECT_TRUE(px6_DeletePNGText("x", nullptr, TRUE, PX6_PNG_MATCH_TEXT));
    EXPECT_EQ(px6_GetPNGInputTextCount(), 1u);
    EXPECT_EQ(GetThreadState()->png.outputTexts.size(), 4u);
    // Refusals leave both lists alone.
    EXPECT_FALSE(px6_DeletePNGText("x", "K", FALSE, 3));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // Here the mode compares both parts, so a null text is refused, whereas the key-only case
    // above accepts one.
    EXPECT_FALSE(px6_DeletePNGText(nullptr, "K", FALSE, PX6_PNG_MATCH_KEY_AND_TEXT));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(GetThreadState()->png.outputTexts.size(), 4u);
}

TEST_F(PngText, AddAndGetRefusals) {
    EXPECT_FALSE(px6_AddPNGOutputText("text", "", 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_AddPNGOutputText(nullptr, "Key", 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_FALSE(px6_AddPNGOutputText("text", nullptr, 0));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_TRUE(GetThreadState()->png.outputTexts.empty());

    ASSERT_TRUE(px6_AddPNGOutputText("v", "K", 0));
    ASSERT_TRUE(ReadTexts(SmallImage()));
    // Marker values that are compared and never freed. They show that a refused call writes to
    // none of its outputs.
    HGLOBAL key = reinterpret_cast<HGLOBAL>(1), text = reinterpret_cast<HGLOBAL>(2);
    DWORD compressed = 3;
    // The list has one record, so index 1 is the first one out of range.
    EXPECT_FALSE(px6_GetPNGInputText(1, &key, &text, &compressed));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    EXPECT_EQ(key, reinterpret_cast<HGLOBAL>(1));
    EXPECT_EQ(text, reinterpret_cast<HGLOBAL>(2));
    EXPECT_EQ(compressed, 3u);
    EXPECT_FALSE(px6_GetPNGInputText(0, nullptr, &text, &compressed));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_BADARG);
    // Success records nothing: the last error stays.
    px6_SetLastError(PX_ERR_WRITE, "elsewhere");
    EXPECT_TRUE(px6_GetPNGInputText(0, &key, &text, &compressed));
    EXPECT_EQ(px6_GetLastError(), PX_ERR_WRITE);
    EXPECT_STREQ(static_cast<const char*>(key), "K");
    // One character and the terminating zero.
    EXPECT_EQ(GlobalSize(key), 2u);
    GlobalFree(key);
    GlobalFree(text);
}

TEST_F(PngText, CopyInputToOutput) {
    ASSERT_TRUE(px6_AddPNGOutputText("first", "A", 0));
    ASSERT_TRUE(px6_AddPNGOutputText("second", "B", 1));
    ASSERT_TRUE(ReadTexts(SmallImage()));
    px6_ClearPNGOutputText();
    // This record must be gone after the copy, which shows that the copy replaces the output list
    // and does not append to it.
    ASSERT_TRUE(px6_AddPNGOutputText("dropped", "Old", 0));
    px6_CopyPNGInputMetadataToOutputMetadata();
    // With the input list emptied, the texts written below can come only from the output list's
    // own records.
    px6_ClearPNGInputText();
    // Two writes carry the same texts.
    ASSERT_TRUE(ReadTexts(SmallImage()));
    ASSERT_TRUE(ReadTexts(SmallImage()));
    EXPECT_EQ(InputTexts(), (std::vector<Text>{{"A", "first", 0}, {"B", "second", 1}}));
}

TEST_F(PngText, ThreadEndEmptiesTheLists) {
    // The lists belong to the thread: another thread starts empty, and its
    // state (lists included) is freed when it ends.
    ASSERT_TRUE(px6_AddPNGOutputText("mine", "Here", 0));
    const size_t before = CPXThreadStateManager::Instance().LiveCount();
    // Starts at a value the new thread cannot report for an empty list, so the 0 checked below
    // must have been set there.
    size_t seen = 99;
    std::thread t([&] {
        seen = GetThreadState()->png.outputTexts.size();
        px6_AddPNGOutputText("theirs", "There", 0);
        // Frees the state while its thread is still running. The live count after the join must
        // therefore equal the one taken before.
        px6_ThreadExit();
    });
    t.join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(CPXThreadStateManager::Instance().LiveCount(), before);
    EXPECT_EQ(GetThreadState()->png.outputTexts.size(), 1u);
    // A settings object outside the thread state: the two clearing functions work on the object
    // they are given.
    PngThreadSettings s;
    s.inputTexts.push_back(PngTextRecord());
    s.outputTexts.push_back(PngTextRecord());
    px::ClearPngInputTexts(s);
    px::ClearPngOutputTexts(s);
    EXPECT_TRUE(s.inputTexts.empty() && s.outputTexts.empty());
}

TEST_F(PngText, IccProfileReader) {
    CPXIO_Memory src;
    const std::vector<uint8_t> plain = SmallImage();
    ASSERT_TRUE(src.OpenSource(plain.data(), uint32_t(plain.size())));
    PXArray<unsigned char> profile;
    OperationStatus st;
    EXPECT_FALSE(ReadPngIccProfile(&src, profile, st));
    // A readable file without a profile gets its own code, distinct from the one for data that
    // libpng cannot read, as checked below.
    EXPECT_EQ(st.error, PX_ERR_NOICCPROFILE);
    EXPECT_EQ(profile.Count(), 0u);
    const std::vector<uint8_t> junk = Bytes("not a png");
    CPXIO_Memory bad;
    ASSERT_TRUE(bad.OpenSource(junk.data(), uint32_t(junk.size())));
    EXPECT_FALSE(ReadPngIccProfile(&bad, profile, st));
    EXPECT_EQ(st.error, PX_ERR_PNGLIB);
}

}  // namespace
