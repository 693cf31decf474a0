// BSTR, SAFEARRAY and VARIANT of the stand-in.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(OleBstr, AllocatesCountsAndTerminates) {
    BSTR s = SysAllocString(u"Pixel");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 5u);
    // Six units are compared: the five letters and the terminator, which the length does not
    // count.
    EXPECT_EQ(std::memcmp(s, u"Pixel", 6 * sizeof(WCHAR)), 0) << "zero-terminated copy";
    SysFreeString(s);

    // A length form keeps embedded zeros and counts them.
    const WCHAR withZero[] = {u'a', 0, u'b'};
    BSTR z = SysAllocStringLen(withZero, 3);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(SysStringLen(z), 3u);
    EXPECT_EQ(z[2], u'b');
    EXPECT_EQ(z[3], 0);
    SysFreeString(z);

    // NULL text with a length gives that many zero characters.
    BSTR blank = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(SysStringLen(blank), 4u);
    // The loop runs to 4 inclusive to cover the terminator behind the four zero characters.
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(blank[i], 0);
    SysFreeString(blank);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);  // allowed
    // Two bytes for each of 0xFFFFFFFF characters do not fit in 32 bits. The null text means there
    // is no source to read from.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr) << "a byte count past 32 bits is refused";
}

TEST(OleSafeArray, VectorAccessLocksAndDestroy) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI2, 0, 3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->cDims, 1);
    EXPECT_EQ(a->cbElements, 2u);
    EXPECT_EQ(a->rgsabound[0].cElements, 3u);
    EXPECT_EQ(a->rgsabound[0].lLbound, 0);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
    USHORT* v = static_cast<USHORT*>(data);
    EXPECT_EQ(v[0] | v[1] | v[2], 0) << "elements start zeroed";
    v[2] = 7;
    // SafeArrayAccessData holds a lock until the matching SafeArrayUnaccessData. The refused
    // destroy must leave the array intact, as the next calls still use it.
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED) << "a locked array stays";
    EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED) << "unlock without lock";
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);

    SAFEARRAY* empty = SafeArrayCreateVector(VT_UI4, 0, 0);
    // An array of no elements is still a real array with a descriptor to destroy.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SafeArrayDestroy(empty), S_OK);
    EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr) << "no element type";
    // 0x40000000 elements of 8 bytes are 2^33 bytes, which would wrap to 0 in 32 bits.
    EXPECT_EQ(SafeArrayCreateVector(VT_R8, 0, 0x40000000u), nullptr) << "size past 32 bits";
    EXPECT_EQ(SafeArrayAccessData(nullptr, &data), E_INVALIDARG);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(OleVariant, InitAndClearFreeWhatTheyHold) {
    VARIANT v;
    // The junk bytes make sure that VT_EMPTY comes from VariantInit and was not there by chance.
    // VariantClear would be wrong here, as it acts on the type it finds.
    std::memset(&v, 0xAB, sizeof v);
    VariantInit(&v);
    EXPECT_EQ(v.vt, VT_EMPTY);

    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"text");
    EXPECT_EQ(VariantClear(&v), S_OK);  // ASan reports a leak if the string is kept
    EXPECT_EQ(v.vt, VT_EMPTY);

    // The VT_ARRAY flag makes the variant own an array, so clearing has to destroy it whatever the
    // element type.
    v.vt = VT_ARRAY | VT_UI2;
    v.parray = SafeArrayCreateVector(VT_UI2, 0, 2);
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);

    // A plain number owns nothing, so clearing only resets the type.
    v.vt = VT_UI4;
    v.ulVal = 9;
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

}  // namespace
