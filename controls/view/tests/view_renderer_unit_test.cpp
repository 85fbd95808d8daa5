// The renderer's free functions on plain buffers: the padded 3-byte rows that the window's
// rendering uses and the 4-byte rows of GetScreen carry the same pixels.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "view_renderer.hpp"

namespace quarvo::view {
namespace {

TEST(RenderView, ThreeAndFourBytesPerPixelShowTheSamePicture) {
    EXPECT_EQ(renderStride(5, 3), 16u);  // 15 bytes padded to 32 bits
    EXPECT_EQ(renderStride(5, 4), 20u);
    std::vector<uint8_t> pixels(6 * 4 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i * 11);
    }
    std::vector<uint8_t> mask(6 * 4, 0);
    mask[7] = 1;
    const DisplayImage image{pixels.data(), mask.data(), 6, 4};
    ViewLook look;
    look.zoom = 0.9;
    look.centerX = 3.2;
    look.centerY = 1.9;
    look.backColor = 0x123456;
    look.backStyle = BackStyleChessBoard;
    const int w = 5;
    const int h = 7;
    std::vector<uint8_t> three(renderStride(w, 3) * h, 0xEE);
    std::vector<uint8_t> four(renderStride(w, 4) * h, 0xEE);
    ASSERT_EQ(renderView(image, look, w, h, w, h, 3, three.data()), kRenderOk);
    ASSERT_EQ(renderView(image, look, w, h, w, h, 4, four.data()), kRenderOk);
    for (int row = 0; row < h; ++row) {
        for (int x = 0; x < w; ++x) {
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(three[row * 16 + x * 3 + k], four[row * 20 + x * 4 + k]);
            }
            EXPECT_EQ(four[row * 20 + x * 4 + 3], 0xEE);  // the fourth byte is never written
        }
        EXPECT_EQ(three[row * 16 + 15], 0xEE);  // padding is left alone
    }
    EXPECT_EQ(renderView(image, look, w, h, 0, h, 4, four.data()), kRenderBadArguments);
    EXPECT_EQ(renderView(image, look, w, h, w, h, 4, nullptr), kRenderBadArguments);
}

// Rows without a mask take a quicker path than masked rows; a mask that selects every pixel
// but is hidden must show the same bytes, over many views, window sizes and backgrounds.
TEST(RenderView, UnmaskedRowsShowWhatAHiddenFullMaskShows) {
    constexpr int kImageWidth = 13;
    constexpr int kImageHeight = 9;
    std::vector<uint8_t> pixels(kImageWidth * kImageHeight * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i * 37 + i / 7);
    }
    const std::vector<uint8_t> fullMask(kImageWidth * kImageHeight, 1);
    const DisplayImage plain{pixels.data(), nullptr, kImageWidth, kImageHeight};
    const DisplayImage masked{pixels.data(), fullMask.data(), kImageWidth, kImageHeight};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 200; ++trial) {
        ViewLook look;
        // Zoom 1 (every other trial) shows runs of consecutive image columns.
        look.zoom = trial % 2 == 1 ? 1.0 : 0.2 + 3.0 * unit(random);
        look.centerX = -4.0 + 21.0 * unit(random);
        look.centerY = -4.0 + 17.0 * unit(random);
        look.backColor = static_cast<COLORREF>(random() & 0xFFFFFF);
        look.backStyle = static_cast<BackStyle>(random() % 15);  // one past the last style too
        look.maskStyle = MaskStyleHidden;
        look.showBorder = trial % 3 == 0;
        const int w = 1 + static_cast<int>(random() % 40);
        const int h = 1 + static_cast<int>(random() % 30);
        for (int bpp : {3, 4}) {
            std::vector<uint8_t> fast(renderStride(w, bpp) * h, 0xA5);
            std::vector<uint8_t> slow(fast);
            ASSERT_EQ(renderView(plain, look, w, h, w, h, bpp, fast.data()), kRenderOk);
            ASSERT_EQ(renderView(masked, look, w, h, w, h, bpp, slow.data()), kRenderOk);
            ASSERT_EQ(fast, slow) << "trial " << trial << ", " << bpp << " bytes per pixel";
        }
    }
}

TEST(VisibleRect, NothingForEmptyWindowsOrUnusableViews) {
    EXPECT_FALSE(visibleRect(0, 0, 1, 0, 10).has_value());
    EXPECT_FALSE(visibleRect(0, 0, 5e-324, 10, 10).has_value());
    EXPECT_FALSE(visibleRect(1e308, 0, 1, 10, 10).has_value());  // edges no longer differ
    const auto r = visibleRect(10, 20, 2, 40, 30);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->x0, 0.0);
    EXPECT_EQ(r->x1, 20.0);
    EXPECT_EQ(r->y0, 12.5);
    EXPECT_EQ(r->y1, 27.5);
}

}  // namespace
}  // namespace quarvo::view
