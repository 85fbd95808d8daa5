// Flipping the caller's image in place.
#include "utility_dispatch.hpp"

namespace utility_testing {
namespace {

class TransformFlip : public UtilityControl {
  protected:
    // The image is passed by reference, so a replaced pointer would reach the test. rawBool passes
    // flag values unchanged.
    VARIANT_BOOL flip(SAFEARRAY*& image, VARIANT_BOOL vertical, VARIANT_BOOL horizontal) {
        VARIANT_BOOL success = 7;
        EXPECT_EQ(call(DISPID_TransformFlip, {arrayRef(&image), rawBool(vertical),
                                              rawBool(horizontal), boolRef(&success)}),
                  S_OK);
        return success;
    }
};

// Pixel k of a w x h image gets colour bytes 10k+1, 10k+2, 10k+3 and fourth byte 200+k.
std::vector<uint8_t> numbered(int pixels) {
    std::vector<uint8_t> bytes;
    for (int k = 0; k < pixels; ++k) {
        bytes.insert(bytes.end(), {uint8_t(10 * k + 1), uint8_t(10 * k + 2), uint8_t(10 * k + 3),
                                   uint8_t(200 + k)});
    }
    return bytes;
}

// The numbered image with the colour of pixel order[k] moved to pixel k; fourth bytes stay.
std::vector<uint8_t> rearranged(std::vector<int> order) {
    std::vector<uint8_t> bytes;
    for (size_t k = 0; k < order.size(); ++k) {
        const int from = order[k];
        bytes.insert(bytes.end(), {uint8_t(10 * from + 1), uint8_t(10 * from + 2),
                                   uint8_t(10 * from + 3), uint8_t(200 + k)});
    }
    return bytes;
}

// Only -1 counts as true, so 1 and 255 leave the image as it is, yet success is still reported.
// Colours move to their new position while each fourth byte keeps its slot. For example, a
// horizontal flip turns row 0 from pixels 0 1 2 into 2 1 0.
TEST_F(TransformFlip, SwapsColoursAndKeepsEveryFourthByte) {
    // 3 x 2, data order: row 0 = pixels 0 1 2, row 1 = pixels 3 4 5.
    struct Case {
        const char* what;
        VARIANT_BOOL vertical;
        VARIANT_BOOL horizontal;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"both: half a turn", -1, -1, {5, 4, 3, 2, 1, 0}},
        {"vertical", -1, 0, {3, 4, 5, 0, 1, 2}},
        {"horizontal, middle column stays", 0, -1, {2, 1, 0, 5, 4, 3}},
        {"neither", 0, 0, {0, 1, 2, 3, 4, 5}},
        {"vertical 1 is not true", 1, 0, {0, 1, 2, 3, 4, 5}},
        {"horizontal 255 is not true", 0, 255, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SAFEARRAY* image = makeImage(3, 2, numbered(6));
        SAFEARRAY* before = image;
        EXPECT_EQ(flip(image, c.vertical, c.horizontal), VARIANT_TRUE) << c.what;
        EXPECT_EQ(image, before) << c.what;  // in place
        EXPECT_EQ(bytesOf(image), rearranged(c.order)) << c.what;
        SafeArrayDestroy(image);
    }
}

// The rows of 2 x 3 are {0,1}, {2,3} and {4,5}. A vertical flip swaps the first and last rows and
// leaves the middle row in place.
TEST_F(TransformFlip, MiddleRowOfAnOddHeightStays) {
    SAFEARRAY* image = makeImage(2, 3, numbered(6));
    flip(image, -1, 0);
    EXPECT_EQ(bytesOf(image), rearranged({4, 5, 2, 3, 0, 1}));
    SafeArrayDestroy(image);
}

TEST_F(TransformFlip, InvalidImageFailsUnchanged) {
    // The bounds describe a 1 x 3 image, which is rejected like the earlier one-pixel-wide images.
    // Its bytes must stay untouched, and a null slot fails as well.
    SAFEARRAY* image = makeArray(VT_UI1, {{4, 0}, {1, 0}, {3, 0}});
    const std::vector<uint8_t> bytes = bytesOf(image);
    EXPECT_EQ(flip(image, -1, -1), VARIANT_FALSE);
    EXPECT_EQ(bytesOf(image), bytes);
    SafeArrayDestroy(image);
    SAFEARRAY* none = nullptr;
    EXPECT_EQ(flip(none, -1, -1), VARIANT_FALSE);
}

}  // namespace
}  // namespace utility_testing
