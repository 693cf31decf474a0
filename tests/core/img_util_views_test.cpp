// Channel extraction over views takes the source's size, channels and
// stride and the plane's data and stride.
#include <gtest/gtest.h>

#include <vector>

#include "core/img_buf.h"
#include "core/img_util.h"
#include "px6/px6_errors.h"

namespace {

TEST(ImgUtilViews, CopyImageChannelOverViews) {
    // 3 x 2 pixels of 2 channels, one padding sample per row.
    const std::vector<double> src{1, 10, 2, 20, 3, 30, -1, 4, 40, 5, 50, 6, 60, -1};
    std::vector<double> plane(2 * 4, 9);
    CPXImgUtilT<double> util;
    auto s = px::MakeConstView(src.data(), 3, 2, 2, 7);
    auto p = px::MakeView(plane.data(), 3, 2, 1, 4);
    ASSERT_TRUE(util.CopyImageChannel(s, p, 1));
    EXPECT_EQ(plane, (std::vector<double>{10, 20, 30, 9, 40, 50, 60, 9}));
    auto none = px::MakeView<double>(nullptr, 3, 2, 1, 4);
    EXPECT_FALSE(util.CopyImageChannel(s, none, 0));
    EXPECT_EQ(util.error, static_cast<uint32_t>(PX_ERR_BADARG));
}

}  // namespace
