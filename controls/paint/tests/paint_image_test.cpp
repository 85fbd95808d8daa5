// DrawImage: array checks, layouts, mirroring, the three resize methods, transparency with
// straight alpha and the fifteen raster operations; expected pixels worked out by hand.
#include <climits>

#include "image_sampling.hpp"
#include "paint_fixture.hpp"
#include "raster_ops.hpp"

namespace paint_testing {
namespace {

constexpr uint32_t kBlack = 0;
constexpr uint32_t kWhite = rgb(255, 255, 255);
constexpr uint32_t kRed = rgb(255, 0, 0);
constexpr uint32_t kGreen = rgb(0, 255, 0);
constexpr uint32_t kBlue = rgb(0, 0, 255);
constexpr uint32_t kMagenta = rgb(255, 0, 255);
// Colours as makeImage reads them carry their fourth byte on top, so a colour without kOpaque has
// fourth byte 0; the tests OR this in where the image must count as fully opaque.
constexpr uint32_t kOpaque = 0xFF000000U;

// Each drawOn call makes one whole picture: it begins and clears the layout, applies the current
// settings, draws the image and reads the rendered result back, so every check starts from a fresh
// layout.
class PaintImage : public PaintControl {
  protected:
    // Draws the image into the rectangle on a layout cleared to `background`.
    Rendered drawOn(uint32_t background, int32_t width, int32_t height, SAFEARRAY* image,
                    int32_t left, int32_t top, int32_t right, int32_t bottom) {
        beginOn(width, height, background);
        // The settings are put after beginOn, so they override the brush and pen it sets, and they
        // apply to this picture only through these property calls.
        for (const auto& [id, value] : settings) {
            put(id, i4(value));
        }
        // The array goes by reference, so the control can write into the caller's pixels; the
        // colour key and alpha tests read those rewritten fourth bytes back.
        call(DISPID_DrawImage,
             {arrayRef(&image, VT_UI1), i4(left), i4(top), i4(right), i4(bottom)});
        return finish();
    }
    // Pairs of dispatch identifier and value, applied before each draw; they persist across drawOn
    // calls until a test assigns new ones.
    std::vector<std::pair<DISPID, int32_t>> settings;

