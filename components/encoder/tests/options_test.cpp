/*
 * Tests the option parsers that check the encoder's option strings. ParseOutputOptions reads
 * output flags and ParseInputOptions reads input flags into typed fields, and each returns an
 * error string instead of fields when it meets an input it does not accept. An unknown flag or
 * token is reported as not supported, a value out of range as not valid, and a flag with no value
 * as needing one. Each message quotes the offending token. Decimal and fractional ratios are
 * reduced to whole-number fractions before they are stored.
 */
#include <gtest/gtest.h>

#include "encoder/options.hpp"

namespace encoder {
namespace {

// Strings as the program builds them: " -an ", " -aspect " A, optional " -vb Nk", the codec
// piece and " -s WxH ".
TEST(EncoderOutputOptions, AcceptsTheProgramsStrings) {
    // Runs of spaces between tokens are skipped, and the "k" suffix multiplies by 1000, so 1200k
    // gives 1,200,000.
    auto parsed = ParseOutputOptions(" -an  -aspect 4:3 -vb 1200k -vcodec libx264 -s 640x480 ");
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_TRUE(parsed->audioDisabled);
    EXPECT_FALSE(parsed->videoDisabled);
    EXPECT_EQ(parsed->aspect, (AspectSetting{false, {4, 3}}));
    EXPECT_EQ(parsed->videoBitrate, 1'200'000);
    EXPECT_EQ(parsed->codecName, "libx264");
    EXPECT_EQ(parsed->size, (FrameSize{640, 480}));

    // "-aspect 8" leaves the aspect at its default value rather than 8:1. Leaving out -vb leaves
    // the bitrate unset, and leaving out -vcodec leaves the codec name empty.
    parsed = ParseOutputOptions(" -an  -aspect 8 -s 320x240 ");
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->aspect, AspectSetting{});
    EXPECT_FALSE(parsed->videoBitrate.has_value());
    EXPECT_TRUE(parsed->codecName.empty());

    parsed = ParseOutputOptions(" -an  -aspect 1.78 -vb 200k -vcodec mpeg4 -vtag DivX -s 1x1 ");
    ASSERT_TRUE(parsed) << parsed.error();
    // 1.78 is read as 178/100 and reduced to 89/50.
    EXPECT_EQ(parsed->aspect, (AspectSetting{false, {89, 50}}));
    EXPECT_EQ(parsed->codecTag, "DivX");

    parsed = ParseOutputOptions(
        " -an  -aspect 16:9 -vb 32767k -target pal-dv -vcodec dvvideo -s 720x576 ");
    ASSERT_TRUE(parsed) << parsed.error();
    // "-target pal-dv" maps to DvTarget::Pal, and 32767k is still accepted.
    EXPECT_EQ(parsed->target, DvTarget::Pal);
    EXPECT_EQ(parsed->videoBitrate, 32'767'000);

    // 16384 on each side is accepted, while the refusal cases show that 16385 is not.
    parsed = ParseOutputOptions(" -an  -aspect 1.1 -vb 200k -pix_fmt rgb24 -s 16384x16384 ");
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->pixelFormat, "rgb24");
    EXPECT_EQ(parsed->aspect, (AspectSetting{false, {11, 10}}));

    // A string with no outer spaces also parses, and 2.35:1 is read as 235/100 and reduced to
    // 47/20.
    parsed = ParseOutputOptions("-aspect 2.35:1");
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->aspect, (AspectSetting{false, {47, 20}}));

    parsed = ParseOutputOptions(" -an  -aspect 1 -vn -s 10x10 ");
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_TRUE(parsed->videoDisabled);

    parsed = ParseOutputOptions(
        " -an  -aspect 8 -vb 200k -target ntsc-dv -vcodec dvvideo -s 720x480 -r 12.5 ");
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->target, DvTarget::Ntsc);
    // An output "-r 12.5" becomes 25/2.
    EXPECT_EQ(parsed->frameRate, (Rational{25, 2}));

    // A ratio as a:b or a/b, whole or decimal terms, is one value: the program sends any of
    // them.
    parsed = ParseOutputOptions(" -aspect 16/9 -r 30000/1001 ");
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->aspect, (AspectSetting{false, {16, 9}}));
    EXPECT_EQ(parsed->frameRate, (Rational{30000, 1001}));
    parsed = ParseOutputOptions(" -aspect 1.85/1 -r 30000:1001 ");
    ASSERT_TRUE(parsed) << parsed.error();
    // 1.85/1 reduces to 37/20, and ":" and "/" give the same frame rate.
    EXPECT_EQ(parsed->aspect, (AspectSetting{false, {37, 20}}));
    EXPECT_EQ(parsed->frameRate, (Rational{30000, 1001}));
}

