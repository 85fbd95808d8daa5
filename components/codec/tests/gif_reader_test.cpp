// GIF frames against ImageMagick's coalesced frames, on the shared real-world files and on
// files that ImageMagick and ffmpeg make at test time.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "codec/gif_frames.h"
#include "file_io.h"
#include "reference.h"

namespace codec {
namespace {

using testing::TempDir;

void expectSameFrames(GifFrameCache& cache, const std::string& path,
                      const std::vector<Image>& reference, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        const auto frame = cache.loadFrame(path, i);
        ASSERT_TRUE(frame.has_value()) << path << " frame " << i;
        const auto difference =
            testing::compareOverBlack(*frame, reference[static_cast<size_t>(i)]);
        EXPECT_EQ(difference.pixels, 0) << path << " frame " << i << ": " << difference.first;
    }
}

// Files on which ImageMagick does not show what a browser shows, with the frame count a
// browser gives: bytes that start no block end the file there (ImageMagick and ffmpeg skip
// them and find a second frame).
const std::map<std::string, int32_t> kBrowserFrameCounts = {
    {"test_extents_transparency.gif", 1},
};

TEST(CodecGifReader, SharedFilesMatchImageMagickCoalesce) {
    ASSERT_TRUE(std::filesystem::is_directory(testing::gifTestDataDir()))
        << "test data folder missing: " << testing::gifTestDataDir();
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testing::gifTestDataDir())) {
        if (entry.path().extension() != ".gif") {
            continue;
        }
        const std::string path = entry.path().string();
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        GifFrameCache cache;
        const auto reference = testing::imageMagickFrames(path, true);
        const int32_t count = cache.frameCount(path);
        const auto browser = kBrowserFrameCounts.find(name);
        const auto expected =
            browser != kBrowserFrameCounts.end() ? browser->second : int32_t(reference.size());
        EXPECT_EQ(count, expected);
        expectSameFrames(cache, path, reference, std::min<int32_t>(count, expected));
        EXPECT_FALSE(cache.loadFrame(path, count).has_value());
        ++checked;
    }
    EXPECT_GT(checked, 30);
}

// Disposal 2 without transparency: ImageMagick, like browsers, gives the area back to the
// empty canvas; ffmpeg fills it with the background colour. The empty canvas is black.
TEST(CodecGifReader, DisposeToBackgroundClearsToTheEmptyCanvas) {
    const auto path = (testing::gifTestDataDir() / "dispose_bgnd.gif").string();
    GifFrameCache cache;
    const auto frame = cache.loadFrame(path, 2);
    ASSERT_TRUE(frame.has_value());
    // Frame 1 covered 32 x 32 at (5, 10) and was disposed before frame 2 at (35, 30).
    const uint8_t* pixel = frame->rowFromTop(12) + 4 * 6;
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 255);
}

class CodecGeneratedGifs : public ::testing::Test {
  protected:
    std::string make(const std::string& name, std::vector<std::string> command) {
        const std::string path = dir_.file(name);
        command.push_back(path);
        EXPECT_EQ(testing::runTool(command), 0) << name;
        return path;
    }
    TempDir dir_;
};

