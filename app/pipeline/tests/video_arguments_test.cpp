// The encoder's option string, the aspect text, the frame pattern and the progress counters.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <tuple>

#include "pipeline/EncoderRun.hpp"
#include "pipeline/GIF_Mods.hpp"
#include "pipeline/RunTimeError.hpp"
#include "pipeline/VideoArguments.hpp"
#include "pipeline_testing.hpp"

namespace {

using namespace pipeline;

// Fills the fields in the order the aggregate declares them. The GIF size defaults to 320 x 200,
// and the frame rate is always "25 fps", so a case needing another rate sets frameRateText
// afterwards.
VideoOptionValues Values(int width, int height, const char* bitrate, const char* codec,
                         const char* fileType = "mp4", const char* aspect = "4:3",
                         int gifWidth = 320, int gifHeight = 200) {
    return {width, height, bitrate, codec, fileType, aspect, gifWidth, gifHeight, "25 fps"};
}

// Each expected string is compared whole, so the two blanks after "-an" and the blanks at both
// ends belong to the result. The cases trace how each value comes out. A bitrate of "0" leaves
// "-vb" out. "Smart Fit" at 0 x 0 takes the GIF's 320 x 200, giving 320 / 200 = 1.6, and 64 x 64
// gives 1. DV gets a target only at 720 x 480 (ntsc) or 720 x 576 (pal), and no codec at other
// sizes. "h.264" in lower case gets no "-vcodec".
TEST(BuildVideoArguments, OptionStrings) {
    struct Case {
        VideoOptionValues values;
        const char* expected;
    };
    const Case cases[] = {
        {Values(640, 480, "1200", "H.264"),
         " -an  -aspect 4:3 -vb 1200k -vcodec libx264 -s 640x480 "},
        // Either size 0: the GIF's own size, for the aspect too.
        {Values(0, 0, "300", "MPEG-1", "avi", "Smart Fit"),
         " -an  -aspect 1.6 -vb 300k -vcodec mpeg1video -s 320x200 "},
        {Values(640, 0, "300", "MPEG-2", "avi", "Original"),
         " -an  -aspect 8 -vb 300k -vcodec mpeg2video -s 320x200 "},
        {Values(0, 0, "300", "VP8", "avi", " Smart Fit ", 64, 64),
         " -an  -aspect 1 -vb 300k -vcodec libvpx -s 64x64 "},
        // A typed ratio goes in without the blanks around it; without one no aspect is given.
        {Values(64, 48, "0", "H.263", "3gp", " 5:4 "), " -an  -aspect 5:4 -vcodec h263 -s 64x48 "},
        {Values(64, 48, "0", "H.263", "3gp", "2.35:1"),
         " -an  -aspect 2.35:1 -vcodec h263 -s 64x48 "},
        {Values(64, 48, "0", "H.263", "3gp", " 16 / 9 "),
         " -an  -aspect 16/9 -vcodec h263 -s 64x48 "},
        {Values(64, 48, "0", "H.263", "3gp", " "), " -an  -vcodec h263 -s 64x48 "},
        // The bitrate is read at full width.
        {Values(64, 48, "40000", "  No Video  "), " -an  -aspect 4:3 -vb 40000k -vn -s 64x48 "},
        {Values(64, 48, "2147483647", "Xvid MPEG4"),
         " -an  -aspect 4:3 -vb 2147483647k -vcodec mpeg4 -vtag xvid -s 64x48 "},
        {Values(64, 48, " 12.5 ", "h.264"), " -an  -aspect 4:3 -vb 12k -s 64x48 "},
        {Values(720, 480, "0", "DV - Digital Video Format", "avi"),
         " -an  -aspect 4:3 -target ntsc-dv -vcodec dvvideo -s 720x480 "},
        {Values(720, 576, "0", "DV - Digital Video Format", "avi"),
         " -an  -aspect 4:3 -target pal-dv -vcodec dvvideo -s 720x576 "},
        {Values(640, 480, "0", "DV - Digital Video Format", "avi"),
         " -an  -aspect 4:3 -s 640x480 "},
        {Values(64, 48, "0", "Uncompressed", "avi"),
         " -an  -aspect 4:3 -vcodec rawvideo -s 64x48 "},
        {Values(64, 48, "0", "Uncompressed", "gif"), " -an  -aspect 4:3 -pix_fmt rgb24 -s 64x48 "},
        {Values(64, 48, "0", "Uncompressed", "mov"), " -an  -aspect 4:3 -s 64x48 "},
        {Values(64, 48, "0", "Sorenson Video 1"), " -an  -aspect 4:3 -vcodec svq1 -s 64x48 "},
        {Values(64, 48, "0", "Windows Media Video V7"), " -an  -aspect 4:3 -vcodec wmv1 -s 64x48 "},
    };
    // Streaming the codec name marks which row failed, since the rows have no index of their own.
    for (const Case& c : cases) {
        EXPECT_EQ(BuildVideoArguments(c.values).options, QLatin1String(c.expected))
            << c.values.codecName.toStdString();
    }
    // The format word is the file type in capitals, so "avi" gives "AVI".
    EXPECT_EQ(BuildVideoArguments(Values(1, 1, "0", "H.264", "avi")).formatWord,
              QStringLiteral("AVI"));
}

// A value outside its form is named and nothing is built from it, whatever follows it.
TEST(BuildVideoArguments, RefusesAValueOutsideItsForm) {
    // Pairs each refused value with the text its error must contain. The bitrate row names
    // "bitrate" as well, because an empty value on its own quotes as just two quote marks.
    const struct {
        VideoOptionValues values;
        const char* named;
    } cases[] = {
        {Values(640, 480, "1200", "H.264", "mp4", "4:3 -r 1"), "\"4:3 -r 1\""},
        {Values(640, 480, "1200", "H.264", "mp4", "4:3 -pix_fmt gray -r 1"),
         "\"4:3 -pix_fmt gray -r 1\""},
        {Values(640, 480, "1200", "H.264", "mp4", "4:3 -i /etc/passwd -y"),
         "\"4:3 -i /etc/passwd -y\""},
        {Values(640, 480, "", "Xvid MPEG4"), "bitrate \"\""},
        {Values(640, 480, "abc", "DivX MPEG4"), "\"abc\""},
        {Values(640, 480, "-5", "H.264"), "\"-5\""},
        {Values(-5, 480, "1200", "H.264"), "\"-5 x 480\""},
        {Values(0, 0, "1200", "H.264", "mp4", "Smart Fit", 0, 0), "\"0 x 0\""},
        {Values(640, 480, "1200", "H.264", "mp4 -f null"), "\"mp4 -f null\""},
    };
    // Only a RunTimeError is caught. A build that returns records a failure, and any other
    // exception escapes and fails the test.
    for (const auto& c : cases) {
        try {
            BuildVideoArguments(c.values);
            ADD_FAILURE() << "built for " << c.named;
        } catch (const RunTimeError& error) {
            EXPECT_TRUE(error.description().contains(QLatin1String(c.named)))
                << error.description().toStdString();
        }
    }
}

// The rate is trimmed, the "fps" word and the blanks inside a fraction are dropped, and "-r " goes
// in front. Empty text, or text followed by more options, throws instead.
TEST(FrameRateInputOptions, TheRateWithoutFps) {
    EXPECT_EQ(FrameRateInputOptions("25 fps"), "-r 25");
    EXPECT_EQ(FrameRateInputOptions(" 23.976 fps "), "-r 23.976");
    EXPECT_EQ(FrameRateInputOptions("30000 / 1001 fps"), "-r 30000/1001");
    EXPECT_THROW(FrameRateInputOptions("25 fps -r 1"), RunTimeError);
    EXPECT_THROW(FrameRateInputOptions(""), RunTimeError);
}

// The problem comes from the first value out of its form, here the aspect. After the aspect is
// repaired, a bad frame rate alone still gives a problem.
TEST(VideoOptionsProblem, TheFirstValueOutsideItsFormTheRateIncluded) {
    VideoOptionValues values = Values(640, 480, "1200", "H.264", "mp4", "4:3 -r 1");
    values.frameRateText = QStringLiteral("25 fps");
    EXPECT_EQ(VideoOptionsProblem(values),
              "The aspect ratio \"4:3 -r 1\" is not a ratio from 1:255 to 255:1 such as 4:3, "
              "16/9 or 1.78.");
    values.aspectText = QStringLiteral("16:9");
    EXPECT_EQ(VideoOptionsProblem(values), std::nullopt);
    values.frameRateText = QStringLiteral("25 -r 1");
    EXPECT_NE(VideoOptionsProblem(values), std::nullopt);
}

// DV writes 720 x 480 at 29.97 fps and 720 x 576 at 25 fps: any other size or rate is named,
// the size being the one encoded (the GIF's when the panel keeps it).
TEST(VideoOptionsProblem, DvTakesOnlyTheSizesAndRatesItWrites) {
    // The blanks around the codec name still select DV, and the refusal messages below name it
    // without them. Both "29.97 fps" and "30000/1001" are taken as the 480-line rate.
    VideoOptionValues values = Values(720, 480, "0", " DV - Digital Video Format ", "avi");
    for (const auto& [width, height, rate] :
         {std::tuple{720, 480, "29.97 fps"}, {720, 480, "30000/1001"}, {720, 576, "25 fps"}}) {
        values.width = width;
        values.height = height;
        values.frameRateText = QLatin1String(rate);
        EXPECT_EQ(VideoOptionsProblem(values), std::nullopt) << height << " " << rate;
    }
    // Every refusal ends with this same list of the sizes and rates DV writes.
    const QString written = ": it writes 720 x 480 at 29.97 fps and 720 x 576 at 25 fps.";
    const struct {
        int width;
        int height;
        const char* rate;
        const char* named;
    } refused[] = {{720, 480, "25 fps", "720 x 480 at 25 fps"},
                   {720, 576, "29.97 fps", "720 x 576 at 29.97 fps"},
                   {720, 576, "30 fps", "720 x 576 at 30 fps"},
                   {640, 480, "29.97 fps", "640 x 480 at 29.97 fps"},
                   {0, 0, "25 fps", "320 x 200 at 25 fps"}};
    // The last row has a size of 0 x 0, so the size checked is the GIF's, 320 x 200 from Values,
    // and the message names that size.
    for (const auto& c : refused) {
        values.width = c.width;
        values.height = c.height;
        values.frameRateText = QLatin1String(c.rate);
        EXPECT_EQ(VideoOptionsProblem(values),
                  "The codec \"DV - Digital Video Format\" cannot write " + QLatin1String(c.named) +
                      written);
    }
    // The values still hold 0 x 0 at "25 fps" from the last refused row. Only the codec changes,
    // and that alone clears the problem.
    values.codecName = QStringLiteral("H.264");  // any rate at any size
    EXPECT_EQ(VideoOptionsProblem(values), std::nullopt);
}

// Width over height, rounded to two decimals with trailing zeros dropped. 640 / 480 = 1.333 gives
// "1.33", and 720 / 480 gives "1.5". INT32_MAX over 1 stays a whole number with no exponent.
TEST(AspectRatioText, RoundedToTwoDecimals) {
    EXPECT_EQ(AspectRatioText(640, 480), QStringLiteral("1.33"));
    EXPECT_EQ(AspectRatioText(1920, 1080), QStringLiteral("1.78"));
    EXPECT_EQ(AspectRatioText(800, 800), QStringLiteral("1"));
    EXPECT_EQ(AspectRatioText(720, 480), QStringLiteral("1.5"));
    EXPECT_EQ(AspectRatioText(640, 0), QStringLiteral("1.1"));
    EXPECT_EQ(AspectRatioText(INT32_MAX, 1), QStringLiteral("2147483647"));
}

// The pattern is the folder followed directly by "%d.bmp", with no separator added, so the second
// folder's frames sit beside "/tmp" with names starting "50%run". The expected strings fix how
// each '%' already in the folder comes out.
TEST(FrameInputPattern, TheFolderIsTakenLiterally) {
    EXPECT_EQ(FrameInputPattern("/home/a 100% %d/Temp/"),
              QStringLiteral("/home/a 100% %d/Temp/%d.bmp"));
    EXPECT_EQ(FrameInputPattern("/tmp/50%run"), QStringLiteral("/tmp/50%%run%d.bmp"));
}

// The low half comes first and the high half is shifted up 32 bits, so all ones in both halves is
// -1. Int64ToDouble divides by one million. A high half of 1 is 4294967296, which gives
// 4294.967296, and 0xFFF0BDC0 under an all-ones high half is -1000000, which gives -1.0.
TEST(Int64, HalvesOfTheProgressCounters) {
    EXPECT_EQ(MakeInt64(1, 0), 1);
    EXPECT_EQ(MakeInt64(0, 1), int64_t{1} << 32);
    EXPECT_EQ(MakeInt64(0xFFFFFFFFu, 0xFFFFFFFFu), -1);
    EXPECT_DOUBLE_EQ(Int64ToDouble(1000000, 0), 1.0);
    EXPECT_DOUBLE_EQ(Int64ToDouble(0, 1), 4294.967296);
    EXPECT_DOUBLE_EQ(Int64ToDouble(0xFFF0BDC0u, 0xFFFFFFFFu), -1.0);
}

// Combo 0 holds the codec, 2 the frame rate, 3 the file type and 9 the aspect, which is typed as
// edit text. OutputFormatWord reads a word that the build sets, so it must be called after
// BuildVideoArguments.
TEST(BuildVideoArguments, ReadsTheWindowsControlsAndSetsTheWord) {
    pipeline_testing::OutputPanel panel;
    const OutputControls c = panel.controls();
    c.UpDown_OutputVideoWidth->setValue(640);
    c.UpDown_OutputVideoHeight->setValue(480);
    c.UpDown_OutputVideoBitrate->setValue(900);
    panel.combo(0)->addItem(QStringLiteral("H.264"));
    panel.combo(0)->setCurrentIndex(0);
    panel.combo(3)->addItem(QStringLiteral("mov"));
    panel.combo(3)->setCurrentIndex(0);
    panel.combo(9)->setEditText(QStringLiteral("16:9"));
    panel.combo(2)->addItem(QStringLiteral("30 fps"));
    panel.combo(2)->setCurrentIndex(0);
    EXPECT_EQ(ReadVideoOptions(c).frameRateText, QStringLiteral("30 fps"));
    EXPECT_EQ(BuildVideoArguments(c),
              QStringLiteral(" -an  -aspect 16:9 -vb 900k -vcodec libx264 -s 640x480 "));
    EXPECT_EQ(OutputFormatWord(), QStringLiteral("MOV"));

    // With the aspect combo set to null, the build throws a RunTimeError rather than reading
    // through the null control.
    OutputControls missing = c;
    missing.Combo_OutputFile[9] = nullptr;
    EXPECT_THROW(BuildVideoArguments(missing), RunTimeError);
}

}  // namespace
