/*
 * Exercises the storage classes on who owns memory and what is left after a resize, copy, swap or
 * impossible size. Copies of PXArray and CPXImgBuf have storage of their own, PXPtrVector deletes
 * the pointers it is given, and the views from px::MakeView work directly on the caller's array. A
 * size too large for 32 bits leaves a null Data() rather than a short block.
 */
#include "core/containers.h"

#include <gtest/gtest.h>

#include "core/img_buf.h"

TEST(PXArrayTest, ResizeKeepsOrReleases) {
    PXArray<unsigned char> a;
    EXPECT_EQ(a.Data(), nullptr);
    ASSERT_TRUE(a.Resize(4));
    for (int i = 0; i < 4; ++i) a[i] = static_cast<unsigned char>(i + 1);
    unsigned char* before = a.Data();
    ASSERT_TRUE(a.Resize(4));  // same count keeps storage and contents
    EXPECT_EQ(a.Data(), before);
    EXPECT_EQ(a[3], 4);
    a.Resize(0);
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.Data(), nullptr);

    PXArray<double> huge;
    EXPECT_FALSE(huge.Resize(0x40000000u));  // 8 GiB does not fit 32 bits of bytes
    EXPECT_EQ(huge.Count(), 0u);
    EXPECT_EQ(huge.Data(), nullptr);
}

TEST(PXArrayTest, AssignCopyAndFill) {
    PXArray<unsigned char> a, b;
    const unsigned char src[5] = {9, 8, 7, 6, 5};
    EXPECT_TRUE(a.Assign(src, 5));
    EXPECT_FALSE(b.Assign(src, 0));
    // Copies from element 2 to the end: 5 - 2 = 3 elements, starting with 7.
    EXPECT_TRUE(b.AssignFromOffset(a, 2));
    ASSERT_EQ(b.Count(), 3u);
    EXPECT_EQ(b[0], 7);
    b = a;
    ASSERT_EQ(b.Count(), 5u);
    EXPECT_EQ(b[4], 5);
    const unsigned char v = 3;
    // Fill takes the value by address; a[0] staying 9 below shows that b = a copied the elements.
    b.Fill(&v);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(a[0], 9);

    // An array of arrays constructs its records empty.
    PXArray<PXArray<unsigned char>> blocks;
    ASSERT_TRUE(blocks.Resize(3));
    EXPECT_EQ(blocks[2].Count(), 0u);
    EXPECT_TRUE(blocks[1].Assign(src, 2));
}

namespace {
struct Counted {
    // Constructions less destructions, so a leaked or twice deleted element shows as a wrong
    // count.
    static int live;
    Counted() { ++live; }
    ~Counted() { --live; }
};
int Counted::live = 0;
}  // namespace

TEST(PXPtrVectorTest, OwnsItsElementsAndSkipsNull) {
    {
        PXPtrVector<Counted> v;
        v.Add(new Counted());
        v.Add(nullptr);
        v.Add(new Counted());
        EXPECT_EQ(Counted::live, 2);
        v.RemoveAt(0);
        EXPECT_EQ(Counted::live, 1);
        v.Clear();
        EXPECT_EQ(Counted::live, 0);
        EXPECT_EQ(v.Size(), 0u);
        // Added after Clear so that the destructor at the end of the scope has an element to
        // delete.
        v.Add(new Counted());
    }
    EXPECT_EQ(Counted::live, 0);
    CFileDataTag tag;
    EXPECT_EQ(tag.id, 0u);
    EXPECT_TRUE(tag.text.empty());
    EXPECT_EQ(tag.data.Count(), 0u);
}

TEST(ImgBufTest, LayoutSwapCopyAndOverflow) {
    CPXImgBuf<unsigned char> a(3, 2, 4);
    ASSERT_NE(a.Data(), nullptr);
    EXPECT_EQ(a.stride, 12u);
    EXPECT_EQ(a.Samples().Count(), 24u);
    // Row 1 * stride 12 + column 2 * 4 components + component 3 = 23, the last of the 24 samples.
    EXPECT_EQ(a.SamplePtr(2, 1, 3) - a.Data(), 23);
    *a.SamplePtr(2, 1, 3) = 42;
    EXPECT_EQ(a.GetSample(2, 1, 3), 42);

    CPXImgBuf<unsigned char> b(1, 1, 1);
    unsigned char* aData = a.Data();
    a.Swap(b);
    EXPECT_EQ(b.Data(), aData);
    EXPECT_EQ(b.width, 3u);
    EXPECT_EQ(a.width, 1u);

    CPXImgBuf<unsigned char> c;
    ASSERT_TRUE(c.CopyFrom(b));
    EXPECT_EQ(c.GetSample(2, 1, 3), 42);
    EXPECT_NE(c.Data(), b.Data());

    c.Release();
    EXPECT_EQ(c.width, 0u);
    EXPECT_EQ(c.Data(), nullptr);

    // Sizes that overflow leave the buffer without samples instead of wrapping.
    CPXImgBuf<unsigned short> big(0x10000, 0x10000, 4);
    EXPECT_EQ(big.Data(), nullptr);
    // 100 samples in each of 0x7FFFFFFF rows is past 32 bits even before the size of a float is
    // counted.
    CPXImgBuf<float> tall(100, 0x7FFFFFFF, 1, 100);
    EXPECT_EQ(tall.Data(), nullptr);
}

TEST(ImgBufTest, ExternViews) {
    unsigned short px[6] = {1, 2, 3, 4, 5, 6};
    // The last argument is the stride in samples, not bytes: sample (0, 1, 2) is px[1 * 3 + 2],
    // which is 6.
    auto v = px::MakeView(px, 1, 2, 3, 3);
    EXPECT_EQ(v.GetSample(0, 1, 2), 6);
    *v.SamplePtr(0, 0, 1) = 9;
    EXPECT_EQ(px[1], 9);
    auto cv = px::MakeConstView<unsigned short>(px, 1, 2, 3, 3);
    EXPECT_EQ(cv.GetSample(0, 0, 1), 9);
}