    // Red, green on the top row, blue, white on the bottom row.
    static SAFEARRAY* quad() {
        // makeImage takes rows top-down, so the first two values form the top row.
        return makeImage(2, 2,
                         {kOpaque | kRed, kOpaque | kGreen, kOpaque | kBlue, kOpaque | kWhite});
    }
};

TEST_F(PaintImage, SameSizeCopiesWithTopRowOnTop) {
    for (const int32_t resize : {ResizeFast, ResizeNormal, ResizeSmooth}) {
        settings = {{DISPID_ResizeType, resize}};
        SAFEARRAY* image = quad();
        // The rectangle (1,1)-(3,3) is exactly 2 x 2, the image's own size, so every resize method
        // should copy it unchanged.
        const Rendered out = drawOn(kBlack, 4, 4, image, 1, 1, 3, 3);
        SafeArrayDestroy(image);
        EXPECT_EQ(out.at(1, 1), kRed) << resize;
        EXPECT_EQ(out.at(2, 1), kGreen) << resize;
        EXPECT_EQ(out.at(1, 2), kBlue) << resize;
        EXPECT_EQ(out.at(2, 2), kWhite) << resize;
        // Pixel (3,3) stays black because the right and bottom sides are exclusive.
        EXPECT_EQ(out.at(3, 3), kBlack) << resize;
        EXPECT_EQ(out.at(0, 0), kBlack) << resize;
    }
}

TEST_F(PaintImage, ReversedSidesMirrorWithEveryResizeMethod) {
    struct Case {
        int32_t left, top, right, bottom;
        uint32_t topLeft, topRight, bottomLeft, bottomRight;
    };
    // Swapping a pair of sides mirrors along that axis; in the first case left 2 > right 0, so
    // quad's top-right green lands at the top-left.
    const Case cases[] = {
        {2, 0, 0, 2, kGreen, kRed, kWhite, kBlue},  // left to right
        {0, 2, 2, 0, kBlue, kWhite, kRed, kGreen},  // upside down
        {2, 2, 0, 0, kWhite, kBlue, kGreen, kRed},  // turned by 180 degrees
    };
    for (const int32_t resize : {ResizeFast, ResizeNormal, ResizeSmooth}) {
        for (const Case& c : cases) {
            settings = {{DISPID_ResizeType, resize}};
            SAFEARRAY* image = quad();
            const Rendered out = drawOn(kBlack, 2, 2, image, c.left, c.top, c.right, c.bottom);
            SafeArrayDestroy(image);
            EXPECT_EQ(out.at(0, 0), c.topLeft) << resize << " " << c.left << c.top;
            EXPECT_EQ(out.at(1, 0), c.topRight) << resize << " " << c.left << c.top;
            EXPECT_EQ(out.at(0, 1), c.bottomLeft) << resize << " " << c.left << c.top;
            EXPECT_EQ(out.at(1, 1), c.bottomRight) << resize << " " << c.left << c.top;
        }
    }
}

TEST_F(PaintImage, ResizeMethodsSampleAsSpecifiedWhenEnlarging) {
    // A 2 x 2 image, black on the left, white on the right, drawn 4 pixels wide.
    const auto enlarged = [&](int32_t resize) {
        settings = {{DISPID_ResizeType, resize}};
        SAFEARRAY* image = makeImage(
            2, 2, {kOpaque | kBlack, kOpaque | kWhite, kOpaque | kBlack, kOpaque | kWhite});
        // The image is black and white only, so its red byte equals its grey level; undrawn pixels
        // would show the red background as 255.
        const Rendered out = drawOn(kRed, 4, 2, image, 0, 0, 4, 2);
        SafeArrayDestroy(image);
        std::vector<uint32_t> row;
        for (int x = 0; x < 4; ++x) {
            row.push_back(out.at(x, 0) & 0xFF);
        }
        return row;
    };
    // Nearest: source column floor(k / 3): 0, 0, 0, 1.
    EXPECT_EQ(enlarged(ResizeNormal), (std::vector<uint32_t>{0, 0, 0, 255}));
    // Bilinear: 255 k / 3 + 0.5 truncated: 0, 85, 170, 255.
    EXPECT_EQ(enlarged(ResizeSmooth), (std::vector<uint32_t>{0, 85, 170, 255}));
    // System stretch by pixel centres: 0, 0, 1, 1.
    EXPECT_EQ(enlarged(ResizeFast), (std::vector<uint32_t>{0, 0, 255, 255}));
    // Any other value resamples by nearest pixel.
    EXPECT_EQ(enlarged(7), (std::vector<uint32_t>{0, 0, 0, 255}));
}

TEST_F(PaintImage, OnePixelWideTargetDrawsOnlyWithTheSystemStretch) {
    settings = {{DISPID_ResizeType, ResizeSmooth}};
    SAFEARRAY* image = quad();
    // The rectangle (1,0)-(2,4) is one pixel wide and four tall.
    Rendered out = drawOn(kBlack, 4, 4, image, 1, 0, 2, 4);
    EXPECT_TRUE(out.changedBox(kBlack).empty());

    settings = {{DISPID_ResizeType, ResizeFast}};
    // The same array is drawn a second time; it is destroyed only after both draws.
    out = drawOn(kBlack, 4, 4, image, 1, 0, 2, 4);
    SafeArrayDestroy(image);
    const Rendered::Box box = out.changedBox(kBlack);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.right, 1);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.bottom, 3);
}

