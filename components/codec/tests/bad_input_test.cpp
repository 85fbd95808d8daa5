// Damaged and hostile input: nothing crashes, leaks or allocates past the caps; failures
// are reported as such.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "allocation_probe.hpp"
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

// A file of `size` zero bytes with the given bytes set.
std::vector<uint8_t> bytesWith(size_t size, std::initializer_list<std::pair<size_t, uint8_t>> set) {
    std::vector<uint8_t> bytes(size, 0);
    for (const auto& [offset, value] : set) {
        bytes[offset] = value;
    }
    return bytes;
}

// Headers within the pixel cap whose data, run-length coded or not, cannot be in a file of
// this size: refused before the decoded data is allocated.
TEST(CodecBadInput, SmallFilesClaimingLargeDataAllocateLittle) {
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
        // PCX 1 x 65536, 4 planes of 65535 bytes a line: 17 GB of lines in 130 bytes.
        {"pcx", bytesWith(130, {{0, 0x0A},
                                {1, 5},
                                {2, 1},
                                {3, 8},
                                {10, 0xFF},
                                {11, 0xFF},
                                {65, 4},
                                {66, 0xFF},
                                {67, 0xFF}})},
        // TGA 8192 x 4096, 32 bits, run-length coded, one packet of data.
        {"tga", bytesWith(23, {{2, 10}, {13, 0x20}, {15, 0x10}, {16, 32}, {18, 0xFF}})},
        // Sun raster 8192 x 4096, 32 bits, run-length coded, one run.
        {"ras", bytesWith(35, {{0, 0x59},
                               {1, 0xA6},
                               {2, 0x6A},
                               {3, 0x95},
                               {6, 0x20},
                               {10, 0x10},
                               {15, 32},
                               {23, 2},
                               {32, 0x80},
                               {33, 0xFF}})},
    };
    for (const auto& [name, bytes] : files) {
        testing::resetLargestAllocation();
        EXPECT_FALSE(decode(bytes).has_value()) << name;
        EXPECT_LT(testing::largestAllocation(), size_t{1} << 20) << name;
    }
}

// A colour map is checked whatever the image type declares: a true-colour file with a map
// of 0-bit entries used to read past its end. A valid map before true-colour data is
// skipped and the pixel read as stored (blue, green, red).
TEST(CodecBadInput, TgaColourMapsAreCheckedForEveryImageType) {
    const std::vector<uint8_t> zeroBitMap = {0, 1, 2, 0, 0, 1, 0, 0,    0,
                                             0, 0, 0, 1, 0, 1, 0, 0x18, 0};
    EXPECT_FALSE(decode(zeroBitMap).has_value());
    const std::vector<uint8_t> skippedMap = {0,    1, 2,    0,    0,    1,    0,    24,
                                             0,    0, 0,    0,    1,    0,    1,    0,
                                             0x18, 0, 0x11, 0x22, 0x33, 0x40, 0x80, 0xC0};
    const auto image = decode(skippedMap);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 1);
    EXPECT_EQ(image->bgra, (std::vector<uint8_t>{0x40, 0x80, 0xC0, 0xFF}));
}

// frames x screen beyond the composited-pixel budget: a 2 KB file of 100 empty frames that
// each cover an 8192 x 4096 screen (disposal 3) counts only the 2^30 / 2^25 = 32 frames
// within the budget; a long real-sized animation keeps all its frames.
std::vector<uint8_t> blankFramesGif(uint16_t width, uint16_t height, int frames) {
    std::vector<uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a'};
    const auto word = [&bytes](uint16_t value) {
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    };
    word(width);
    word(height);
    bytes.insert(bytes.end(), {0, 0, 0});
    for (int i = 0; i < frames; ++i) {
        bytes.insert(bytes.end(), {0x21, 0xF9, 4, 0x0C, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0});
        word(width);
        word(height);
        bytes.insert(bytes.end(), {0, 2, 0});  // no table, code size 2, no data
    }
    bytes.push_back(0x3B);
    return bytes;
}

TEST(CodecBadInput, GifFramesAreCountedWithinACompositingBudget) {
    TempDir dir;
    writeBytes(dir.file("costly.gif"), blankFramesGif(8192, 4096, 100));
    writeBytes(dir.file("long.gif"), blankFramesGif(480, 360, 380));
    Codec codec;
    EXPECT_EQ(codec.frameCount(dir.file("costly.gif")), 32);
    EXPECT_FALSE(codec.loadFrame(dir.file("costly.gif"), 32).has_value());
    EXPECT_EQ(codec.frameCount(dir.file("long.gif")), 380);
    EXPECT_TRUE(codec.loadFrame(dir.file("long.gif"), 379).has_value());
}

// A FIFO (or any file that is not a regular file) is refused at once, never waited on.
TEST(CodecBadInput, FifoIsRefusedWithoutWaiting) {
    TempDir dir;
    const std::string fifo = dir.file("pipe.gif");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Codec codec;
    auto loading = std::async(std::launch::async, [&] { return codec.loadFile(fifo); });
    if (loading.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // lets the open return
        loading.wait();
        ::close(writer);
        FAIL() << "LoadFile waited on the FIFO";
    }
    EXPECT_FALSE(loading.get().has_value());
    EXPECT_EQ(codec.frameCount(fifo), 0);
    EXPECT_FALSE(codec.loadFrame(fifo, 0).has_value());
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