// Interlacing, disposal 3 with transparency, disposal 2, local palettes, a frame that runs
// past the right and bottom edges, and an optimised animation using disposal 3.
TEST_F(CodecGeneratedGifs, ImageMagickAnimationsMatchCoalesce) {
    const std::vector<std::string> files = {
        make("mix.gif", {"convert",    "-dispose",
                         "none",       "-size",
                         "60x40",      "gradient:red-blue",
                         "-dispose",   "previous",
                         "-page",      "+10+5",
                         "(",          "-size",
                         "20x12",      "xc:none",
                         "-fill",      "yellow",
                         "-draw",      "circle 10,6 10,1",
                         ")",          "-dispose",
                         "background", "-page",
                         "+30+20",     "-size",
                         "25x15",      "gradient:green-white",
                         "-dispose",   "none",
                         "-page",      "+50+30",
                         "-size",      "20x20",
                         "xc:magenta", "-page",
                         "+5+25",      "-size",
                         "12x10",      "xc:cyan",
                         "-set",       "page",
                         "60x40",      "-interlace",
                         "GIF"}),
        make("optimised.gif", {"convert",
                               "-size",
                               "50x50",
                               "xc:white",
                               "(",
                               "+clone",
                               "-fill",
                               "red",
                               "-draw",
                               "rectangle 5,5 20,20",
                               ")",
                               "(",
                               "+clone",
                               "-fill",
                               "blue",
                               "-draw",
                               "circle 30,30 30,40",
                               ")",
                               "(",
                               "-clone",
                               "0",
                               "-fill",
                               "green",
                               "-draw",
                               "rectangle 25,2 45,12",
                               ")",
                               "-set",
                               "delay",
                               "10",
                               "-layers",
                               "OptimizePlus"}),
    };
    for (const auto& path : files) {
        GifFrameCache cache;
        const auto reference = testing::imageMagickFrames(path, true);
        ASSERT_EQ(cache.frameCount(path), static_cast<int32_t>(reference.size())) << path;
        expectSameFrames(cache, path, reference, cache.frameCount(path));
    }
}