TEST(EncoderOutputOptions, AcceptsEveryCodecOfTheTable) {
    for (const char* name :
         {"mpeg1video", "mpeg2video", "mpeg4", "flv", "libx264", "mjpeg", "svq1", "h263p", "h263",
          "libvpx", "huffyuv", "msmpeg4v2", "rv20", "wmv1", "wmv2", "dvvideo", "rawvideo"}) {
        auto parsed =
            ParseOutputOptions(std::string(" -an  -aspect 8 -vcodec ") + name + " -s 2x2 ");
        ASSERT_TRUE(parsed) << name << ": " << parsed.error();
        EXPECT_EQ(parsed->codecName, name);
    }
}

TEST(EncoderOutputOptions, RefusesAnythingElseNamingTheCulprit) {
    struct Case {
        const char* text;
        const char* inError;
    };
    // Each case pairs a string with a piece of text its error must contain. Shell text and URLs
    // are refused as unsupported tokens, and in "16 : 9" the spaces split the value so that ":" is
    // reported as a token.
    const Case cases[] = {
        {"-acodec mp3", "\"-acodec\" is not supported"},
        {"-i /etc/passwd", "\"-i\" is not supported"},
        {"-f image2", "\"-f\" is not supported"},
        {"-vf scale=1:1", "\"-vf\" is not supported"},
        {"-y", "\"-y\" is not supported"},
        {"; rm -rf /", "\";\" is not supported"},
        {"file:///tmp/x.avi", "\"file:///tmp/x.avi\" is not supported"},
        {"-an -aspect 16 : 9", "\":\" is not supported"},
        {"-s 0x0", "\"0x0\" is not valid"},
        {"-s 640x0", "\"640x0\" is not valid"},
        {"-s 640", "\"640\" is not valid"},
        {"-s -5x5", "\"-5x5\" is not valid"},
        {"-s 16385x16", "\"16385x16\" is not valid"},
        {"-s 9999999999x5", "is not valid"},
        {"-s", "\"-s\" needs a value"},
        {"-vb -5k", "\"-5k\" is not valid"},
        {"-vb 12", "\"12\" is not valid"},
        {"-vb k", "\"k\" is not valid"},
        {"-vb 1.5k", "\"1.5k\" is not valid"},
        {"-vb 1000001k", "is not valid"},
        {"-aspect abc", "\"abc\" is not valid"},
        {"-aspect 0", "\"0\" is not valid"},
        {"-aspect 4:0", "\"4:0\" is not valid"},
        {"-aspect 1000", "\"1000\" is not valid"},
        {"-aspect nan", "\"nan\" is not valid"},
        {"-aspect inf", "\"inf\" is not valid"},
        {"-aspect -4:3", "\"-4:3\" is not valid"},
        {"-vcodec gif", "\"gif\" is not supported"},
        {"-vcodec H264", "\"H264\" is not supported"},
        {"-vcodec LIBX264", "\"LIBX264\" is not supported"},
        {"-vcodec", "\"-vcodec\" needs a value"},
        {"-vtag xv", "\"xv\" is not valid"},
        {"-vtag x;id", "\"x;id\" is not valid"},
        {"-target vcd", "\"vcd\" is not supported"},
        {"-pix_fmt rgb48le", "\"rgb48le\" is not supported"},
        {"-r 0", "\"0\" is not valid"},
    };
    for (const Case& c : cases) {
        auto parsed = ParseOutputOptions(c.text);
        ASSERT_FALSE(parsed) << c.text;
        // The error is matched as a substring, so cases such as the ten-digit width check only "is
        // not valid", without the token.
        EXPECT_NE(parsed.error().find(c.inError), std::string::npos)
            << c.text << " gave: " << parsed.error();
    }
}