TEST_F(PaintImage, ShrinkLayoutKeepsTheImageRatioCentred) {
    settings = {{DISPID_LayoutType, LayoutShrink}};
    SAFEARRAY* image = makeImage(200, 100, std::vector<uint32_t>(200 * 100, kOpaque | kWhite));
    // A 2:1 image fitted into 100 x 100 becomes 100 x 50, centred from row 25 to row 75 exclusive,
    // so the changed rows are 25 to 74.
    const Rendered out = drawOn(kBlack, 100, 100, image, 0, 0, 100, 100);
    SafeArrayDestroy(image);
    const Rendered::Box box = out.changedBox(kBlack);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 99);
    EXPECT_EQ(box.top, 25);
    EXPECT_EQ(box.bottom, 74);

    // The same by the free function, with the sides reversed and a tall image.
    const CallerRect wide = shrinkToImageRatio({0, 0, 100, 100}, 200, 100);
    EXPECT_EQ(wide.top, 25);
    EXPECT_EQ(wide.bottom, 75);
    // A 100 x 200 image in a square rectangle is 50 wide, centred on x 50; the reversed sides stay
    // reversed, giving left 75 and right 25.
    const CallerRect reversed = shrinkToImageRatio({100, 0, 0, 100}, 100, 200);
    EXPECT_EQ(reversed.left, 75);
    EXPECT_EQ(reversed.right, 25);
    // A zero-width rectangle stays zero-width rather than growing.
    const CallerRect flat = shrinkToImageRatio({10, 10, 10, 50}, 4, 4);
    EXPECT_EQ(flat.left, 10);
    EXPECT_EQ(flat.right, 10);
}

TEST_F(PaintImage, ColourKeyLeavesMagentaOutAndRewritesTheCallersFourthByte) {
    settings = {{DISPID_ImageTransparencyType, TransparencyColor},
                {DISPID_ImageTransparencyColor, static_cast<int32_t>(kMagenta)}};
    // The last pixel is magenta with fourth byte 0x80 and is still left out, so the key compares
    // colour only; the green pixel's fourth byte 0x12 does not hide it either.
    SAFEARRAY* image =
        makeImage(2, 2, {kMagenta, kOpaque | kRed, 0x12000000 | kGreen, kMagenta | 0x80000000});
    const Rendered out = drawOn(kBlue, 2, 2, image, 0, 0, 2, 2);
    EXPECT_EQ(out.at(0, 0), kBlue);  // left out
    EXPECT_EQ(out.at(1, 0), kRed);
    EXPECT_EQ(out.at(0, 1), kGreen);
    EXPECT_EQ(out.at(1, 1), kBlue);
    // The control rewrites the caller's fourth bytes: 0 for keyed pixels and 255 for all others,
    // whatever they held before.
    const auto* data = static_cast<const uint8_t*>(image->pvData);
    // Rows bottom-up: green (255), magenta (0), then magenta (0), red (255).
    EXPECT_EQ(data[3], 255);
    EXPECT_EQ(data[7], 0);
    EXPECT_EQ(data[11], 0);
    EXPECT_EQ(data[15], 255);
    SafeArrayDestroy(image);
}

TEST_F(PaintImage, AlphaBlendsWithStraightAlpha) {
    // One alpha for all: the low byte of 0x180 is 128; white over black gives
    // (255 * 128 + 0 * 127 + 127) / 255 = 128.
    settings = {{DISPID_ImageTransparencyType, TransparencyAlpha},
                {DISPID_ImageTransparencyAlpha, 0x180}};
    // The white pixels carry fourth byte 0 yet draw at 128, so the single alpha replaces the
    // image's own.
    SAFEARRAY* image = makeImage(2, 2, std::vector<uint32_t>(4, kWhite));
    Rendered out = drawOn(kBlack, 2, 2, image, 0, 0, 2, 2);
    EXPECT_EQ(out.at(1, 1), rgb(128, 128, 128));
    // The single alpha is also written into the caller's array.
    EXPECT_EQ(static_cast<const uint8_t*>(image->pvData)[3], 128);
    SafeArrayDestroy(image);

    // The image's own alpha: (200, 100, 0) at alpha 64 over white:
    // red (200 * 64 + 255 * 191 + 127) / 255 = 241, green (100 * 64 + 48705 + 127) / 255 = 216,
    // blue (0 + 48705 + 127) / 255 = 191. Straight, not premultiplied.
    settings = {{DISPID_ImageTransparencyType, TransparencyChannel}};
    // Fourth byte 0x40 is alpha 64, the value used in the sums above.
    image = makeImage(2, 2, std::vector<uint32_t>(4, 0x40000000 | rgb(200, 100, 0)));
    out = drawOn(kWhite, 2, 2, image, 0, 0, 2, 2);
    EXPECT_EQ(out.at(0, 0), rgb(241, 216, 191));
    SafeArrayDestroy(image);
}