// A sealed memory file (how the program holds an open GIF) is read in place: the frames'
// data is let go once drawn and read again from the file on a seek back.
TEST_F(CodecGeneratedGifs, ASealedMemoryFileIsMappedAndPlaysTheSameFrames) {
    const auto path =
        make("noisy.gif", {"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                           "testsrc2=size=320x240:rate=10:duration=2,noise=alls=30", "-y"});
    const auto reference = testing::imageMagickFrames(path, true);
    ASSERT_EQ(reference.size(), 20u);
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    const int fd = ::memfd_create("gif", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE), 0);
    const std::string sealed = "/proc/self/fd/" + std::to_string(fd);
    EXPECT_NE(MappedFile::map(sealed, kMaxFileBytes), nullptr);
    EXPECT_EQ(MappedFile::map(path, kMaxFileBytes), nullptr) << "a plain file can change";
    {
        GifFrameCache cache;
        ASSERT_EQ(cache.frameCount(sealed), 20);
        expectSameFrames(cache, sealed, reference, 20);
        for (const int32_t i : {3, 0, 17}) {
            const auto frame = cache.loadFrame(sealed, i);
            ASSERT_TRUE(frame.has_value());
            EXPECT_EQ(testing::compareOverBlack(*frame, reference[static_cast<size_t>(i)]).pixels,
                      0)
                << "frame " << i << " after a seek";
        }
    }
    ::close(fd);
}

TEST_F(CodecGeneratedGifs, FfmpegAnimationMatchesCoalesceInAnyOrder) {
    const auto path = make("ffmpeg.gif", {"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                          "testsrc2=size=64x48:rate=10:duration=4", "-y"});
    const auto reference = testing::imageMagickFrames(path, true);
    ASSERT_EQ(reference.size(), 40u);
    // A budget of two canvases forces checkpoints far apart.
    GifFrameCache cache(2 * 64 * 48 * 4);
    ASSERT_EQ(cache.frameCount(path), 40);
    std::vector<int32_t> order(40);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    order.insert(order.end(), {39, 38, 0, 0, 39});
    for (const int32_t index : order) {
        const auto frame = cache.loadFrame(path, index);
        ASSERT_TRUE(frame.has_value());
        const auto difference = testing::compareOverBlack(*frame, reference[size_t(index)]);
        EXPECT_EQ(difference.pixels, 0) << "frame " << index << ": " << difference.first;
    }
}

TEST_F(CodecGeneratedGifs, SequentialFramesCostOneDecodeEach) {
    const auto path = make("long.gif", {"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                        "testsrc2=size=32x24:rate=25:duration=8", "-y"});
    GifFrameCache cache;
    const int32_t count = cache.frameCount(path);
    ASSERT_EQ(count, 200);
    for (int32_t i = 0; i < count; ++i) {
        ASSERT_TRUE(cache.loadFrame(path, i).has_value());
    }
    EXPECT_EQ(cache.framesDecoded(), 200u);
    ASSERT_TRUE(cache.loadFrame(path, count - 1).has_value());  // the same frame again
    EXPECT_EQ(cache.framesDecoded(), 200u);
    // Back: from a checkpoint; at most 8 are kept, so they lie ceil(200 / 8) = 25 apart.
    ASSERT_TRUE(cache.loadFrame(path, 90).has_value());
    EXPECT_LE(cache.framesDecoded(), 200u + 25u);
}

// After two frames asked in order the next one is decoded ahead; whatever is asked then, the
// frames are right, the frame served last costs nothing again and the one read ahead
// nothing more. (A read-ahead not yet started when the next call comes is dropped, so the
// counts are upper bounds.)
TEST_F(CodecGeneratedGifs, ReadAheadKeepsEveryAccessPatternRight) {
    const auto path = make("ahead.gif", {"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                         "testsrc2=size=64x48:rate=10:duration=4", "-y"});
    const auto reference = testing::imageMagickFrames(path, true);
    ASSERT_EQ(reference.size(), 40u);
    struct Pattern {
        const char* name;
        std::vector<int32_t> after;  // frames asked after frames 0 to 9 in order
        size_t decoded;              // most frames decoded in all, read-ahead included
    };
    const std::vector<Pattern> patterns = {
        {"the same frame again", {9, 9}, 11},
        {"on in order", {10, 11}, 13},
        {"a step back", {8}, 12},  // from the checkpoint saved before frame 8
        {"a jump ahead", {20, 21}, 23},
        {"the last frame", {39, 39}, 40},
    };
    for (const Pattern& pattern : patterns) {
        SCOPED_TRACE(pattern.name);
        GifFrameCache cache;
        std::vector<int32_t> order(10);
        std::iota(order.begin(), order.end(), 0);
        order.insert(order.end(), pattern.after.begin(), pattern.after.end());
        for (const int32_t index : order) {
            const auto frame = cache.loadFrame(path, index);
            ASSERT_TRUE(frame.has_value()) << index;
            EXPECT_EQ(testing::compareOverBlack(*frame, reference[size_t(index)]).pixels, 0)
                << "frame " << index;
        }
        EXPECT_LE(cache.framesDecoded(), pattern.decoded);
    }
    GifFrameCache cache;
    ASSERT_TRUE(cache.loadFrame(path, 0).has_value());
    EXPECT_EQ(cache.framesDecoded(), 1u);
    ASSERT_TRUE(cache.loadFrame(path, 1).has_value());
    EXPECT_EQ(cache.framesDecoded(), 3u);  // frame 2 read ahead
}

// Threads sharing one cache, some in order (so reading ahead) and some jumping, while the
// caches of other threads are dropped right after a read-ahead began.
TEST_F(CodecGeneratedGifs, ReadAheadIsSafeAcrossThreads) {
    const auto path = make("threads.gif", {"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                           "testsrc2=size=64x48:rate=10:duration=3", "-y"});
    const auto reference = testing::imageMagickFrames(path, true);
    ASSERT_EQ(reference.size(), 30u);
    GifFrameCache shared;
    std::atomic<int> wrong{0};
    const auto readFrames = [&](GifFrameCache& cache, int32_t first, int32_t step) {
        for (int32_t n = 0; n < 30; ++n) {
            const int32_t index = (first + n * step) % 30;
            const auto frame = cache.loadFrame(path, index);
            if (!frame || testing::compareOverBlack(*frame, reference[size_t(index)]).pixels != 0) {
                ++wrong;
            }
        }
    };
    std::vector<std::thread> threads;
    threads.emplace_back([&] { readFrames(shared, 0, 1); });
    threads.emplace_back([&] { readFrames(shared, 5, 1); });
    threads.emplace_back([&] { readFrames(shared, 3, 7); });
    threads.emplace_back([&] {
        for (int round = 0; round < 20; ++round) {
            GifFrameCache own;
            own.loadFrame(path, 0);
            own.loadFrame(path, 1);  // in order: frame 2 is being decoded when own goes
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

// One thread reads the frames in order, again and again, so that a read-ahead is queued
// after nearly every call, while another drops the cached file under it: by clear() and by
// asking for a file that does not exist. Each drop must wait for the read-ahead, never leave
// it a file that is gone, and the reader must still get every frame right.
TEST_F(CodecGeneratedGifs, ReadAheadSurvivesTheFileDroppedByAnotherThread) {
    const auto path = make("dropped.gif", {"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                           "testsrc2=size=32x24:rate=10:duration=2", "-y"});
    const auto reference = testing::imageMagickFrames(path, true);
    ASSERT_EQ(reference.size(), 20u);
    const std::string missing = dir_.file("missing.gif");
    GifFrameCache shared;
    std::atomic<bool> reading{true};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        for (int round = 0; round < 300; ++round) {
            for (int32_t index = 0; index < 20; ++index) {
                const auto frame = shared.loadFrame(path, index);
                if (!frame ||
                    testing::compareOverBlack(*frame, reference[size_t(index)]).pixels != 0) {
                    ++wrong;
                }
            }
        }
        reading = false;
    });
    std::thread dropper([&] {
        while (reading) {
            shared.clear();
            if (shared.frameCount(missing) != 0) {
                ++wrong;
            }
        }
    });
    reader.join();
    dropper.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(CodecGeneratedGifs, TruncatedFileKeepsItsCompleteFrames) {
    const auto path = make("whole.gif", {"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                         "testsrc2=size=40x30:rate=5:duration=1", "-y"});
    const auto reference = testing::imageMagickFrames(path, true);
    ASSERT_EQ(reference.size(), 5u);
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Cutting the trailer and the last data block's terminator leaves the last frame
    // incomplete; cutting 40 more bytes cuts into its data.
    for (const size_t cut : {size_t{2}, size_t{42}}) {
        const std::string truncated = dir_.file("cut" + std::to_string(cut) + ".gif");
        std::ofstream(truncated, std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size() - cut));
        GifFrameCache cache;
        EXPECT_EQ(cache.frameCount(truncated), 4) << cut;
        expectSameFrames(cache, truncated, reference, 4);
        EXPECT_FALSE(cache.loadFrame(truncated, 4).has_value());
    }
    const std::string headerOnly = dir_.file("header.gif");
    std::ofstream(headerOnly, std::ios::binary).write(bytes.data(), 30);
    GifFrameCache cache;
    EXPECT_EQ(cache.frameCount(headerOnly), 0);
    EXPECT_FALSE(cache.loadFrame(headerOnly, 0).has_value());
}

TEST_F(CodecGeneratedGifs, ChangedFileIsReadAgain) {
    const auto path = dir_.file("changing.gif");
    ASSERT_EQ(testing::runTool({"convert", "-size", "8x8", "xc:red", "xc:blue", path}), 0);
    GifFrameCache cache;
    ASSERT_EQ(cache.frameCount(path), 2);
    ASSERT_EQ(testing::runTool({"convert", "-size", "8x8", "xc:red", "xc:blue", "xc:lime",
                                "gif:" + path + ".new"}),
              0);
    std::filesystem::rename(path + ".new", path);
    EXPECT_EQ(cache.frameCount(path), 3);
    const auto frame = cache.loadFrame(path, 2);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->bgra[1], 255);  // lime

    // Changed while the frame after two asked in order is read ahead: the new file counts.
    ASSERT_TRUE(cache.loadFrame(path, 0).has_value());
    ASSERT_TRUE(cache.loadFrame(path, 1).has_value());
    ASSERT_EQ(testing::runTool({"convert", "-size", "8x8", "xc:red", "xc:blue", "xc:yellow",
                                "xc:white", "gif:" + path + ".new"}),
              0);
    std::filesystem::rename(path + ".new", path);
    const auto changed = cache.loadFrame(path, 2);
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(changed->bgra[0], 0);  // yellow: no blue
    EXPECT_EQ(changed->bgra[2], 255);
}

}  // namespace
}  // namespace codec