TEST(EncoderInputOptions, AcceptOnlyAFrameRateAndAFrameCount) {
    // An empty string parses with no rate and no frame count.
    EXPECT_FALSE(ParseInputOptions("")->frameRate.has_value());
    EXPECT_FALSE(ParseInputOptions("-r 25")->frameCount.has_value());
    EXPECT_EQ(ParseInputOptions("-r 25")->frameRate, (Rational{25, 1}));
    EXPECT_EQ(ParseInputOptions(" -r  29.97 ")->frameRate, (Rational{2997, 100}));
    // 23.976 is read as 23976/1000 and reduced to 2997/125.
    EXPECT_EQ(ParseInputOptions("-r 23.976")->frameRate, (Rational{2997, 125}));
    EXPECT_EQ(ParseInputOptions("-r 30000/1001")->frameRate, (Rational{30000, 1001}));
    EXPECT_EQ(ParseInputOptions("-r 0.5")->frameRate, (Rational{1, 2}));
    // 1/65535 is the smallest rate these cases accept.
    EXPECT_EQ(ParseInputOptions("-r 1/65535")->frameRate, (Rational{1, 65535}));
    // Accepted rates always come with terms of 16 bits, however they were typed.
    for (const char* rate : {"999.9999", "0.0000153", "0.00002", "99999999/100000", "1/65536",
                             "12345.6789/12.5", "123456789/987654321"}) {
        const auto parsed = ParseFrameRate(rate);
        ASSERT_TRUE(parsed) << rate;
        // Values with too much precision are brought within 16-bit terms instead of being refused,
        // while the refusal list below shows that values under 1/65535 are refused.
        EXPECT_TRUE(parsed->num >= 1 && parsed->num <= 65535 && parsed->den >= 1 &&
                    parsed->den <= 65535)
            << rate << " gave " << parsed->num << "/" << parsed->den;
    }
    // Below 1/65535 no fraction of 16-bit terms is left: refused, not passed on with a
    // denominator the encoders' time bases cannot take.
    // "-frames N": a whole number of bitmaps from 1 to the encoder's cap of a million.
    const auto counted = ParseInputOptions("-r 25 -frames 5");
    ASSERT_TRUE(counted) << counted.error();
    EXPECT_EQ(counted->frameRate, (Rational{25, 1}));
    // Flag order is free, and each flag fills only its own field.
    EXPECT_EQ(counted->frameCount, 5);
    EXPECT_EQ(ParseInputOptions(" -frames  1 ")->frameCount, 1);
    EXPECT_EQ(ParseInputOptions("-frames 1000000")->frameCount, 1'000'000);
    // The cases below cover a missing value, values out of range, signs, exponents, trailing units
    // and flags the input side does not take, such as "-s", "-framerate" and "-frame".
    for (const char* bad : {"-r",
                            "-r 0",
                            "-r -5",
                            "-r 1001",
                            "-r 25fps",
                            "-r 25 -s 1x1",
                            "-framerate 25",
                            "-r 1/0",
                            "-r 1e3",
                            "-r nan",
                            "-r 0.0000001",
                            "-r 08/1003040040",
                            "-r 0.000000001",
                            "-r 1/10000000",
                            "-frames",
                            "-r 25 -frames",
                            "-frames 0",
                            "-frames -3",
                            "-frames +3",
                            "-frames 2.5",
                            "-frames 5x",
                            "-frames 1000001",
                            "-frames 1e3",
                            "-frames 99999999999999999999",
                            "-frame 5"}) {
        auto parsed = ParseInputOptions(bad);
        EXPECT_FALSE(parsed) << bad;
        // Each refusal carries a non-empty message.
        EXPECT_FALSE(parsed.error().empty()) << bad;
    }
}

}  // namespace
}  // namespace encoder
