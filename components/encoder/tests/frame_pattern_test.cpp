/*
 * Tests for frame patterns, which map frame numbers to bitmap paths. ParseFramePattern reads a
 * path whose file name holds exactly one integer conversion, and FramePath fills that conversion
 * with a frame number. CountFrames then tries numbers from 1 upward and stops at the first path
 * that is not a plain file, or at the cap it is given. Only the file name is read for % sequences,
 * so the folder part is copied as it stands.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "encoder/frame_pattern.hpp"
#include "tool_support.hpp"

namespace encoder {
namespace {

TEST(EncoderFramePattern, FolderIsLiteralAndFileNameHoldsTheNumber) {
    auto pattern = ParseFramePattern("/tmp/50% off %d/%d.bmp");
    ASSERT_TRUE(pattern) << pattern.error();
    // The folder "50% off %d" passes through unchanged, and only the file name's %d receives 12.
    EXPECT_EQ(FramePath(pattern.value(), 12), "/tmp/50% off %d/12.bmp");

    pattern = ParseFramePattern("/x/100%%_%04d.bmp");
    ASSERT_TRUE(pattern) << pattern.error();
    // "%%" gives one percent sign and %04d pads to four digits, while 123456 on the next line
    // shows that a wider number is never cut.
    EXPECT_EQ(FramePath(pattern.value(), 7), "/x/100%_0007.bmp");
    EXPECT_EQ(FramePath(pattern.value(), 123456), "/x/100%_123456.bmp");

    pattern = ParseFramePattern("%d.bmp");
    ASSERT_TRUE(pattern) << pattern.error();
    EXPECT_EQ(FramePath(pattern.value(), 1), "1.bmp");
}

TEST(EncoderFramePattern, RefusesPatternsWithoutExactlyOneNumber) {
    for (const char* bad : {"/x/1.bmp", "/x%d/a.bmp", "/x/%d_%d.bmp", "/x/%s.bmp", "/x/%",
                            "/x/%5d.bmp", "/x/%00d.bmp", "", "/x/"}) {
        auto pattern = ParseFramePattern(bad);
        EXPECT_FALSE(pattern) << bad;
        // Every kind of refusal, the empty pattern included, reports "is not valid".
        EXPECT_NE(pattern.error().find("is not valid"), std::string::npos) << bad;
    }
}

TEST(EncoderFramePattern, CountsPlainFilesFromOneUntilTheFirstGap) {
    const auto folder = testing::MakeTempFolder("count");
    for (const char* name : {"1.bmp", "2.bmp", "3.bmp", "5.bmp"}) {
        std::ofstream(folder / name) << "x";
    }
    const FramePattern pattern = ParseFramePattern(folder.string() + "/%d.bmp").value();
    // Frames 1 to 3 exist and 4 is missing, so 5.bmp is never reached; with a cap of 2 the count
    // stops at 2.
    EXPECT_EQ(CountFrames(pattern, 1000), 3);
    EXPECT_EQ(CountFrames(pattern, 2), 2);

    // A folder or a pipe in the sequence ends it: only plain files are frames.
    std::filesystem::create_directory(folder / "4.bmp");
    EXPECT_EQ(CountFrames(pattern, 1000), 3);
    ASSERT_EQ(::mkfifo((folder / "3.bmp.fifo").c_str(), 0600), 0);
    std::filesystem::remove(folder / "3.bmp");
    // Renaming the FIFO over 3.bmp keeps the name but makes the entry a pipe, so the count drops
    // to 2.
    std::filesystem::rename(folder / "3.bmp.fifo", folder / "3.bmp");
    EXPECT_EQ(CountFrames(pattern, 1000), 2);
    EXPECT_FALSE(IsPlainFile(folder / "3.bmp"));

    // So does a link, even to a plain file: a link is never followed.
    std::filesystem::remove(folder / "2.bmp");
    std::filesystem::create_symlink(folder / "1.bmp", folder / "2.bmp");
    EXPECT_EQ(CountFrames(pattern, 1000), 1);
    EXPECT_FALSE(IsPlainFile(folder / "2.bmp"));
}

}  // namespace
}  // namespace encoder