TEST_F(PaintImage, RasterOperationsCombineWithAFreshBlackBitmapAndTheWhiteBrush) {
    // Source bytes red 0x3C, green 0xA5, blue 0x0F; D = 0x00, P = 0xFF.
    const uint32_t source = rgb(0x3C, 0xA5, 0x0F);
    // Each byte of the source complemented: 0x3C gives 0xC3, 0xA5 gives 0x5A, 0x0F gives 0xF0.
    const uint32_t inverted = rgb(0xC3, 0x5A, 0xF0);
    // With D = 0 and P = 0xFF: MergePaint ~S | D gives inverted, CopyPattern P gives white,
    // AndSource S & D gives black, InvertDestination ~D gives white; 15 and -1 fall back to
    // copying the source.
    const struct {
        int32_t blit;
        uint32_t expected;
    } cases[] = {
        {BlitBlackness, kBlack},
        {BlitWhiteness, kWhite},
        {BlitInvertDestination, kWhite},
        {BlitMergeCopy, source},
        {BlitMergePaint, inverted},
        {BlitCopyInvertedSource, inverted},
        {BlitEraseInvertedSource, inverted},
        {BlitCopyPattern, kWhite},
        {BlitXorPattern, kWhite},
        {BlitOrPattern, kWhite},
        {BlitAndSource, kBlack},
        {BlitCopySource, source},
        {BlitEraseSource, source},
        {BlitXorSource, source},
        {BlitOrSource, source},
        {15, source},
        {-1, source},
    };
    for (const auto& c : cases) {
        settings = {{DISPID_BlitType, c.blit}};
        SAFEARRAY* image = makeImage(2, 2, std::vector<uint32_t>(4, kOpaque | source));
        // The layout is blue, yet the expected results assume D = 0, so each operation works
        // against a fresh black bitmap; pixel (2,2) lies outside the 2 x 2 rectangle and must stay
        // blue.
        const Rendered out = drawOn(kBlue, 3, 3, image, 0, 0, 2, 2);
        SafeArrayDestroy(image);
        EXPECT_EQ(out.at(0, 0), c.expected) << "blit " << c.blit;
        EXPECT_EQ(out.at(2, 2), kBlue) << "blit " << c.blit;
    }
    // The truth tables themselves, on bytes with every bit combination.
    EXPECT_EQ(applyRasterOp(0x5A, 0x00, 0xF0, 0xCC), 0x3C);  // PATINVERT: P ^ D
    EXPECT_EQ(applyRasterOp(0xBB, 0xF0, 0xCC, 0x00), 0xCF);  // MERGEPAINT: ~S | D
    EXPECT_EQ(applyRasterOp(0x44, 0xF0, 0xCC, 0x00), 0x30);  // SRCERASE: S & ~D
}

