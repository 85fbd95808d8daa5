// Damaged and hostile input: nothing crashes, leaks or allocates past the caps; failures
// are reported as such.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "codec/codec.h"
#include "reference.h"

namespace codec {
namespace {

using testing::TempDir;

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A one-frame 2 x 2 GIF whose logical screen is then widened.
std::vector<uint8_t> tinyGif(uint16_t screenWidth, uint16_t screenHeight) {
    return {'G',
            'I',
            'F',
            '8',
            '9',
            'a',
            static_cast<uint8_t>(screenWidth),
            static_cast<uint8_t>(screenWidth >> 8),
            static_cast<uint8_t>(screenHeight),
            static_cast<uint8_t>(screenHeight >> 8),
            0x80,
            0,
            0,
            0,
            0,
            0,
            255,
            255,
            255,  // global palette: black, white
            0x2C,
            0,
            0,
            0,
            0,
            2,
            0,
            2,
            0,
            0,  // frame 2 x 2 at (0, 0)
            2,
            3,
            0x84,
            0x8E,
            0x05,
            0,
            0x3B};  // data, trailer
}

TEST(CodecBadInput, PathsThatAreNotReadableGifs) {
    TempDir dir;
    writeBytes(dir.file("empty.gif"), {});
    ASSERT_TRUE(save(Format::Png, testing::testPattern(4, 4), dir.file("picture.gif"), {}));
    Codec codec;
    for (const std::string& path :
         {dir.path().string(), dir.file("missing.gif"), dir.file("empty.gif"),
          dir.file("picture.gif"), std::string()}) {
        EXPECT_EQ(codec.frameCount(path), 0) << path;
        EXPECT_FALSE(codec.loadFrame(path, 0).has_value()) << path;
    }
    EXPECT_FALSE(codec.loadFile(dir.path().string()).has_value());
    EXPECT_FALSE(codec.loadFile(dir.file("missing.png")).has_value());
    EXPECT_TRUE(codec.loadFile(dir.file("picture.gif")).has_value()) << "read by content";
}

TEST(CodecBadInput, HugeLogicalScreenIsRefusedAndSmallOneWorks) {
    TempDir dir;
    writeBytes(dir.file("huge.gif"), tinyGif(65535, 65535));
    writeBytes(dir.file("small.gif"), tinyGif(3, 2));
    Codec codec;
    EXPECT_EQ(codec.frameCount(dir.file("huge.gif")), 0);
    EXPECT_FALSE(codec.loadFrame(dir.file("huge.gif"), 0).has_value());
    EXPECT_FALSE(codec.loadFile(dir.file("huge.gif")).has_value());
    ASSERT_EQ(codec.frameCount(dir.file("small.gif")), 1);
    const auto frame = codec.loadFrame(dir.file("small.gif"), 0);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->width, 3);
    EXPECT_EQ(frame->height, 2);
    EXPECT_FALSE(codec.loadFrame(dir.file("small.gif"), -1).has_value());
    EXPECT_FALSE(codec.loadFrame(dir.file("small.gif"), 1).has_value());
}

// Headers that claim 65535 x 65535 pixels (or more) with almost no data behind them.
TEST(CodecBadInput, HugeDimensionsInHeadersAreRefused) {
    const std::vector<std::vector<uint8_t>> files = {
        {'B',  'M',  0, 0, 0,    0,    0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
         0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 0, 0,
         0,    0,    0, 0, 0,    0,    0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0},
        {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 24, 0, 1, 2, 3},
        {0x59, 0xA6, 0x6A, 0x95, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 24,
         0,    0,    0,    0,    0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I',  'H',  'D',  'R', 0,
         1,    0,   0,   0,   1,    0,    0,    8,    2, 0, 0, 0,  0x5D, 0x6B, 0x4D, 0x7A},
    };
    for (const auto& bytes : files) {
        EXPECT_FALSE(decode(bytes).has_value());
    }
    std::vector<uint8_t> pcx(130, 0);
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    pcx[8] = pcx[9] = pcx[10] = pcx[11] = 0xFF;
    pcx[65] = 3;
    pcx[66] = pcx[67] = 0xFF;
    EXPECT_FALSE(decode(pcx).has_value());
}

class CodecDamagedFiles : public ::testing::TestWithParam<Format> {};

// Cut and corrupted copies of a written file decode to an image or to nothing, never to a
// crash (the sanitizer build checks memory).
TEST_P(CodecDamagedFiles, DecodeWithoutCrashing) {
    WriterSettings settings;
    const auto whole = encode(GetParam(), testing::testPattern(33, 21), settings);
    ASSERT_TRUE(whole.has_value());
    ASSERT_TRUE(decode(*whole).has_value());
    for (const size_t keep : {size_t{0}, size_t{1}, size_t{8}, size_t{20}, size_t{60},
                              whole->size() / 2, whole->size() - 1}) {
        std::vector<uint8_t> cut(
            whole->begin(),
            whole->begin() + static_cast<std::ptrdiff_t>(std::min(keep, whole->size())));
        (void)decode(cut);
    }
    for (size_t position = 0; position < whole->size(); position += 1 + whole->size() / 61) {
        std::vector<uint8_t> corrupt = *whole;
        corrupt[position] ^= 0xA5;
        if (position + 1 < corrupt.size()) {
            corrupt[position + 1] = 0xFF;
        }
        (void)decode(corrupt);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, CodecDamagedFiles,
                         ::testing::Values(Format::Bmp, Format::Gif, Format::Jpeg, Format::Png,
                                           Format::Tiff, Format::Pcx, Format::Tga, Format::Ras,
                                           Format::J2k));

}  // namespace
}  // namespace codec
