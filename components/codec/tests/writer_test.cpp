// Every writer's output decoded by ImageMagick (or, for EMF, rendered by emf2svg), and
// the codec's readers against ImageMagick's decoding of files ImageMagick wrote.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "codec/codec.h"
#include "formats.h"
#include "reference.h"

namespace codec {
namespace {

using testing::TempDir;

// ImageMagick 6.9 reads and writes TGA rows upside down (its files say bottom row first
// but store the top row first); ffmpeg, like the format's definition, does not.
bool useFfmpegFor(const std::string& path) {
    return path.ends_with(".tga");
}

// Despite the name, .tga files are decoded by ffmpeg. Other files use ImageMagick's first frame
// without coalescing.
std::optional<Image> decodedByImageMagick(const std::string& path) {
    if (useFfmpegFor(path)) {
        return testing::ffmpegImage(path);
    }
    auto frames = testing::imageMagickFrames(path, false);
    if (frames.empty()) {
        return std::nullopt;
    }
    return std::move(frames.front());
}

// At most 256 colours: 16 steps of red by 16 steps of blue, green fixed per row band.
Image fewColours(int32_t width, int32_t height) {
    // In the code, blue takes 16 levels from y % 16, green takes 2 levels (top half and bottom
    // half), and red takes 8 levels from x % 8. That gives 16*2*8 = 256 colours at most, which
    // fits a single GIF palette.
    Image image = makeBlackImage(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = image.bgra.data() + (static_cast<size_t>(y) * width + x) * 4;
            p[0] = static_cast<uint8_t>((y % 16) * 17);
            p[1] = static_cast<uint8_t>(y < height / 2 ? 40 : 200);
            p[2] = static_cast<uint8_t>((x % 8) * 36);
        }
    }
    return image;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// tiffCompression only reaches WriterSettings. extension sets the file name, and the name decides
// which decoder decodedByImageMagick uses.
struct LosslessCase {
    Format format;
    int32_t tiffCompression;
    const char* extension;
};

class CodecLosslessRoundTrip : public ::testing::TestWithParam<LosslessCase> {};

// Odd sizes exercise row padding; the alpha byte of the source is not 255 to show that
// the writers store colours opaque.
TEST_P(CodecLosslessRoundTrip, ImageMagickAndOurReaderGiveThePixelsBack) {
    const auto& param = GetParam();
    TempDir dir;
    // GIF gets the 256-colour picture so that its palette holds every colour and the round trip
    // can be exact.
    Image image = param.format == Format::Gif ? fewColours(37, 23) : testing::testPattern(37, 23);
    for (size_t i = 3; i < image.bgra.size(); i += 4) {
        image.bgra[i] = 128;
    }
    const std::string path = dir.file(std::string("out.") + param.extension);
    WriterSettings settings;
    settings.tiffCompression = param.tiffCompression;
    ASSERT_TRUE(save(param.format, image, path, settings));

    const auto reference = decodedByImageMagick(path);
    ASSERT_TRUE(reference.has_value()) << path;
    ASSERT_EQ(reference->width, 37);
    ASSERT_EQ(reference->height, 23);
    // maxChannelError skips alpha, so the colours must match exactly even though the source alpha
    // is 128. The loop below then requires every decoded alpha to be 255.
    EXPECT_EQ(testing::maxChannelError(image, *reference), 0);
    for (size_t i = 3; i < reference->bgra.size(); i += 4) {
        ASSERT_EQ(reference->bgra[i], 255) << "written with alpha";
    }
    const auto ours = loadFile(path);
    ASSERT_TRUE(ours.has_value());
    // Our reader must match ImageMagick byte for byte, alpha included.
    EXPECT_EQ(ours->bgra, reference->bgra);
}

// TIFF appears twice, with compression 0 and 1, which the compression test below reads back as
// None and LZW.
INSTANTIATE_TEST_SUITE_P(
    Writers, CodecLosslessRoundTrip,
    ::testing::Values(LosslessCase{Format::Bmp, 0, "bmp"}, LosslessCase{Format::Png, 0, "png"},
                      LosslessCase{Format::Tiff, 0, "tif"}, LosslessCase{Format::Tiff, 1, "tif"},
                      LosslessCase{Format::Tga, 0, "tga"}, LosslessCase{Format::Pcx, 0, "pcx"},
                      LosslessCase{Format::Ras, 0, "ras"}, LosslessCase{Format::Gif, 0, "gif"}));

// The PNG rows compressed in blocks on several threads, from one block to one block per row:
// ImageMagick reads the source pixels back from every file.
TEST(CodecWriters, PngRowBlocksGiveThePixelsOfOneBlock) {
    TempDir dir;
    Image image = testing::testPattern(301, 203);
    for (size_t i = 0; i < image.bgra.size(); i += 7) {
        image.bgra[i] = static_cast<uint8_t>(i * 2654435761u >> 24);  // detail deflate cannot skip
    }
    // One block, a few blocks, one block per row (203 = height), and more blocks than rows. Each
    // run overwrites the same file.
    for (const size_t blocks : {size_t{1}, size_t{2}, size_t{7}, size_t{203}, size_t{1000}}) {
        const auto bytes = encodePngInBlocks(image, blocks);
        ASSERT_TRUE(bytes.has_value()) << blocks;
        const std::string path = dir.file("blocks.png");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()),
                   static_cast<std::streamsize>(bytes->size()));
        const auto reference = decodedByImageMagick(path);
        ASSERT_TRUE(reference.has_value()) << blocks;
        ASSERT_EQ(reference->width, image.width);
        ASSERT_EQ(reference->height, image.height);
        EXPECT_EQ(testing::maxChannelError(image, *reference), 0) << blocks;
    }
    // A block count of zero is refused, not treated as one block.
    EXPECT_FALSE(encodePngInBlocks(image, 0).has_value());
}

