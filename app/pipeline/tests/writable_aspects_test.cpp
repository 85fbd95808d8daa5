// The aspect ratios a codec writes at a frame size: a frame of W x H pixels carries 1:H to
// W:1, MPEG-4 and H.263 only pixel shapes from 1:255 to 255:1, at the size the codec encodes.
#include <gtest/gtest.h>

#include "pipeline/WritableAspects.hpp"

namespace {

using pipeline::AspectRatioSizeProblem;

constexpr const char* kMpeg4 = "MPEG4 (DivX/Xvid compatible)";

TEST(WritableAspects, ARatioFitsTheFrameAndTheCodecsPixelShapes) {
    const struct {
        const char* codec;
        int width;
        int height;
        const char* aspect;
        const char* range;  // nullptr: written
    } cases[] = {
        {"H.264", 160, 120, "4:3", nullptr},
        {"H.264", 160, 120, "160:1", nullptr},
        {"H.264", 160, 120, "1:120", nullptr},
        {"H.264", 160, 120, "161:1", "160 x 120: a ratio there lies between 1:120 and 160:1."},
        {"H.264", 160, 120, "1:121", "160 x 120: a ratio there lies between 1:120 and 160:1."},
        {"H.264", 320, 240, "255:1", nullptr},
        {"H.264", 320, 240, "1:255", "320 x 240: a ratio there lies between 1:240 and 255:1."},
        // Encoded at 160 x 120.
        {"H.264", 161, 121, "161:1", "160 x 120: a ratio there lies between 1:120 and 160:1."},
        {"Sorenson Video 1", 163, 123, "161:1",
         "160 x 120: a ratio there lies between 1:120 and 160:1."},
        {"Uncompressed", 161, 121, "161:1", nullptr},
        {"Uncompressed", 161, 121, "1:121", nullptr},
        // Pixel shapes of 255:1 at most: 255:1 is 191.25 wide, 1:191 3:764 (just above 1:255),
        // 1:192 1:256.
        {kMpeg4, 320, 240, "255:1", nullptr},
        {kMpeg4, 320, 240, "1:191", nullptr},
        {kMpeg4, 320, 240, "1:192",
         "320 x 240 in \"MPEG4 (DivX/Xvid compatible)\" video: a ratio there lies between 1:191 "
         "and 255:1."},
        {"H.263", 352, 288, "1:208", nullptr},
        {"H.263", 352, 288, "1:209",
         "352 x 288 in \"H.263\" video: a ratio there lies between 1:208 and 255:1."},
        {"H.264", 320, 240, "Original", nullptr},
        {"H.264", 320, 240, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " " + c.aspect);
        const QString value = QString(c.aspect) == "Original" ? "8" : c.aspect;
        const std::optional<QString> problem =
            AspectRatioSizeProblem(c.codec, c.aspect, value, c.width, c.height);
        if (c.range == nullptr) {
            EXPECT_EQ(problem, std::nullopt) << problem->toStdString();
        } else {
            ASSERT_TRUE(problem.has_value());
            EXPECT_EQ(problem->toStdString(), "The aspect ratio \"" + std::string(c.aspect) +
                                                  "\" cannot be written at the frame size " +
                                                  c.range);
        }
    }
}

// "Smart Fit" is the frame's own ratio, which a frame over 255 times wider than high leaves.
TEST(WritableAspects, AWordOfTheListIsNamedWithItsValue) {
    EXPECT_EQ(AspectRatioSizeProblem("H.264", "Smart Fit", "500", 1000, 2),
              "The aspect ratio \"Smart Fit\" (500) cannot be written at the frame size 1000 x 2: "
              "a ratio there lies between 1:2 and 255:1.");
    EXPECT_EQ(AspectRatioSizeProblem("H.264", "Smart Fit", "1.33", 320, 240), std::nullopt);
}

}  // namespace
