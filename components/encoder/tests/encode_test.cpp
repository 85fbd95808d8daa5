/*
 * Runs the encoder from end to end and checks what it leaves behind. OpenInput checks the bitmap
 * pattern and the input options. PrepareOutput turns that input and the output name and options
 * into a plan, or a refusal text, without writing anything. EncodeJob::Start runs the plan on a
 * worker, and RunUntilFinished pumps its events to the caller's thread until one final status. The
 * tests read the results back with ffprobe (Probe, FrameLumas) and check that no partial video and
 * no hidden temporary file is left. A separate test checks the CPU feature list that is handed to
 * x264.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>

#include "encode_fixture.hpp"
#include "encoder/output_names.hpp"
#include "output_setup.hpp"
#include "stop_bound.hpp"

extern "C" {
#include <libavutil/cpu.h>
}

namespace encoder {
namespace {

using namespace std::chrono_literals;
using testing::EncodeAll;
using testing::Probe;

// The five input bitmaps are written once for the whole suite. Each test gets its own output
// folder, so HiddenFiles and the existence checks see only that test's files.
class EncoderJob : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The folder name holds "%" and "%d" on purpose, so only the trailing "%d.bmp" that
        // Pattern appends may be read as the frame number.
        inputFolder = testing::MakeTempFolder("frames 100% %d");
        testing::WriteBitmaps(inputFolder, 64, 48, 5);
    }
    void SetUp() override { outputFolder = testing::MakeTempFolder("out"); }

    static std::string Pattern() { return inputFolder.string() + "/%d.bmp"; }

    static inline std::filesystem::path inputFolder;
    std::filesystem::path outputFolder;
};

// One row per output file: the encode options, and what ffprobe must report for that file.
struct ContainerCase {
    const char* file;
    const char* options;
    const char* codec;  // as ffprobe names it
    int width;
    int height;
    const char* displayAspect;  // nullptr: the codec and container carry none
    const char* pixelFormat;    // nullptr: not checked
    int frames;
    const char* tag = nullptr;  // nullptr: not checked
};

// Five bitmaps of 64 x 48 at 10 frames per second into every container.
TEST_F(EncoderJob, EveryContainerHoldsTheVideoAsAsked) {
    // All cases read the same 5 bitmaps at 10 fps, which is 0.5 s of video, so a codec with a
    // fixed rate gets that time in frames. For example, pal.mov at 25 fps gives 12.5, which is
    // read back as 13.
    const ContainerCase cases[] = {
        {"a.avi", " -an  -aspect 16:9 -vb 200k -vcodec mpeg4 -vtag xvid -s 64x48 ", "mpeg4", 64, 48,
         "16:9", "yuv420p", 5, "xvid"},
        {"divx.avi", " -an  -aspect 8 -vb 200k -vcodec mpeg4 -vtag DivX -s 64x48 ", "mpeg4", 64, 48,
         "4:3", "yuv420p", 5, "DivX"},
        // MP4 knows no such tag for MPEG-4 video: its own tag is kept.
        {"tag.mp4", " -an  -aspect 8 -vb 200k -vcodec mpeg4 -vtag xvid -s 64x48 ", "mpeg4", 64, 48,
         "4:3", "yuv420p", 5, "mp4v"},
        {"raw.avi", " -an  -aspect 8 -vcodec rawvideo -s 64x48 ", "rawvideo", 64, 48, nullptr,
         nullptr, 5},
        {"a.swf", " -an  -aspect 8 -vb 200k -vcodec flv -s 64x48 ", "flv1", 64, 48, nullptr,
         "yuv420p", 5},
        {"a.flv", " -an  -aspect 4:3 -vb 200k -vcodec libx264 -s 96x48 ", "h264", 96, 48, "4:3",
         "yuv420p", 5},
        {"a.mov", " -an  -aspect 16:9 -vb 200k -vcodec mjpeg -s 64x48 ", "mjpeg", 64, 48, "16:9",
         nullptr, 5},
        {"a.wmv", " -an  -aspect 16:9 -vb 200k -vcodec wmv2 -s 64x48 ", "wmv2", 64, 48, "16:9",
         "yuv420p", 5},
        // Odd sizes are rounded down to even ones for 4:2:0; square pixels kept.
        {"a.mp4", " -an  -aspect 8 -vb 200k -vcodec libx264 -s 63x47 ", "h264", 62, 46, "31:23",
         "yuv420p", 5},
        // MPEG-1 has no 10 fps: 0.5 s at 24000/1001 is 12 frames.
        {"m1.mp4", " -an  -aspect 8 -vb 200k -vcodec mpeg1video -s 64x48 ", "mpeg1video", 64, 48,
         "4:3", "yuv420p", 12},
        {"a.3gp", " -an  -aspect 8 -vb 200k -vcodec h263 -s 128x96 ", "h263", 128, 96, "4:3",
         "yuv420p", 5},
        {"a.gif", " -an  -aspect 8 -vb 200k -pix_fmt rgb24 -s 64x48 ", "gif", 64, 48, nullptr,
         nullptr, 5},
        // DV at NTSC rate: 0.5 s at 30000/1001 is 15 frames.
        {"ntsc.avi", " -an  -aspect 4:3 -vb 200k -target ntsc-dv -vcodec dvvideo -s 720x480 ",
         "dvvideo", 720, 480, "4:3", "yuv411p", 15},
        {"pal.mov", " -an  -aspect 16:9 -vb 200k -target pal-dv -vcodec dvvideo -s 720x576 ",
         "dvvideo", 720, 576, "16:9", "yuv420p", 13},
    };
    // SCOPED_TRACE tags each failure with the file name, because all the cases share one test.
    for (const ContainerCase& c : cases) {
        SCOPED_TRACE(c.file);
        const auto output = outputFolder / c.file;
        const auto outcome = EncodeAll(Pattern(), "-r 10", output, c.options);
        ASSERT_EQ(outcome.refusal, "");
        ASSERT_EQ(outcome.final.code, kStatusFinished) << outcome.final.message;
        const auto streams = Probe(output);
        ASSERT_EQ(streams.size(), 1u) << "exactly one stream, no audio";
        const auto& video = streams[0];
        EXPECT_EQ(video["codec_type"], "video");
        EXPECT_EQ(video["codec_name"], c.codec);
        EXPECT_EQ(video["width"], std::to_string(c.width));
        EXPECT_EQ(video["height"], std::to_string(c.height));
        EXPECT_EQ(video["nb_read_frames"], std::to_string(c.frames));
        // The three optional columns are compared only when the row sets them.
        if (c.displayAspect != nullptr) {
            EXPECT_EQ(video["display_aspect_ratio"], c.displayAspect);
        }
        if (c.pixelFormat != nullptr) {
            EXPECT_EQ(video["pix_fmt"], c.pixelFormat);
        }
        if (c.tag != nullptr) {
            EXPECT_EQ(video["codec_tag_string"], c.tag);
        }
    }
    // Checked once after every container, so a temporary file left by any case fails the test.
    EXPECT_TRUE(testing::HiddenFiles(outputFolder).empty());
}

// Twenty grey bitmaps, each a step lighter, at the rates the presets offer. Where the codec
// takes the rate (or the NTSC rate that 29.97 and 23.976 stand for), every bitmap is one
// frame; where it truly forces another rate, the bitmaps keep their time on screen.
TEST_F(EncoderJob, EveryBitmapIsShownInOrderForItsTime) {
    // The greys run 0, 12, 24 and so on up to 228, so all 20 stay below 255 and stay apart after
    // encoding.
    constexpr int kBitmaps = 20;
    constexpr int kStep = 12;
    const auto folder = testing::MakeTempFolder("grey");
    testing::WriteGreyBitmaps(folder, 64, 48, kBitmaps, kStep);
    // storedRate is the rate the container keeps. For example, 2997/125 is exactly 23.976, while
    // the AVI case keeps 29.97 as 2997/100.
    const struct {
        const char* file;
        const char* rate;
        const char* options;
        const char* storedRate;  // as ffprobe reads it
        int frames;
    } cases[] = {
        {"ntsc.avi", "-r 29.97", " -an  -aspect 4:3 -target ntsc-dv -vcodec dvvideo -s 720x480 ",
         "30000/1001", 20},
        {"pal.avi", "-r 25", " -an  -aspect 4:3 -target pal-dv -vcodec dvvideo -s 720x576 ", "25/1",
         20},
        {"m1.mp4", "-r 23.976", " -an  -aspect 8 -vcodec mpeg1video -s 64x48 ", "24000/1001", 20},
        {"a.avi", "-r 29.97", " -an  -aspect 8 -vcodec mpeg4 -s 64x48 ", "2997/100", 20},
        {"a.mp4", "-r 23.976", " -an  -aspect 8 -vcodec libx264 -s 64x48 ", "2997/125", 20},
        // DV PAL has only 25 frames per second: 2 s of bitmaps is 50 frames.
        {"slow.avi", "-r 10", " -an  -aspect 4:3 -target pal-dv -vcodec dvvideo -s 720x576 ",
         "25/1", 50},
    };
    // Limited-range luma of a grey level v is 16 + v x 219 / 255.
    const double lumaStep = kStep * 219.0 / 255.0;
    // Each case encodes the same 20 greys, then maps every decoded frame back to the bitmap it
    // shows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto output = outputFolder / c.file;
        const auto outcome = EncodeAll((folder / "%d.bmp").string(), c.rate, output, c.options);
        ASSERT_EQ(outcome.refusal, "");
        ASSERT_EQ(outcome.final.code, kStatusFinished) << outcome.final.message;
        const auto streams = Probe(output);
        ASSERT_EQ(streams.size(), 1u);
        EXPECT_EQ(streams[0]["avg_frame_rate"], c.storedRate);
        EXPECT_EQ(streams[0]["nb_read_frames"], std::to_string(c.frames));
        std::vector<int> shown;  // the bitmap (from 0) each frame shows
        for (const int luma : testing::FrameLumas(output)) {
            // lumaStep is 12 × 219 / 255 ≈ 10.31. A frame of grey 24 decodes near luma 36.6, and
            // (36.6 − 16) / 10.31 rounds to bitmap 2.
            shown.push_back(static_cast<int>(std::lround((luma - 16) / lumaStep)));
        }
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(c.frames));
        // A sorted sequence means no frame shows an earlier bitmap than the frame before it.
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        // This is the ceiling of frames per bitmap: 20 frames allow 1 each, and slow.avi's 50
        // frames allow (50 + 19) / 20 = 3, as each bitmap lasts 2.5 frames at 25 fps.
        const int mostRepeats = (c.frames + kBitmaps - 1) / kBitmaps;
        for (int bitmap = 0; bitmap < kBitmaps; ++bitmap) {
            const auto repeats = std::count(shown.begin(), shown.end(), bitmap);
            EXPECT_GE(repeats, 1) << "bitmap " << bitmap;
            EXPECT_LE(repeats, mostRepeats) << "bitmap " << bitmap;
        }
    }
}

// Drives the job by hand and checks four things: the input's count and first size, that every
// event reaches the caller's thread, that all events but the last are progress, and that the pump
// callback runs.
TEST_F(EncoderJob, ProgressRisesToOneThenOneFinalStatusOnTheCallersThread) {
    auto input = OpenInput(Pattern(), "-r 10");
    ASSERT_TRUE(input) << input.error();
    EXPECT_EQ(input->frameCount, 5);
    EXPECT_EQ(input->firstFrameSize, (FrameSize{64, 48}));
    auto plan = PrepareOutput(input.value(), (outputFolder / "p.mp4").string(),
                              " -an  -aspect 8 -vcodec libx264 -s 64x48 ");
    ASSERT_TRUE(plan) << plan.error();
    auto job = EncodeJob::Start(std::move(plan).value());
    const auto caller = std::this_thread::get_id();
    std::vector<EncoderEvent> events;
    int pumps = 0;
    const StatusEvent final = RunUntilFinished(
        *job,
        [&](const EncoderEvent& event) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            events.push_back(event);
        },
        [&] { ++pumps; });
    EXPECT_TRUE(job->Finished());
    EXPECT_EQ(final.code, kStatusFinished);
    EXPECT_FALSE(final.isError);
    ASSERT_GE(events.size(), 2u);
    ASSERT_TRUE(std::holds_alternative<StatusEvent>(events.back()));
    // done / total may never fall, and it must reach exactly 1.0 in the last progress event before
    // the final status.
    double lastRatio = 0.0;
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
        const auto* progress = std::get_if<ProgressEvent>(&events[i]);
        ASSERT_NE(progress, nullptr) << "only the last event is a status";
        ASSERT_GT(progress->total, 0);
        const double ratio =
            static_cast<double>(progress->done) / static_cast<double>(progress->total);
        EXPECT_GE(ratio, lastRatio);
        lastRatio = ratio;
    }
    EXPECT_EQ(lastRatio, 1.0);
    EXPECT_GE(pumps, 1);
}

// Each refusal must name what is wrong in text a person can read; none of these opens an input.
TEST_F(EncoderJob, BadInputIsRefusedWithReadableTextAndNoFile) {
    const auto missing = testing::MakeTempFolder("empty");
    auto input = OpenInput((missing / "%d.bmp").string(), "-r 10");
    ASSERT_FALSE(input);
    EXPECT_NE(input.error().find("1.bmp"), std::string::npos) << input.error();

    // The same empty folder is reused: 1.bmp now exists, but as a folder, which gives a different
    // refusal text.
    std::filesystem::create_directory(missing / "1.bmp");
    input = OpenInput((missing / "%d.bmp").string(), "-r 10");
    ASSERT_FALSE(input);
    EXPECT_NE(input.error().find("not a plain file"), std::string::npos) << input.error();

    const auto corrupt = testing::MakeTempFolder("corrupt");
    // The file begins like a bitmap but is not one, so the content check must reject it, not only
    // the name check.
    std::ofstream(corrupt / "1.bmp") << "BM this is not a bitmap";
    input = OpenInput((corrupt / "%d.bmp").string(), "-r 10");
    ASSERT_FALSE(input);
    EXPECT_NE(input.error().find("not a readable bitmap"), std::string::npos) << input.error();

    // A link named like a frame is not followed, even to a sound bitmap.
    const auto linked = testing::MakeTempFolder("linked");
    std::filesystem::create_symlink(inputFolder / "1.bmp", linked / "1.bmp");
    input = OpenInput((linked / "%d.bmp").string(), "-r 10");
    ASSERT_FALSE(input);
    EXPECT_NE(input.error().find((linked / "1.bmp").string()), std::string::npos) << input.error();

    // An extra input option is refused, and so is a pattern without a frame number.
    EXPECT_FALSE(OpenInput(Pattern(), "-r 10 -i x"));
    EXPECT_FALSE(OpenInput(inputFolder.string() + "/1.bmp", "-r 10"));
}

// "-frames N" reads exactly the bitmaps 1 to N: later ones left in the folder (of another
// size) never reach the video, and a missing one is named, at the opening and again when the
// job starts.
TEST_F(EncoderJob, AFrameCountReadsExactlyThoseBitmaps) {
    const auto folder = testing::MakeTempFolder("counted");
    // 1 to 5 are overwritten at 64 x 48, while 6 to 12 stay at 80 x 60. Only the width check shows
    // that no later bitmap was read.
    testing::WriteBitmaps(folder, 80, 60, 12);  // left from an earlier run
    testing::WriteBitmaps(folder, 64, 48, 5);   // this run's, over 1 to 5
    const std::string pattern = (folder / "%d.bmp").string();
    const auto output = outputFolder / "counted.avi";
    const auto options = " -an  -aspect 8 -vcodec mpeg4 ";
    const auto outcome = EncodeAll(pattern, "-r 10 -frames 5", output, options);
    ASSERT_TRUE(outcome.refusal.empty()) << outcome.refusal;
    EXPECT_EQ(outcome.final.code, kStatusFinished) << outcome.final.message;
    const auto streams = Probe(output);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0]["nb_read_frames"], "5");
    EXPECT_EQ(streams[0]["width"], "64");

    // The exact refusal text for a missing bitmap, used both at the opening and at run time.
    const auto missingText = [&](const char* name) {
        return "Cannot read the input bitmap \"" + (folder / name).string() +
               "\": no such plain file";
    };
    // Only 12 bitmaps exist, so asking for 13 is refused at the opening and names 13.bmp.
    auto tooMany = OpenInput(pattern, "-r 10 -frames 13");
    ASSERT_FALSE(tooMany);
    EXPECT_EQ(tooMany.error(), missingText("13.bmp"));

    auto input = OpenInput(pattern, "-r 10 -frames 12");
    ASSERT_TRUE(input) << input.error();
    auto plan = PrepareOutput(input.value(), (outputFolder / "gap.avi").string(), options);
    ASSERT_TRUE(plan) << plan.error();
    // Bitmap 7 goes after the plan is made, so the job itself must notice the gap, fail naming it,
    // and write no video.
    std::filesystem::remove(folder / "7.bmp");
    auto job = EncodeJob::Start(std::move(plan).value());
    const StatusEvent final = RunUntilFinished(*job, nullptr, nullptr);
    EXPECT_EQ(final.code, kStatusFailed);
    EXPECT_TRUE(final.isError);
    EXPECT_EQ(final.message, missingText("7.bmp"));
    EXPECT_FALSE(std::filesystem::exists(outputFolder / "gap.avi"));
}

// Every case here must be refused by PrepareOutput, with the expected words in its text.
TEST_F(EncoderJob, BadOutputIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::filesystem::path output;
        const char* options;
        const char* inError;
    };
    // This folder carries a video extension, for the "not a plain file" case.
    std::filesystem::create_directory(outputFolder / "folder.mp4");
    const Case cases[] = {
        {outputFolder / "a.mp4", " -an  -aspect 8 -vcodec nosuch -s 64x48 ", "\"nosuch\""},
        {outputFolder / "a.mp4", " -an  -aspect 8 -vcodec libx264 -s 0x0 ", "\"0x0\""},
        {outputFolder / "a.mp4", " -an  -aspect 8 -vn -s 64x48 ", "-vn"},
        {outputFolder / "no such folder" / "a.mp4", " -an  -aspect 8 -s 64x48 ", "does not exist"},
        {outputFolder / "folder.mp4", " -an  -aspect 8 -s 64x48 ", "not a plain file"},
        {outputFolder / "a.mkv", " -an  -aspect 8 -s 64x48 ", "\"mkv\" is not supported"},
        {outputFolder / "noext", " -an  -aspect 8 -s 64x48 ", "is not supported"},
        {outputFolder / (std::string(252, 'n') + ".mp4"), " -an  -aspect 8 -s 64x48 ",
         "is too long: it has 256 bytes, and its folder takes names of at most 255."},
        {outputFolder / "a.3gp", " -an  -aspect 8 -vcodec h263 -s 64x48 ", "128x96, 176x144"},
        {outputFolder / "a.avi", " -an  -aspect 8 -vcodec dvvideo -s 64x48 ", "720x480"},
        {outputFolder / "a.mov", " -an  -aspect 8 -vcodec libvpx -s 64x48 ", "MOV"},
        {outputFolder / "a.avi", " -an  -aspect 8 -vcodec rv20 -s 64x48 ",
         "AVI container cannot hold \"rv20\""},
        {outputFolder / "a.mp4", " -an  -aspect 8 -vcodec h263p -s 64x48 ", "MP4"},
        {outputFolder / "a.avi", " -an  -aspect 8 -vcodec h263p -s 2x2 ", "too small"},
        {outputFolder / "a.avi", " -an  -aspect 8 -vcodec mpeg1video -s 4096x16 ", "too large"},
        // Aspects the video would not carry: pixels 150 wide at 120 high, 1/256 in MPEG-4
        // (the frame as encoded, 160x120 and 320x240).
        {outputFolder / "a.mp4", " -an  -aspect 200:1 -vcodec libx264 -s 161x121 ",
         "200:1 cannot be written at the frame size 160x120: the frame"},
        {outputFolder / "a.mp4", " -an  -aspect 1:192 -vcodec mpeg4 -s 320x240 ",
         "1:192 cannot be written at the frame size 320x240 by \"mpeg4\""},
        // Rates without a fraction of 16-bit terms, which MP4 and MOV took at setup and then
        // failed on at the first write.
        {outputFolder / "a.mp4", " -an  -aspect 8 -s 64x48 -r 0.0000001 ",
         "\"0.0000001\" is not valid"},
        {outputFolder / "a.mov", " -an  -aspect 8 -s 64x48 -r 08/1003040040 ",
         "\"08/1003040040\" is not valid"},
    };
    // A single input serves every case, because all of these refusals come from the output side.
    auto input = OpenInput(Pattern(), "-r 10");
    ASSERT_TRUE(input) << input.error();
    for (const Case& c : cases) {
        auto plan = PrepareOutput(input.value(), c.output.string(), c.options);
        ASSERT_FALSE(plan) << c.options;
        EXPECT_NE(plan.error().find(c.inError), std::string::npos)
            << c.options << " gave: " << plan.error();
    }
    // Refusals create nothing: no output file, and no hidden temporary name.
    EXPECT_FALSE(std::filesystem::exists(outputFolder / "a.mp4"));
    EXPECT_FALSE(std::filesystem::exists(outputFolder / "a.avi"));
    EXPECT_TRUE(testing::HiddenFiles(outputFolder).empty());
}

// Rates that pass their own checks but would turn 5 bitmaps into 5 x 65535 x 1000 frames.
TEST_F(EncoderJob, OutputFramesBeyondTheCapAreRefusedAtSetup) {
    // At 1/65535 fps each bitmap lasts 65535 s. At 1000 fps that is 5 × 65535 × 1000 = 327,675,000
    // output frames, far over the cap.
    auto slow = OpenInput(Pattern(), "-r 1/65535");
    ASSERT_TRUE(slow) << slow.error();
    auto plan = PrepareOutput(slow.value(), (outputFolder / "a.mp4").string(), " -an -r 1000 ");
    ASSERT_FALSE(plan);
    EXPECT_NE(plan.error().find("more than 300000 output frames from 5 input bitmaps"),
              std::string::npos)
        << plan.error();
    // One minute per bitmap at 1000 frames per second is still allowed.
    auto minute = OpenInput(Pattern(), "-r 1/60");
    // 5 × 60 × 1000 is exactly 300,000 frames, so the cap refuses only counts above it.
    ASSERT_TRUE(minute) << minute.error();
    EXPECT_TRUE(PrepareOutput(minute.value(), (outputFolder / "a.mp4").string(), " -an -r 1000 "));
    // A plan that is accepted still writes no file; only a started job writes.
    EXPECT_FALSE(std::filesystem::exists(outputFolder / "a.mp4"));
}

TEST_F(EncoderJob, UnreadableBitmapMidRunKeepsThePreviousPicture) {
    const auto folder = testing::MakeTempFolder("gap");
    testing::WriteBitmaps(folder, 32, 32, 4);
    auto input = OpenInput((folder / "%d.bmp").string(), "-r 10");
    ASSERT_TRUE(input);
    // Bitmap 3 turns into garbage after the opening checks. The job must still finish with 4
    // frames, showing bitmap 2 again.
    std::ofstream(folder / "3.bmp", std::ios::trunc) << "garbage";
    const auto output = outputFolder / "gap.avi";
    auto plan = PrepareOutput(input.value(), output.string(), " -an  -aspect 8 -vcodec mpeg4 ");
    ASSERT_TRUE(plan) << plan.error();
    auto job = EncodeJob::Start(std::move(plan).value());
    const StatusEvent final = RunUntilFinished(*job, nullptr, nullptr);
    EXPECT_EQ(final.code, kStatusFinished) << final.message;
    EXPECT_EQ(Probe(output).at(0)["nb_read_frames"], "4");
}

// When the first bitmap is unreadable there is no earlier picture to repeat, so the run fails
// instead.
TEST_F(EncoderJob, FirstBitmapUnreadableAtRunTimeFailsWithItsTextAndNoFile) {
    const auto folder = testing::MakeTempFolder("spoilt");
    testing::WriteBitmaps(folder, 32, 32, 4);
    auto input = OpenInput((folder / "%d.bmp").string(), "-r 10");
    ASSERT_TRUE(input);
    const auto output = outputFolder / "spoilt.avi";
    auto plan = PrepareOutput(input.value(), output.string(), " -an  -aspect 8 -vcodec mpeg4 ");
    ASSERT_TRUE(plan) << plan.error();
    std::ofstream(folder / "1.bmp", std::ios::trunc) << "garbage";
    auto job = EncodeJob::Start(std::move(plan).value());
    const StatusEvent final = RunUntilFinished(*job, nullptr, nullptr);
    EXPECT_LT(final.code, 0);
    EXPECT_TRUE(final.isError);
    // rfind with position 0 is a starts-with test: the message may go on after this prefix.
    EXPECT_EQ(final.message.rfind("Cannot read the input bitmap \"" + (folder / "1.bmp").string() +
                                      "\": not a readable bitmap",
                                  0),
              0u)
        << final.message;
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_TRUE(testing::HiddenFiles(outputFolder).empty());
}

TEST_F(EncoderJob, OutputFolderGoneAtRunTimeGivesTheLocationText) {
    const auto folder = testing::MakeTempFolder("vanishing");
    auto input = OpenInput(Pattern(), "-r 10");
    auto plan = PrepareOutput(input.value(), (folder / "a.mp4").string(), " -an  -aspect 8 ");
    ASSERT_TRUE(plan) << plan.error();
    // The folder goes between planning and starting. The job must report kOutputLocationText and
    // must not create the folder again.
    std::filesystem::remove_all(folder);
    auto job = EncodeJob::Start(std::move(plan).value());
    const StatusEvent final = RunUntilFinished(*job, nullptr, nullptr);
    EXPECT_LT(final.code, 0);
    EXPECT_TRUE(final.isError);
    EXPECT_EQ(final.message, kOutputLocationText);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(EncoderJob, FullDiskGivesItsTextAndLeavesNoHalfFileNorHarmsAnOldOne) {
    const auto output = outputFolder / "full.avi";
    // An older file already holds the name. It must still be whole after the failure, so the job
    // must write elsewhere until it succeeds.
    std::ofstream(output) << "an older file";
    auto input = OpenInput(Pattern(), "-r 10");
    auto plan = PrepareOutput(input.value(), output.string(), " -an  -aspect 8 -vcodec rawvideo ");
    ASSERT_TRUE(plan) << plan.error();
    plan.value().outputByteLimit = 20000;  // less than two raw frames
    auto job = EncodeJob::Start(std::move(plan).value());
    std::vector<EncoderEvent> events;
    const StatusEvent final = RunUntilFinished(
        *job, [&](const EncoderEvent& event) { events.push_back(event); }, nullptr);
    EXPECT_LT(final.code, 0);
    EXPECT_TRUE(final.isError);
    EXPECT_EQ(final.message, kNoSpaceText);
    // Exactly one status event, so the failure is not reported twice.
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const auto& e) { return std::holds_alternative<StatusEvent>(e); }),
              1);
    std::ifstream old(output);
    std::string text;
    std::getline(old, text);
    EXPECT_EQ(text, "an older file");
    EXPECT_TRUE(testing::HiddenFiles(outputFolder).empty());
}

// Stops the run from inside the event pump part way through. The helper then checks that at most
// the frame in hand is reported after the stop.
TEST_F(EncoderJob, StopEndsTheRunAtTheFrameInHandAndLeavesNoFile) {
    const auto folder = testing::MakeTempFolder("long");
    testing::WriteBitmaps(folder, 320, 240, 3);
    // Three pictures at 1 fps shown at 1000 fps: 3000 frames.
    auto input = OpenInput((folder / "%d.bmp").string(), "-r 1");
    ASSERT_TRUE(input);
    const auto output = outputFolder / "stopped.mp4";
    auto plan = PrepareOutput(input.value(), output.string(),
                              " -an  -aspect 8 -vb 2000k -vcodec libx264 -s 320x240 -r 1000 ");
    ASSERT_TRUE(plan) << plan.error();
    // Kept before the plan is moved, so the test can see the temporary file while the job runs.
    const auto unfinished = plan.value().unfinishedPath;
    auto job = EncodeJob::Start(std::move(plan).value());
    std::int64_t total = 0;
    std::int64_t lastDone = 0;
    std::vector<std::int64_t> reportedAfterStop;
    bool unfinishedWhileRunning = false;
    const StatusEvent final = RunUntilFinished(
        *job,
        [&](const EncoderEvent& event) {
            const auto* progress = std::get_if<ProgressEvent>(&event);
            if (progress == nullptr) {
                return;
            }
            lastDone = progress->done;
            // A non-zero total marks that the stop was already asked for. Every later progress
            // value is then collected for the helper.
            if (total != 0) {
                reportedAfterStop.push_back(progress->done);
            } else if (progress->done >= 50) {
                total = progress->total;
                // The temporary file must exist at this point, so its absence at the end shows the
                // stop removed it.
                unfinishedWhileRunning = std::filesystem::exists(unfinished);
                job->RequestStop();  // as the Stop button does from inside the pump
            }
        },
        nullptr);
    // 3 bitmaps at 1 fps is 3 s, and 3 s at 1000 fps is 3000 frames.
    ASSERT_EQ(total, 3000);
    EXPECT_EQ(final.code, kStatusStopped);
    EXPECT_FALSE(final.isError);
    EXPECT_TRUE(final.written.empty());
    testing::ExpectAtMostTheFrameInHandAfterTheStop(reportedAfterStop);
    EXPECT_LT(lastDone, total);
    EXPECT_TRUE(unfinishedWhileRunning);
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_TRUE(testing::HiddenFiles(outputFolder).empty());
}

// Reads the whole file as bytes, for exact comparison of two videos.
std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A growing input: only bitmap 1 needs to be there at the start, and the encoding waits for
// each next bitmap, which appears whole (renamed into place) as the program's writer puts it.
TEST_F(EncoderJob, AGrowingInputIsFollowedAsItsBitmapsAppear) {
    const auto options = " -an  -aspect 8 -vcodec mpeg4 ";
    const auto reference = outputFolder / "complete.avi";
    // The reference video, encoded with every bitmap present from the start, that the followed
    // encoding must match byte for byte.
    ASSERT_EQ(EncodeAll(Pattern(), "-r 10 -frames 5", reference, options).final.code,
              kStatusFinished);

    const auto folder = testing::MakeTempFolder("growing");
    // Each bitmap is copied under ".part" and then renamed, so it appears complete in one step.
    // This ".part" is in the input folder and does not affect HiddenFiles on the output folder.
    const auto put = [&](int first, int last) {
        for (int n = first; n <= last; ++n) {
            const std::string name = std::to_string(n) + ".bmp";
            std::filesystem::copy_file(inputFolder / name, folder / ".part");
            std::filesystem::rename(folder / ".part", folder / name);
        }
    };
    const std::string pattern = (folder / "%d.bmp").string();
    // The job of 5 bitmaps of which only those written so far are there.
    const auto start = [&](const std::filesystem::path& output) -> std::shared_ptr<EncodeJob> {
        // The third argument marks the input as growing, and a growing input must be given its
        // count with -frames.
        auto input = OpenInput(pattern, "-r 10 -frames 5", true);
        // A refused input is carried on as a failed plan, so the single EXPECT shows either
        // refusal text.
        auto plan = input ? PrepareOutput(input.value(), output.string(), options)
                          : Result<EncodePlan>::Fail(input.error());
        EXPECT_TRUE(plan) << plan.error();
        return plan ? EncodeJob::Start(std::move(plan).value()) : nullptr;
    };
    put(1, 2);
    EXPECT_FALSE(OpenInput(pattern, "-r 10", true)) << "a growing input needs its count";
    const auto output = outputFolder / "followed.avi";
    auto job = start(output);
    ASSERT_TRUE(job);
    std::int64_t doneBeforeTheRest = 0;
    const StatusEvent final = RunUntilFinished(
        *job,
        [&](const EncoderEvent& event) {
            const auto* progress = std::get_if<ProgressEvent>(&event);
            // Bitmap 3 is not there yet: the encoding cannot pass frame 2 until it is.
            if (progress != nullptr && doneBeforeTheRest == 0 && progress->done >= 2) {
                doneBeforeTheRest = progress->done;
                put(3, 5);
                // Called after bitmaps 3 to 5 are in place.
                job->InputComplete();
            }
        },
        nullptr);
    EXPECT_EQ(doneBeforeTheRest, 2);
    EXPECT_EQ(final.code, kStatusFinished) << final.message;
    // Following the growing input must give a video identical to the reference.
    EXPECT_EQ(FileBytes(output), FileBytes(reference));

    // A stop while the encoding waits for a bitmap ends it without a video.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    put(1, 1);
    const auto stoppedOutput = outputFolder / "stopped.avi";
    auto stoppedJob = start(stoppedOutput);
    ASSERT_TRUE(stoppedJob);
    const StatusEvent stopped = RunUntilFinished(
        *stoppedJob,
        [&](const EncoderEvent& event) {
            if (std::holds_alternative<ProgressEvent>(event)) {
                // The first progress event means frame 1 is encoded and the job now waits for
                // bitmap 2, so the stop lands during that wait.
                stoppedJob->RequestStop();  // frame 1 is in; bitmap 2 never comes
            }
        },
        nullptr);
    EXPECT_EQ(stopped.code, kStatusStopped);
    EXPECT_FALSE(std::filesystem::exists(stoppedOutput));
    EXPECT_TRUE(testing::HiddenFiles(outputFolder).empty());
}

// The name the run was given may be taken by the time the video is complete (a person's file,
// another run's video): that file stays, and the video takes the next free name.
TEST_F(EncoderJob, ANameTakenByTheEndIsLeftAndTheNextFreeOneWritten) {
    auto input = OpenInput(Pattern(), "-r 10");
    ASSERT_TRUE(input);
    const auto output = outputFolder / "taken.mp4";
    auto plan = PrepareOutput(input.value(), output.string(), " -an  -aspect 8 -vcodec mpeg4 ");
    ASSERT_TRUE(plan) << plan.error();
    // The name is taken after planning and before the run. The finished video must go to
    // "taken_(new).mp4" and leave this file alone.
    std::ofstream(output) << "taken meanwhile";
    auto job = EncodeJob::Start(std::move(plan).value());
    const StatusEvent final = RunUntilFinished(*job, nullptr, nullptr);
    EXPECT_EQ(final.code, kStatusFinished) << final.message;
    EXPECT_EQ(final.written, outputFolder / "taken_(new).mp4");
    std::ifstream taken(output);
    std::string text;
    std::getline(taken, text);
    EXPECT_EQ(text, "taken meanwhile");
    EXPECT_EQ(Probe(final.written).at(0)["nb_read_frames"], "5");
    EXPECT_TRUE(testing::HiddenFiles(outputFolder).empty());
}

// A complete video that can take none of its names (all 10,001 taken by the end) is kept whole
// under a visible name beside them, which the text gives; nothing hidden stays.
TEST_F(EncoderJob, AVideoThatCanTakeNoneOfItsNamesIsKeptAndTold) {
    auto input = OpenInput(Pattern(), "-r 10");
    ASSERT_TRUE(input);
    const auto output = outputFolder / "c.mp4";
    auto plan = PrepareOutput(input.value(), output.string(), " -an  -aspect 8 -vcodec mpeg4 ");
    ASSERT_TRUE(plan) << plan.error();
    // Fills every name the job could choose, so it can finish under none of them.
    for (int index = 0; index < kOutputNameChoices; ++index) {
        std::ofstream(outputFolder / OutputNameChoice("c.mp4", index)) << "taken";
    }
    auto job = EncodeJob::Start(std::move(plan).value());
    const StatusEvent final = RunUntilFinished(*job, nullptr, nullptr);
    EXPECT_EQ(final.code, kStatusFailed);
    EXPECT_TRUE(final.isError);
    const std::string kept = final.written.filename().string();
    EXPECT_EQ(final.written.parent_path(), outputFolder);
    // 14 characters, minus "c." and ".mp4", leaves 8 characters for the kept name's middle part.
    EXPECT_TRUE(kept.starts_with("c.") && kept.ends_with(".mp4") && kept.size() == 14) << kept;
    EXPECT_EQ(final.message, "The video file could not be saved as \"" + output.string() +
                                 "\": that name and every numbered name after it are taken. The "
                                 "whole video was kept as \"" +
                                 final.written.string() + "\".");
    EXPECT_EQ(Probe(final.written).at(0)["nb_read_frames"], "5");
    EXPECT_TRUE(testing::HiddenFiles(outputFolder).empty());
}

// A name that begins with its type's dot is of that type: ".mp4" is an MP4 file.
TEST_F(EncoderJob, ANameOfItsTypeAloneIsOfThatType) {
    // ".mp4" must be read as an MP4 name, not as a hidden file without an extension.
    auto input = OpenInput(Pattern(), "-r 10");
    ASSERT_TRUE(input);
    auto plan = PrepareOutput(input.value(), (outputFolder / ".mp4").string(), " -an  -aspect 8 ");
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->containerName, "mp4");
}

// A job dropped while it runs stops: its 5000 frames would complete the video, which is never
// written, and the file it was writing goes.
TEST_F(EncoderJob, DroppingARunningJobStopsIt) {
    // 5 bitmaps at 1 fps is 5 s, and 5 s at 1000 fps is 5000 frames, enough for the job to still
    // be running when it is dropped.
    auto input = OpenInput(Pattern(), "-r 1");
    const auto output = outputFolder / "dropped.mp4";
    auto plan = PrepareOutput(input.value(), output.string(),
                              " -an  -aspect 8 -vcodec libx264 -s 320x240 -r 1000 ");
    ASSERT_TRUE(plan) << plan.error();
    const auto unfinished = plan.value().unfinishedPath;
    auto job = EncodeJob::Start(std::move(plan).value());
    // The first event proves the worker has begun, so the drop happens during a running job.
    ASSERT_TRUE(job->WaitForEvents(1min));  // a hang, not a speed measure
    const auto first = job->TakeEvents();
    ASSERT_TRUE(std::holds_alternative<ProgressEvent>(first.front()));
    EXPECT_TRUE(std::filesystem::exists(unfinished));
    job.reset();  // waits for the worker
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_TRUE(testing::HiddenFiles(outputFolder).empty());
}

// The capabilities x264 reports when the ffmpeg program opens it with these x264 options.
std::string X264Capabilities(const std::string& x264Params) {
    // FFREPORT makes the ffmpeg program write its log to this file at level 32. The capability
    // line is then read from that file.
    const auto report = testing::MakeTempFolder("x264 report") / "ffmpeg.log";
    setenv("FFREPORT", ("file='" + report.string() + "':level=32").c_str(), 1);
    // Encodes one 32 x 32 test frame into the null muxer, only so that x264 opens and reports its
    // capabilities.
    testing::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                         "testsrc=size=32x32", "-frames:v", "1", "-c:v", "libx264", "-x264-params",
                         x264Params, "-f", "null", "-"});
    unsetenv("FFREPORT");
    std::ifstream log(report);
    const std::string marker = "using cpu capabilities: ";
    for (std::string line; std::getline(log, line);) {
        if (const auto at = line.find(marker); at != std::string::npos) {
            return line.substr(at + marker.size());
        }
    }
    // This is returned when no line carries the marker, so any comparison with it fails visibly.
    return "<none reported>";
}

// x264 is handed every feature of the processor but AVX-512, in the names it reads.
TEST(X264Features, AreEveryFeatureButAvx512) {
    // A processor without AVX-512 gives an empty list: nothing is passed to x264, which finds its
    // features itself.
    constexpr int kAvx2Machine =
        AV_CPU_FLAG_MMX | AV_CPU_FLAG_MMXEXT | AV_CPU_FLAG_SSE | AV_CPU_FLAG_SSE2 |
        AV_CPU_FLAG_SSE3 | AV_CPU_FLAG_SSSE3 | AV_CPU_FLAG_SSE4 | AV_CPU_FLAG_SSE42 |
        AV_CPU_FLAG_AVX | AV_CPU_FLAG_FMA3 | AV_CPU_FLAG_BMI1 | AV_CPU_FLAG_BMI2 | AV_CPU_FLAG_AVX2;
    EXPECT_EQ(detail::X264FeaturesWithoutAvx512(kAvx2Machine), "");
    EXPECT_EQ(detail::X264FeaturesWithoutAvx512(kAvx2Machine | AV_CPU_FLAG_AVX512),
              "MMX2,SSE,SSE2,SSE3,SSSE3,SSE4.1,SSE4.2,AVX,FMA3,BMI1,BMI2,AVX2");
    // Flags outside the usual set still map to the names x264 reads, and AVX-512 stays out.
    EXPECT_EQ(detail::X264FeaturesWithoutAvx512(AV_CPU_FLAG_AVX512 | AV_CPU_FLAG_SSE2 |
                                                AV_CPU_FLAG_SSE2SLOW | AV_CPU_FLAG_XOP |
                                                AV_CPU_FLAG_FMA4 | AV_CPU_FLAG_ATOM),
              "SSE2,SSE2Slow,XOP,FMA4,SlowAtom");

    // On this machine, x264 takes the list and keeps everything it finds itself but AVX-512.
    const std::string features = detail::X264FeaturesWithoutAvx512(av_get_cpu_flags());
    // Without AVX-512 the list is empty and there is nothing to compare, so the test skips.
    if (features.empty()) {
        GTEST_SKIP() << "no AVX-512 here: x264 finds its own features";
    }
    // x264's own detection, with " AVX512" removed, must equal what it reports when it is handed
    // the list.
    std::string expected = X264Capabilities("asm=auto");
    const auto avx512 = expected.find(" AVX512");
    ASSERT_NE(avx512, std::string::npos) << expected;
    expected.erase(avx512, std::string(" AVX512").size());
    EXPECT_EQ(X264Capabilities("asm=" + features), expected);
}

// The same frames and settings give the same H.264 video, whatever the encodings before it in
// the process left in memory: 33 x 47 again and again, with other sizes in between.
TEST_F(EncoderJob, TheSameSettingsGiveTheSameH264VideoEveryTime) {
    // Reads a file whole in binary mode, like FileBytes.
    const auto bytesOf = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto frames = testing::MakeTempFolder("moving");
    testing::WriteBitmaps(frames, 160, 120, 60);
    // Encodes the 60 bitmaps to H.264 at the given size and 25 fps, and returns the output path
    // for reading or removal.
    const auto encode = [this, &frames](const std::string& name, const char* size) {
        const auto output = outputFolder / name;
        const auto outcome = EncodeAll(
            frames.string() + "/%d.bmp", "-r 10", output,
            std::string(" -an  -aspect 8 -vb 1200k -vcodec libx264 -s ") + size + " -r 25 ");
        EXPECT_EQ(outcome.final.code, kStatusFinished) << outcome.final.message;
        return output;
    };
    const std::string first = bytesOf(encode("first.mp4", "33x47"));
    ASSERT_FALSE(first.empty());
    const char* const between[] = {"64x48", "17x9", "320x240", "48x64", "96x72", "128x96"};
    // 12 rounds go through the 6 sizes in between twice. Each round re-encodes 33 x 47 and needs
    // the same bytes as the first encoding.
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        encode("between.mp4", between[round % std::size(between)]);
        // Each file is removed after use, so later encodings write fresh files and do not append
        // to old ones.
        std::filesystem::remove(outputFolder / "between.mp4");
        const auto again = encode("again.mp4", "33x47");
        EXPECT_TRUE(bytesOf(again) == first);
        std::filesystem::remove(again);
    }
}

}  // namespace
}  // namespace encoder