// BMP and PNG rows are packed four pixels at a time and the rest one by one: every width
// reads back.
TEST(CodecWriters, BmpAndPngOfEveryNarrowWidthReadBack) {
    TempDir dir;
    for (const auto& [format, name] :
         {std::pair{Format::Bmp, "narrow.bmp"}, std::pair{Format::Png, "narrow.png"}}) {
        // Widths 1 to 9 cover every remainder modulo 4 at least twice, next to and above a full
        // group of four; 13 adds a longer run.
        for (const int32_t width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13}) {
            const Image image = testing::testPattern(width, 3);
            const std::string path = dir.file(name);
            ASSERT_TRUE(save(format, image, path, {})) << name << width;
            const auto reference = decodedByImageMagick(path);
            ASSERT_TRUE(reference.has_value()) << name << width;
            EXPECT_EQ(testing::maxChannelError(image, *reference), 0) << name << width;
        }
    }
}

// Writers on several threads at once share the block workers or do their blocks alone: each
// file is the same as when it is written with nothing else going on.
TEST(CodecWriters, PngWrittenOnSeveralThreadsAtOnceIsTheSame) {
    std::vector<Image> images;
    std::vector<Bytes> alone;
    // Each image has a different size, and its reference bytes are encoded before any thread
    // starts. After that the threads only read images and alone.
    for (int32_t k = 0; k < 6; ++k) {
        images.push_back(testing::testPattern(160 + 13 * k, 140 + 7 * k));
        alone.push_back(encodePngInBlocks(images.back(), 4).value());
    }
    std::atomic<int> different{0};
    std::vector<std::thread> threads;
    for (size_t k = 0; k < images.size(); ++k) {
        // k is captured by value so each thread keeps its own image. The shared counter is atomic
        // because all six threads may increment it.
        threads.emplace_back([&, k] {
            for (int round = 0; round < 20; ++round) {
                if (encodePngInBlocks(images[k], 4) != alone[k]) {
                    ++different;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(different.load(), 0);
}

TEST(CodecWriters, TiffCompressionSettingChoosesTheCompression) {
    TempDir dir;
    const Image image = testing::testPattern(64, 64);
    for (const auto& [value, expected] :
         {std::pair{0, "None"}, std::pair{1, "LZW"}, std::pair{-1, "LZW"}}) {
        WriterSettings settings;
        settings.tiffCompression = value;
        const std::string path = dir.file("c.tif");
        ASSERT_TRUE(save(Format::Tiff, image, path, settings));
        const std::string report = dir.file("c.txt");
        ASSERT_EQ(testing::runTool({"convert", path, "-format", "%C", "info:" + report}), 0);
        EXPECT_NE(slurp(report).find(expected), std::string::npos)
            << value << ": " << slurp(report);
    }
}

TEST(CodecWriters, JpegHonoursTheQuality) {
    TempDir dir;
    const Image image = testing::testPattern(96, 64);
    std::vector<double> quality;
    std::vector<uintmax_t> sizes;
    for (const int32_t q : {10, 90}) {
        Codec codec;
        codec.setJpegQuality(q);
        const std::string path = dir.file("q" + std::to_string(q) + ".jpg");
        ASSERT_TRUE(codec.save(Format::Jpeg, image, path));
        const auto reference = decodedByImageMagick(path);
        ASSERT_TRUE(reference.has_value());
        quality.push_back(testing::psnr(image, *reference));
        sizes.push_back(std::filesystem::file_size(path));
        const std::string report = dir.file("q.txt");
        // %Q is ImageMagick's estimate of the JPEG quality. Both qualities have two digits, so the
        // first two characters are compared.
        ASSERT_EQ(testing::runTool({"convert", path, "-format", "%Q", "info:" + report}), 0);
        EXPECT_EQ(slurp(report).substr(0, 2), std::to_string(q));
    }
    // Quality 90 must look better than quality 10 and make a larger file.
    EXPECT_GT(quality[1], 30.0);
    EXPECT_GT(quality[1], quality[0]);
    EXPECT_GT(sizes[1], sizes[0]);
}

TEST(CodecWriters, Jpeg2000IsARawCodestreamThatHonoursTheQuality) {
    TempDir dir;
    const Image image = testing::testPattern(96, 64);
    std::vector<double> quality;
    std::vector<uintmax_t> sizes;
    for (const int32_t q : {20, 90, 100}) {
        Codec codec;
        codec.setJpegQuality(q);
        const std::string path = dir.file("q" + std::to_string(q) + ".j2k");
        ASSERT_TRUE(codec.save(Format::J2k, image, path));
        // The file must begin with these four bytes, with no container around the codestream.
        EXPECT_EQ(slurp(path).substr(0, 4), std::string("\xFF\x4F\xFF\x51"));
        const auto reference = decodedByImageMagick(path);
        ASSERT_TRUE(reference.has_value());
        quality.push_back(testing::psnr(image, *reference));
        sizes.push_back(std::filesystem::file_size(path));
        const auto ours = loadFile(path);
        ASSERT_TRUE(ours.has_value());
        // setJpegQuality also drives the JPEG 2000 writer. Our reader may differ from ImageMagick
        // by at most 1 per colour byte.
        EXPECT_LE(testing::maxChannelError(*ours, *reference), 1);
    }
    EXPECT_GT(quality[0], 18.0);
    EXPECT_GT(quality[1], 30.0);
    EXPECT_GT(quality[1], quality[0]);
    // 99 is psnr's value for identical colour bytes, so quality 100 must reproduce the source
    // exactly. File sizes must grow strictly with quality.
    EXPECT_EQ(quality[2], 99.0) << "quality 100 is lossless";
    EXPECT_LT(sizes[0], sizes[1]);
    EXPECT_LT(sizes[1], sizes[2]);
}

TEST(CodecWriters, GifWithManyColoursIsQuantisedWithASmallError) {
    TempDir dir;
    const Image image = testing::testPattern(128, 96);
    const std::string path = dir.file("many.gif");
    ASSERT_TRUE(save(Format::Gif, image, path, {}));
    const auto reference = decodedByImageMagick(path);
    ASSERT_TRUE(reference.has_value());
    // Quantising this many colours must stay above 32 dB, with no colour byte off by more than 24.
    EXPECT_GT(testing::psnr(image, *reference), 32.0);
    EXPECT_LE(testing::maxChannelError(image, *reference), 24);
}

TEST(CodecWriters, WmfIsRenderedByImageMagick) {
    TempDir dir;
    const Image image = fewColours(64, 48);
    const std::string path = dir.file("out.wmf");
    ASSERT_TRUE(save(Format::Wmf, image, path, {}));
    const std::string rendered = dir.file("wmf.png");
    // At density 96, the rendering must come out at the source's 64x48 pixels.
    ASSERT_EQ(testing::runTool({"convert", "-density", "96", path, rendered}), 0);
    const auto reference = decodedByImageMagick(rendered);
    ASSERT_TRUE(reference.has_value());
    ASSERT_EQ(reference->width, 64);
    ASSERT_EQ(reference->height, 48);
    EXPECT_GT(testing::psnr(image, *reference), 30.0);
}

TEST(CodecWriters, EmfIsRenderedByEmf2Svg) {
    TempDir dir;
    const Image image = fewColours(64, 48);
    const std::string path = dir.file("out.emf");
    ASSERT_TRUE(save(Format::Emf, image, path, {}));
    const std::string svg = dir.file("out.svg");
    ASSERT_EQ(testing::runTool({"emf2svg-conv", "-i", path, "-o", svg}), 0);
    const std::string text = slurp(svg);
    // The SVG embeds the image as a base64 data URI. start + 7 skips the seven characters of
    // "base64,", and the payload runs to the next double quote.
    const auto start = text.find("base64,");
    ASSERT_NE(start, std::string::npos) << text.substr(0, 400);
    const auto end = text.find('"', start);
    std::ofstream(dir.file("embedded.b64")) << text.substr(start + 7, end - start - 7);
    // ImageMagick decodes the extracted base64 through its inline: reader. The embedded image must
    // then match the source colours exactly.
    ASSERT_EQ(
        testing::runTool({"convert",
                          "inline:data:image/png;base64," + text.substr(start + 7, end - start - 7),
                          dir.file("embedded.png")}),
        0);
    const auto reference = decodedByImageMagick(dir.file("embedded.png"));
    ASSERT_TRUE(reference.has_value());
    ASSERT_EQ(reference->width, 64);
    ASSERT_EQ(reference->height, 48);
    EXPECT_EQ(testing::maxChannelError(image, *reference), 0);
}

TEST(CodecWriters, FailureLeavesNoFile) {
    TempDir dir;
    const Image image = testing::testPattern(8, 8);
    std::filesystem::create_directory(dir.path() / "folder");
    // These cases cover a parent folder that does not exist, a path that is a folder, an empty
    // path, a pixel buffer one byte short, and two widths past each format's 16-bit fields.
    EXPECT_FALSE(save(Format::Png, image, dir.file("missing/out.png"), {}));
    EXPECT_FALSE(save(Format::Png, image, dir.file("folder"), {}));
    EXPECT_FALSE(save(Format::Png, image, "", {}));
    Image broken = image;
    broken.bgra.pop_back();
    EXPECT_FALSE(save(Format::Bmp, broken, dir.file("broken.bmp"), {}));
    Image huge = makeBlackImage(40000, 10);
    EXPECT_FALSE(save(Format::Wmf, huge, dir.file("huge.wmf"), {}));  // 16-bit coordinates
    // 65535 pixels need 65536 bytes per line, one more than the 16-bit field holds.
    EXPECT_FALSE(save(Format::Pcx, makeBlackImage(65535, 1), dir.file("wide.pcx"), {}));
    size_t entries = 0;
    // Counting entries proves that no temporary or partial file was left by any refused save.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "only the folder made above";
    // An existing file is replaced whole.
    ASSERT_TRUE(save(Format::Png, image, dir.file("keep.png"), {}));
    // The failed overwrite leaves the earlier keep.png loadable.
    EXPECT_FALSE(save(Format::Png, broken, dir.file("keep.png"), {}));
    EXPECT_TRUE(loadFile(dir.file("keep.png")).has_value());
}

// The widest line the format holds: 65534 bytes per plane line, an even count in 16 bits.
// ImageMagick's policy refuses images over 16K pixels wide; ffmpeg reads it.
TEST(CodecWriters, PcxOfTheWidestLineIsReadByFfmpeg) {
    TempDir dir;
    Image image = makeBlackImage(65534, 1);
    // Byte 2 of a BGRA pixel is red, and 65533 is the last index of the line.
    image.bgra[4 * 65533 + 2] = 255;  // the last pixel red
    ASSERT_TRUE(save(Format::Pcx, image, dir.file("wide.pcx"), {}));
    const auto reference = testing::ffmpegImage(dir.file("wide.pcx"));
    ASSERT_TRUE(reference.has_value());
    EXPECT_EQ(reference->width, 65534);
    EXPECT_EQ(testing::maxChannelError(image, *reference), 0);
}

struct ReaderCase {
    // The text before a colon is ImageMagick's format prefix; only the part after it becomes the
    // file name.
    const char* target;  // ImageMagick output, format prefix included
    std::vector<const char*> options;
    // tolerance is the largest allowed colour-byte difference between our reader and ImageMagick.
    int tolerance;
};

class CodecReadsImageMagickFiles : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(CodecReadsImageMagickFiles, LikeImageMagick) {
    TempDir dir;
    const auto& param = GetParam();
    const std::string source = dir.file("source.png");
    // The source is written by our own PNG writer; ImageMagick then converts it to each target.
    ASSERT_TRUE(save(Format::Png, testing::testPattern(41, 27), source, {}));
    std::vector<std::string> command{"convert", source};
    command.insert(command.end(), param.options.begin(), param.options.end());
    const std::string request = param.target;
    // Without a colon, npos + 1 wraps to 0, so "a.bmp" names dir/a.bmp and is passed as is. With
    // "bmp3:a.bmp", the colon is at 4, the file is dir/a.bmp, and the command gets "bmp3:" +
    // dir/a.bmp.
    const auto colon = request.find(':');
    const std::string target = dir.file(request.substr(colon + 1));
    command.push_back(colon == std::string::npos ? target : request.substr(0, colon + 1) + target);
    ASSERT_EQ(testing::runTool(command), 0);
    const auto reference = decodedByImageMagick(target);
    ASSERT_TRUE(reference.has_value());
    const auto ours = loadFile(target);
    ASSERT_TRUE(ours.has_value()) << param.target;
    ASSERT_EQ(ours->width, reference->width);
    ASSERT_EQ(ours->height, reference->height);
    EXPECT_LE(testing::maxChannelError(*ours, *reference), param.tolerance) << param.target;
}

// The lossy or resampled cases (JPEG, JPEG with CMYK, palette TIFF, JP2 and J2K) allow 1 to 3;
// every other case must match exactly.
INSTANTIATE_TEST_SUITE_P(
    Readers, CodecReadsImageMagickFiles,
    ::testing::Values(
        ReaderCase{"a.bmp", {}, 0}, ReaderCase{"a.bmp", {"-type", "Palette"}, 0},
        ReaderCase{"bmp3:a.bmp", {"-type", "Grayscale"}, 0},
        ReaderCase{"a.png", {"-type", "Palette"}, 0}, ReaderCase{"a.png", {"-depth", "16"}, 0},
        ReaderCase{"a.jpg", {}, 2}, ReaderCase{"a.jpg", {"-colorspace", "CMYK"}, 3},
        ReaderCase{"a.tif", {"-compress", "zip"}, 0}, ReaderCase{"a.tif", {"-type", "Palette"}, 1},
        ReaderCase{"a.pcx", {}, 0}, ReaderCase{"a.pcx", {"-type", "Palette"}, 0},
        ReaderCase{"a.tga", {"-compress", "RLE"}, 0}, ReaderCase{"a.tga", {"-type", "Palette"}, 0},
        ReaderCase{"a.ras", {}, 0}, ReaderCase{"a.ras", {"-type", "Palette"}, 0},
        ReaderCase{"a.jp2", {}, 1}, ReaderCase{"a.j2k", {}, 1}, ReaderCase{"a.gif", {}, 0}));

// The background writer: each file as a direct save writes it (with the settings in force
// when it was queued), and once one fails none queued after it appears.
TEST(CodecWriters, QueuedSavesAreWrittenInOrderAndStopAtAFailure) {
    TempDir dir;
    const Image image = testing::testPattern(96, 64);
    Codec codec;
    codec.setJpegQuality(10);
    ASSERT_TRUE(codec.save(Format::Jpeg, image, dir.file("direct.jpg")));
    // The quality of 10 set before this queueing must be the one used. The queued file is compared
    // byte for byte with the direct save.
    ASSERT_TRUE(codec.queueSave(Format::Jpeg, hold(image), dir.file("queued.jpg")));
    codec.setJpegQuality(90);  // after the queueing: not the queued file's quality
    ASSERT_TRUE(codec.queueSave(Format::Png, hold(image), dir.file("1.png")));
    // finishSaves waits for the queue and returns no value when every save succeeded.
    EXPECT_FALSE(codec.finishSaves().has_value());
    EXPECT_EQ(slurp(dir.file("queued.jpg")), slurp(dir.file("direct.jpg")));
    const auto png = decodedByImageMagick(dir.file("1.png"));
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(testing::maxChannelError(image, *png), 0);

    // Frame 3 cannot be written (no such folder): 2 is written, 4 to 6 never are, whether
    // they were queued before the failure or refused after it.
    for (const char* name : {"2.png", "missing/3.png", "4.png", "5.png", "6.png"}) {
        // The return value is ignored because saves queued after the failure may be refused.
        codec.queueSave(Format::Png, hold(image), dir.file(name));
    }
    const std::optional<SaveFailure> failure = codec.finishSaves();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->path, dir.file("missing/3.png"));
    // The reason is the system's text for a missing folder.
    EXPECT_EQ(failure->reason, "No such file or directory");
    // 2.png comes from the same image and format as 1.png, so the bytes must be equal.
    EXPECT_EQ(slurp(dir.file("2.png")), slurp(dir.file("1.png")));
    for (const char* name : {"4.png", "5.png", "6.png"}) {
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
    }
    // The failure belongs to the saves before the wait: the next ones start afresh.
    ASSERT_TRUE(codec.queueSave(Format::Png, hold(image), dir.file("4.png")));
    EXPECT_FALSE(codec.finishSaves().has_value());
    EXPECT_EQ(slurp(dir.file("4.png")), slurp(dir.file("1.png")));
}

}  // namespace
}  // namespace codec