TEST_F(PaintImage, RefusedArraysDrawNothingAndNeverCrash) {
    std::vector<SAFEARRAY*> arrays;
    // The arrays, in order: width 1, three channels, two dimensions, four dimensions, VT_I4
    // elements, no pixels, shifted lower bounds, and null; only index 6 should draw.
    SAFEARRAYBOUND three[3] = {{4, 0}, {1, 0}, {5, 0}};  // one pixel wide
    arrays.push_back(SafeArrayCreate(VT_UI1, 3, three));
    SAFEARRAYBOUND channels[3] = {{3, 0}, {4, 0}, {4, 0}};
    arrays.push_back(SafeArrayCreate(VT_UI1, 3, channels));
    SAFEARRAYBOUND two[2] = {{4, 0}, {16, 0}};
    arrays.push_back(SafeArrayCreate(VT_UI1, 2, two));
    SAFEARRAYBOUND four[4] = {{4, 0}, {2, 0}, {2, 0}, {2, 0}};
    arrays.push_back(SafeArrayCreate(VT_UI1, 4, four));
    SAFEARRAYBOUND words[3] = {{4, 0}, {4, 0}, {4, 0}};
    arrays.push_back(SafeArrayCreate(VT_I4, 3, words));
    SAFEARRAYBOUND empty[3] = {{4, 0}, {0, 0}, {0, 0}};
    arrays.push_back(SafeArrayCreate(VT_UI1, 3, empty));
    SAFEARRAYBOUND shifted[3] = {{4, -7}, {3, 100}, {3, -2}};  // lower bounds do not count
    arrays.push_back(SafeArrayCreate(VT_UI1, 3, shifted));
    arrays.push_back(nullptr);
    for (size_t i = 0; i < arrays.size(); ++i) {
        SAFEARRAY* array = arrays[i];
        // Filling with 0xFF makes any accepted array draw opaque white on black. Arrays without
        // data, and the null entry, are skipped.
        if (array != nullptr && array->pvData != nullptr) {
            size_t elements = 1;
            for (UINT d = 0; d < array->cDims; ++d) {
                elements *= array->rgsabound[d].cElements;
            }
            std::memset(array->pvData, 0xFF, SafeArrayGetElemsize(array) * elements);
        }
        // Even the null pointer is passed through DrawImage, which must draw nothing and must not
        // crash.
        const Rendered out = drawOn(kBlack, 4, 4, array, 0, 0, 4, 4);
        const bool drawn = !out.changedBox(kBlack).empty();
        EXPECT_EQ(drawn, i == 6) << "array " << i;
        if (array != nullptr) {
            SafeArrayDestroy(array);
        }
    }
}

TEST_F(PaintImage, HugeAndFarAwayTargetsDrawOnlyTheirVisiblePart) {
    SAFEARRAY* image = makeImage(2, 2, std::vector<uint32_t>(4, kOpaque | kWhite));
    for (const int32_t resize : {ResizeFast, ResizeNormal, ResizeSmooth}) {
        settings = {{DISPID_ResizeType, resize}, {DISPID_LayoutType, LayoutShrink}};
        // Shrink layout across the full int range with a square image should still cover the
        // picture's centre, without the arithmetic overflowing.
        Rendered out = drawOn(kBlack, 8, 8, image, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
        EXPECT_EQ(out.at(4, 4), kWhite) << resize;
        settings = {{DISPID_ResizeType, resize}};
        // Right INT_MIN left of left INT_MAX mirrors the image across every column; bottom 5 above
        // top INT_MAX flips it vertically and covers rows 5 and below.
        out = drawOn(kBlack, 8, 8, image, INT_MAX, INT_MAX, INT_MIN, 5);
        EXPECT_EQ(out.at(0, 4), kBlack) << resize;  // rows from 5 down, every column
        EXPECT_EQ(out.at(0, 5), kWhite) << resize;
        EXPECT_EQ(out.at(7, 7), kWhite) << resize;
        // A rectangle wholly outside the 8 x 8 picture leaves it untouched.
        out = drawOn(kBlack, 8, 8, image, 100, 100, 200, 200);
        EXPECT_TRUE(out.changedBox(kBlack).empty()) << resize;
    }
    // One image serves every draw in the loop and is destroyed once at the end.
    SafeArrayDestroy(image);
}

}  // namespace
}  // namespace paint_testing
