// Every codec name the program can ask for, in every container: the encoding works
// exactly where the `ffmpeg` program's muxers accept the codec, and ffprobe reads back
// the codec, the size and every frame.
#include "encode_fixture.hpp"

namespace encoder {
namespace {

struct CodecRow {
    const char* name;
    const char* probedAs;
    const char* containers;  // extensions that accept it, each followed by a blank
};

// Established with the `ffmpeg` program (5.1) at 25 fps. RealVideo 2 is refused: ffmpeg
// writes it into AVI without a tag, as a file that no reader identifies.
constexpr CodecRow kCodecs[] = {
    {"mpeg1video", "mpeg1video", "avi mov wmv mp4 "},
    {"mpeg2video", "mpeg2video", "avi mov wmv mp4 "},
    {"mpeg4", "mpeg4", "avi mov wmv mp4 3gp "},
    {"flv", "flv1", "avi swf flv mov wmv "},
    {"libx264", "h264", "avi flv mov wmv mp4 3gp "},
    {"mjpeg", "mjpeg", "avi swf mov wmv mp4 "},
    {"svq1", "svq1", "avi mov wmv "},
    {"h263p", "h263", "avi mov wmv "},
    {"h263", "h263", "avi mov wmv 3gp "},
    {"libvpx", "vp8", "avi wmv "},
    {"huffyuv", "huffyuv", "avi mov wmv "},
    {"msmpeg4v2", "msmpeg4v2", "avi mov wmv "},
    {"rv20", "rv20", ""},
    {"wmv1", "wmv1", "avi mov wmv "},
    {"wmv2", "wmv2", "avi mov wmv "},
    {"rawvideo", "rawvideo", "avi mov "},
};

class EncoderContainerMatrix : public ::testing::TestWithParam<const char*> {
  protected:
    static void SetUpTestSuite() {
        small = testing::MakeTempFolder("small");
        testing::WriteBitmaps(small, 48, 32, 3);
        cif = testing::MakeTempFolder("sqcif");
        testing::WriteBitmaps(cif, 128, 96, 3);
    }
    static inline std::filesystem::path small;
    static inline std::filesystem::path cif;  // H.263 takes only its fixed sizes
};

TEST_P(EncoderContainerMatrix, AcceptsExactlyTheCodecsItCanHold) {
    const std::string extension = GetParam();
    const auto outputFolder = testing::MakeTempFolder("matrix-" + extension);
    for (const CodecRow& row : kCodecs) {
        SCOPED_TRACE(row.name);
        const bool accepted =
            std::string(row.containers).find(extension + " ") != std::string::npos;
        const bool fixedSize = std::string(row.name) == "h263";
        const auto& folder = fixedSize ? cif : small;
        const auto output = outputFolder / (std::string(row.name) + "." + extension);
        const auto outcome =
            testing::EncodeAll((folder / "%d.bmp").string(), "-r 25", output,
                               std::string(" -an  -aspect 8 -vb 300k -vcodec ") + row.name + " ");
        if (!accepted) {
            EXPECT_FALSE(outcome.refusal.empty()) << "accepted but no reader expects it";
            EXPECT_FALSE(std::filesystem::exists(output));
            continue;
        }
        ASSERT_EQ(outcome.refusal, "");
        ASSERT_EQ(outcome.final.code, kStatusFinished) << outcome.final.message;
        const auto streams = testing::Probe(output);
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_EQ(streams[0]["codec_name"], row.probedAs);
        EXPECT_EQ(streams[0]["width"], fixedSize ? "128" : "48");
        EXPECT_EQ(streams[0]["height"], fixedSize ? "96" : "32");
        EXPECT_EQ(streams[0]["nb_read_frames"], "3");
    }
}

INSTANTIATE_TEST_SUITE_P(EncoderContainers, EncoderContainerMatrix,
                         ::testing::Values("avi", "swf", "flv", "mov", "wmv", "mp4", "3gp", "gif"));

}  // namespace
}  // namespace encoder
