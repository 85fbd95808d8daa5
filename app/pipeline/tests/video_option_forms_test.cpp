// The forms of the values the output panel carries into the encoder's option strings: good
// forms pass, anything else, above all a value with further options after it, is named.
#include <gtest/gtest.h>

#include <functional>

#include "pipeline/VideoOptionForms.hpp"

namespace {

using namespace pipeline;

using Check = std::function<std::optional<QString>(const QString&)>;

// One kind of value: its label for failure messages, its checker, texts that must pass, and texts
// that must be refused.
struct Forms {
    const char* what;
    Check check;
    std::vector<const char*> good;
    std::vector<const char*> bad;
};

TEST(VideoOptionForms, EachValueFitsItsOwnFormOnly) {
    const Forms forms[] = {
        {"aspect ratio",
         AspectRatioProblem,
         {"4:3",       "16:9",  "2.35:1", "1.777", "1.33", " 4:3 ",  "Original",
          "Smart Fit", "",      "  ",     "4/3",   "16/9", "1.85/1", " 16 : 9 ",
          "4 :3",      "16/ 9", "255:1",  "1:255", "5.",   ".5"},
         {"4:3 -r 1",    "4:3 -pix_fmt gray -r 1",
          "4:3 -f null", "4:3 -i /etc/passwd -y",
          "0:3",         "4:0",
          "0",           "-4:3",
          "4:-3",        "16/9 -r 1",
          "4:3:2",       ":3",
          "4:",          "1e3",
          "1.2.3",       ".",
          "four",        "original",
          "4/3/1",       "4:3\t-r 1",
          "1.5x",        "+4:3",
          "1 6:9",       "16/0",
          "256:1",       "1:256",
          "4;3"}},
        {"bitrate",
         BitrateProblem,
         {"1200", "0", "40000", "50000", "2147483647", " 800 "},
         {"", "abc", "-5", "1200 -r 1", "1200k", "2147483648", "12 00"}},
        {"frame rate",
         FrameRateProblem,
         {"25 fps", "29.97 fps", "23.976 fps", "25", " 30 fps ", "0.5 fps", ".5", "30000/1001",
          "30000/1001 fps", "30000 / 1001 fps", "30000:1001", "25fps", "0.1 fps", "100 fps",
          "1/10"},
         {"",
          "-",
          "fps",
          "0 fps",
          "25 fps -r 1",
          "25 -pix_fmt gray",
          "-25 fps",
          "1e2",
          "25,5 fps",
          "25 f ps",
          "fast fps",
          "100000 fps",
          "0.001 fps",
          "100.5 fps",
          "0.09 fps",
          "fps 25",
          "25 fps fps",
          "30000/0",
          "30000/1001/1",
          "25 FPS"}},
        {"file type",
         FileTypeProblem,
         {"mp4", "3gp", "AVI", "mov"},
         {"", "mp4 -f null", " mp4", "mp4 ", "../x", "mp4/", "m.p4", "mp4\t-y", "mp4;"}},
    };
    // ASSERT rather than EXPECT stops the case before an empty optional would be dereferenced by
    // the message check.
    for (const Forms& form : forms) {
        for (const char* text : form.good) {
            EXPECT_EQ(form.check(QString::fromLatin1(text)), std::nullopt)
                << form.what << ": \"" << text << '"';
        }
        for (const char* text : form.bad) {
            const std::optional<QString> problem = form.check(QString::fromLatin1(text));
            ASSERT_TRUE(problem.has_value()) << form.what << ": \"" << text << '"';
            EXPECT_TRUE(problem->contains(u'"' + QString::fromLatin1(text) + u'"'))
                << problem->toStdString();
        }
    }
}

// Both sides must be above zero. No upper bound is checked here, so 99999 passes.
TEST(VideoOptionForms, FrameSizesArePositive) {
    EXPECT_EQ(FrameSizeProblem(1, 1), std::nullopt);
    EXPECT_EQ(FrameSizeProblem(99999, 640), std::nullopt);  // the encoder's own limits apply
    for (const auto& [width, height] : {std::pair{0, 480}, {640, 0}, {-5, 480}, {640, -1}}) {
        EXPECT_NE(FrameSizeProblem(width, height), std::nullopt) << width << " x " << height;
    }
}

// The messages are compared exactly. Each one quotes the value as typed and gives an example of
// the form expected.
TEST(VideoOptionForms, MessagesNameTheValueAndItsForm) {
    EXPECT_EQ(AspectRatioProblem("4:3 -r 1"),
              "The aspect ratio \"4:3 -r 1\" is not a ratio from 1:255 to 255:1 such as 4:3, "
              "16/9 or 1.78.");
    EXPECT_EQ(BitrateProblem("-5"),
              "The video bitrate \"-5\" is not a number of kbit/s such as 1200.");
    EXPECT_EQ(FrameSizeProblem(-5, 480),
              "The frame size \"-5 x 480\" is not a width and height such as 640 x 480.");
    EXPECT_EQ(FrameRateProblem("25 fps -r 1"),
              "The frame rate \"25 fps -r 1\" is not a number of frames per second from 0.1 to "
              "100 such as 25, 29.97 or 30000/1001.");
    EXPECT_EQ(FileTypeProblem("mp4 -f null"),
              "The file type \"mp4 -f null\" is not a file extension such as mp4.");
    EXPECT_EQ(PresetNumberProblem(PresetNumber::Width, "wide"),
              "The frame width \"wide\" is not a number of pixels such as 640.");
    EXPECT_EQ(PresetNumberProblem(PresetNumber::Height, ""),
              "The frame height \"\" is not a number of pixels such as 480.");
    EXPECT_EQ(PresetNumberProblem(PresetNumber::Bitrate, "12k3"),
              "The video bitrate \"12k3\" is not a number of kbit/s such as 1200.");
}

// A preset's number may be of any size: it is loaded within its codec's bounds.
TEST(VideoOptionForms, PresetNumbersOfAnySize) {
    // Any signed decimal passes, including fractions and numbers far past 64 bits. Units, empty
    // text, "inf", "nan" and hex are refused. "-5" passes here, although BitrateProblem refuses
    // it.
    for (const char* number : {"0", "-5", " 640 ", "12.5", "2147483648", "99999999999",
                               "999999999999999999999999999999", "-99999999999999999999"}) {
        EXPECT_EQ(PresetNumberProblem(PresetNumber::Bitrate, number), std::nullopt) << number;
    }
    // Four hundred digits exceed the range of a double, and the width still passes.
    const QString digits400(400, u'9');
    EXPECT_EQ(PresetNumberProblem(PresetNumber::Width, digits400), std::nullopt);
    for (const char* text : {"12k3", "", "1200 kbps", "inf", "nan", "0x10"}) {
        EXPECT_NE(PresetNumberProblem(PresetNumber::Bitrate, text), std::nullopt) << text;
    }
}

// The blanks around the value and around "/" or ":" are removed, and the "fps" word is dropped
// with or without a blank before it. FrameRateNumber divides the two terms, taking ":" as a
// separator too, and gives nullopt for text that is not a number.
TEST(VideoOptionForms, ValuesAsTheEncoderTakesThem) {
    EXPECT_EQ(FrameRateValue("25 fps"), "25");
    EXPECT_EQ(FrameRateValue(" 29.97fps "), "29.97");
    EXPECT_EQ(FrameRateValue("30"), "30");
    EXPECT_EQ(FrameRateValue(" 30000 / 1001 fps"), "30000/1001");
    EXPECT_EQ(AspectRatioValue(" 16 : 9 "), "16:9");
    EXPECT_EQ(AspectRatioValue("16 /9"), "16/9");
    EXPECT_EQ(AspectRatioValue(" Smart Fit "), "Smart Fit");
    EXPECT_DOUBLE_EQ(FrameRateNumber("30000/1001 fps").value(), 30000.0 / 1001.0);
    EXPECT_DOUBLE_EQ(FrameRateNumber("2.5:1").value(), 2.5);
    EXPECT_EQ(FrameRateNumber("fast fps"), std::nullopt);
}

// Rates and aspect ratios as the fractions the encoder keeps: whole terms as they stand,
// any other form by its value, each brought to the nearest fraction of 16-bit (rate) or 8-bit
// (aspect) terms.
TEST(VideoOptionForms, FractionsAsTheEncoderKeepsThem) {
    using Reader = std::optional<Fraction> (*)(const QString&);
    // Whole terms are reduced by their common factor, so 60000000:2002000 over 2000 gives
    // 30000/1001. Decimals are read as tenths and the like: 23.976 = 23976/1000 = 2997/125. When
    // the terms do not fit, the nearest fraction that does is taken, so 100000/3 gives 33333/1.
    // With 8-bit aspect terms, 1000:3 becomes 255/1.
    const Reader rate = FrameRateFraction;
    const Reader aspect = AspectRatioFraction;
    const struct {
        Reader read;
        const char* text;
        Fraction fraction;
    } cases[] = {
        {rate, "25 fps", {25, 1}},
        {rate, " 50 / 2 fps", {25, 1}},
        {rate, "25.0", {25, 1}},
        {rate, "29.97 fps", {2997, 100}},
        {rate, "23.976", {2997, 125}},
        {rate, "30000/1001", {30000, 1001}},
        {rate, "60000000:2002000", {30000, 1001}},
        // Within 1e-14 of 30000/1001, nearer than any other fraction of 16-bit terms.
        {rate, "29.97002997002997", {30000, 1001}},
        {rate, "100000/3", {33333, 1}},  // 33333.33: no nearer fraction of 16-bit terms
        {rate, ".5", {1, 2}},
        {aspect, "16:9", {16, 9}},
        {aspect, "32/18", {16, 9}},
        {aspect, " 16 : 9 ", {16, 9}},
        {aspect, "1.78", {89, 50}},
        // 1.7778 lies 0.00002 from 16/9; the next fraction of 8-bit terms, 249/140, 0.0008.
        {aspect, "1.7778", {16, 9}},
        {aspect, "1.85:1", {37, 20}},
        {aspect, "510:2", {255, 1}},
        {aspect, "1000:3", {255, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.read(c.text), c.fraction) << c.text;
    }
    // The list words "Original" and "Smart Fit" pass AspectRatioProblem yet have no fraction. A
    // zero term, a non-number, or options after the ratio also give no fraction from either
    // reader.
    for (const char* text : {"Original", "Smart Fit", "", "0:4", "4:0", "fast", "4:3 -r 1"}) {
        EXPECT_EQ(AspectRatioFraction(text), std::nullopt) << text;
        EXPECT_EQ(FrameRateFraction(text), std::nullopt) << text;
    }
}

}  // namespace
