// The adjustment queue and the conversion over stand-ins for the transform and the codec:
// which calls reach their tables, with which values, in which order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "adjustment_list.hpp"
#include "apply_adjustments.hpp"
#include "conversion.hpp"
#include "fake_helpers.hpp"

namespace quarvo::convert {
namespace {

using convert_testing::Call;
using convert_testing::FakeCodec;
using convert_testing::FakeTransform;

// Besides serving as the expected clamp results for toThousandths, these limits are the extreme
// resize sizes that must reach the transform unchanged.
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

// ---- real levels in thousandths ---------------------------------------------------------

TEST(Thousandths, TruncateTowardZeroAndHoldToTheLongRange) {
    // The expectations fix the rule as times 1000, truncated toward zero. 1.2345 gives 1234, not
    // 1235. -0.0004 gives -0.4, which becomes 0. -1.5009 gives -1500.
    EXPECT_EQ(toThousandths(0.5), 500);
    EXPECT_EQ(toThousandths(1.2345), 1234);
    EXPECT_EQ(toThousandths(-0.0004), 0);
    EXPECT_EQ(toThousandths(-1.5009), -1500);
    // 2147483.647 is exactly kInt32Max thousandths. 1e12 and 1e308 lie far beyond it and must come
    // out clamped to the ends of the 32-bit range instead of overflowing.
    EXPECT_EQ(toThousandths(2147483.647), kInt32Max);
    EXPECT_EQ(toThousandths(1e12), kInt32Max);
    EXPECT_EQ(toThousandths(-1e12), kInt32Min);
    EXPECT_EQ(toThousandths(1e308), kInt32Max);
}

// A non-finite level yields an empty result, so a setter has nothing to queue. The control test
// shows NaN and infinite levels leave the picture unchanged.
TEST(Thousandths, NonFiniteLevelsGiveNothing) {
    EXPECT_FALSE(toThousandths(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(toThousandths(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(toThousandths(-std::numeric_limits<double>::infinity()));
}

// ---- the list ---------------------------------------------------------------------------

TEST(AdjustmentListTest, HoldsTwoHundredFiftySixEntriesAndRefusesTheNext) {
    // Each entry's value is its loop index, so the last kept entry can be recognised as value 255
    // after the refused append.
    AdjustmentList list;
    for (int32_t i = 0; i < 256; ++i) {
        ASSERT_TRUE(list.append({AdjustmentOp::Brightness, i})) << i;
    }
    EXPECT_TRUE(list.full());
    // The 257th append returns false and must not displace anything: back() is still Brightness
    // 255 and the size stays 256.
    EXPECT_FALSE(list.append({AdjustmentOp::Red, 1}));
    ASSERT_EQ(list.entries().size(), 256u);
    EXPECT_EQ(list.entries().back().op, AdjustmentOp::Brightness);
    EXPECT_EQ(list.entries().back().value, 255);

    // clear gives back the full capacity, so an append succeeds again straight away.
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.append({AdjustmentOp::Red, 1}));
}

// ---- what each entry becomes at the transform ---------------------------------------------

struct EntryCase {
    // The entry as queued, paired with the single call FakeTransform should record for it.
    Adjustment entry;
    Call expected;
};

class EntryMapping : public ::testing::TestWithParam<EntryCase> {};

// applyAdjustment runs one entry on its own, with no SetImage or GetImage around it. Arguments are
// compared with EXPECT_DOUBLE_EQ because real levels come back as a product of thousandths, not as
// the literal typed in.
TEST_P(EntryMapping, CallsTheTransformOperationWithItsValue) {
    FakeTransform transform;
    applyAdjustment(transform, GetParam().entry);
    ASSERT_EQ(transform.calls.size(), 1u);
    const Call& call = transform.calls.front();
    EXPECT_EQ(call.name, GetParam().expected.name);
    ASSERT_EQ(call.arguments.size(), GetParam().expected.arguments.size());
    for (size_t i = 0; i < call.arguments.size(); ++i) {
        EXPECT_DOUBLE_EQ(call.arguments[i], GetParam().expected.arguments[i]) << i;
    }
}

// This builds an entry the way a real-valued setter would store it. value() requires a finite
// level, and every level used in the table below is finite.
Adjustment level(AdjustmentOp op, double value) {
    return {op, toThousandths(value).value()};
}

// Gamma 1.2345 is stored as 1234 and arrives as 1.234. Hue -0.0004 truncates to 0. Resize carries
// two values, but the transform receives four: width, height, then a fixed 1 and 0.
INSTANTIATE_TEST_SUITE_P(
    EveryOperation, EntryMapping,
    ::testing::Values(EntryCase{{AdjustmentOp::Autocontrast}, {"Autocontrast", {}}},
                      EntryCase{{AdjustmentOp::Autolevels}, {"Autolevels", {}}},
                      EntryCase{{AdjustmentOp::Brightness, -30}, {"Brightness", {-30}}},
                      EntryCase{level(AdjustmentOp::Contrast, 0.5), {"Contrast", {0.5}}},
                      EntryCase{level(AdjustmentOp::Gamma, 1.2345), {"Gamma", {1.234}}},
                      EntryCase{level(AdjustmentOp::Equalize, 2.0), {"Equalize", {2.0}}},
                      EntryCase{{AdjustmentOp::Red, 255}, {"Red", {255}}},
                      EntryCase{{AdjustmentOp::Green, -255}, {"Green", {-255}}},
                      EntryCase{{AdjustmentOp::Blue, 7}, {"Blue", {7}}},
                      EntryCase{level(AdjustmentOp::Hue, -0.0004), {"Hue", {0.0}}},
                      EntryCase{level(AdjustmentOp::Lightness, -12.5), {"Lightness", {-12.5}}},
                      EntryCase{level(AdjustmentOp::Saturation, 1.75), {"Saturation", {1.75}}},
                      EntryCase{{AdjustmentOp::Autocrop}, {"Autocrop", {}}},
                      EntryCase{{AdjustmentOp::Resize, 640, 480}, {"Resize", {640, 480, 1, 0}}},
                      // Width and height travel apart: a height of 10000 or more, or a negative
                      // one, is not folded into the width.
                      EntryCase{{AdjustmentOp::Resize, 1, 10000}, {"Resize", {1, 10000, 1, 0}}},
                      EntryCase{{AdjustmentOp::Resize, 100, -5}, {"Resize", {100, -5, 1, 0}}},
                      EntryCase{{AdjustmentOp::Resize, kInt32Max, kInt32Min},
                                {"Resize", {kInt32Max, kInt32Min, 1, 0}}}),
    [](const auto& testInfo) {
        // Appending the index keeps the names unique where one operation, such as Resize, appears
        // several times.
        return testInfo.param.expected.name + std::to_string(testInfo.index);
    });

// markedImage(1) gives an image whose first byte is 1. An empty list must return Done with that
// byte untouched, so the image is passed through without a SetImage/GetImage round trip.
TEST(ApplyAdjustments, EmptyListNeverCallsTheTransform) {
    FakeTransform transform;
    AdjustmentList list;
    SAFEARRAY* image = convert_testing::markedImage(1);
    EXPECT_EQ(applyAdjustments(transform, list, &image), ApplyResult::Done);
    EXPECT_TRUE(transform.calls.empty());
    EXPECT_EQ(*static_cast<uint8_t*>(image->pvData), 1);
    SafeArrayDestroy(image);
}

// The image pointer is replaced by what GetImage hands back, which FakeTransform marks with
// kAdjustedMarker. Entries run in append order, and duplicates are kept rather than merged.
TEST(ApplyAdjustments, RunsEntriesInQueueOrderBetweenSetImageAndGetImage) {
    FakeTransform transform;
    AdjustmentList list;
    list.append({AdjustmentOp::Brightness, 10});
    list.append({AdjustmentOp::Brightness, 20});
    list.append({AdjustmentOp::Autocrop});
    SAFEARRAY* image = convert_testing::markedImage(1);
    EXPECT_EQ(applyAdjustments(transform, list, &image), ApplyResult::Done);
    const std::vector<Call> expected{{"SetImage", {}},
                                     {"Brightness", {10}},
                                     {"Brightness", {20}},
                                     {"Autocrop", {}},
                                     {"GetImage", {}}};
    EXPECT_EQ(transform.calls, expected);
    EXPECT_EQ(*static_cast<uint8_t*>(image->pvData), FakeTransform::kAdjustedMarker);
    SafeArrayDestroy(image);
}

// When SetImage fails, the run stops at once: neither the entry nor GetImage is called. A
// transform that gives no image back is reported separately, as NoImageBack.
TEST(ApplyAdjustments, ReportsARefusedImageAndAMissingResult) {
    AdjustmentList list;
    list.append({AdjustmentOp::Red, 1});
    SAFEARRAY* image = convert_testing::markedImage(1);

    FakeTransform refusing;
    refusing.setImageResult = E_FAIL;
    EXPECT_EQ(applyAdjustments(refusing, list, &image), ApplyResult::ImageRefused);
    EXPECT_EQ(refusing.calls, (std::vector<Call>{{"SetImage", {}}}));

    FakeTransform empty;
    empty.givesImageBack = false;
    EXPECT_EQ(applyAdjustments(empty, list, &image), ApplyResult::NoImageBack);
    SafeArrayDestroy(image);
}

// ---- the conversion -------------------------------------------------------------------------

class Conversion : public ::testing::Test {
  protected:
    // Both paths are passed as null. The tests steer each outcome through the fakes' result
    // fields, and the settings default to a value-initialised CodecSettings.
    bool run(ImageFormat format, CodecSettings settings = {}) {
        return convertImageFile(codec, transform, list, format, nullptr, nullptr, settings);
    }

    FakeCodec codec;
    FakeTransform transform;
    AdjustmentList list;
};

// With nothing queued, the transform is skipped entirely. The codec saves exactly what it loaded,
// as kLoadedMarker shows.
TEST_F(Conversion, WithoutAdjustmentsSavesTheLoadedImageWithoutTheTransform) {
    EXPECT_TRUE(run(ImageFormat::Png));
    EXPECT_TRUE(transform.calls.empty());
    EXPECT_EQ(codec.calls, (std::vector<Call>{{"LoadFile", {}}, {"SavePng", {}}}));
    EXPECT_EQ(codec.savedMarkers, std::vector<uint8_t>{FakeCodec::kLoadedMarker});
}

// Here the saved bytes come from the transform, not from the load. After the successful save the
// list is emptied.
TEST_F(Conversion, SavesTheAdjustedImageAndEmptiesTheList) {
    list.append({AdjustmentOp::Brightness, 5});
    EXPECT_TRUE(run(ImageFormat::Bmp));
    EXPECT_EQ(codec.savedMarkers, std::vector<uint8_t>{FakeTransform::kAdjustedMarker});
    EXPECT_TRUE(list.empty());

    // The next file gets no adjustments unless they are queued again.
    transform.calls.clear();
    EXPECT_TRUE(run(ImageFormat::Bmp));
    EXPECT_TRUE(transform.calls.empty());
}

struct FormatCase {
    ImageFormat format;
    std::vector<Call> codecCalls;
};

// The fixture is reused, so each format case gets a fresh codec, transform and empty list.
class EveryFormat : public Conversion, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(EveryFormat, SavesWithItsOperationAfterItsSetting) {
    // By the expected calls, the first setting is the JPEG quality and the second the TIFF
    // compression. Out-of-range values such as 150 and -5 pass through unchanged, and each setting
    // call comes before its save call.
    EXPECT_TRUE(run(GetParam().format, {150, -5}));
    EXPECT_EQ(codec.calls, GetParam().codecCalls);
}

// The call sequence for a format with no setting of its own: load, then save.
std::vector<Call> plainSave(const char* save) {
    return {{"LoadFile", {}}, {save, {}}};
}

// Instance names come from each case's last call, which is its distinct save operation, such as
// SaveJpeg or SaveJ2k. JPEG 2000 shares the JPEG quality setting.
INSTANTIATE_TEST_SUITE_P(
    ElevenFormats, EveryFormat,
    ::testing::Values(FormatCase{ImageFormat::Bmp, plainSave("SaveBmp")},
                      FormatCase{ImageFormat::Wmf, plainSave("SaveWmf")},
                      FormatCase{ImageFormat::Emf, plainSave("SaveEmf")},
                      FormatCase{ImageFormat::Jpeg,
                                 {{"LoadFile", {}}, {"SetJpegQuality", {150}}, {"SaveJpeg", {}}}},
                      FormatCase{ImageFormat::Gif, plainSave("SaveGif")},
                      FormatCase{ImageFormat::Png, plainSave("SavePng")},
                      FormatCase{
                          ImageFormat::Tiff,
                          {{"LoadFile", {}}, {"SetTiffCompression", {-5}}, {"SaveTiff", {}}}},
                      FormatCase{ImageFormat::Pcx, plainSave("SavePcx")},
                      FormatCase{ImageFormat::Tga, plainSave("SaveTga")},
                      FormatCase{ImageFormat::Ras, plainSave("SaveRas")},
                      FormatCase{ImageFormat::J2k,
                                 {{"LoadFile", {}}, {"SetJpegQuality", {150}}, {"SaveJ2k", {}}}}),
    [](const auto& testInfo) { return testInfo.param.codecCalls.back().name; });

// A load counts as failed on any one of three signals: a false flag, a failing HRESULT, or success
// with no image. Each one stops the conversion before the transform is reached and leaves the
// queued entry in place.
TEST_F(Conversion, AFailedLoadSavesNothingAndKeepsTheList) {
    list.append({AdjustmentOp::Red, 1});
    codec.loadFlag = VARIANT_FALSE;
    EXPECT_FALSE(run(ImageFormat::Png));

    codec.loadFlag = VARIANT_TRUE;
    codec.loadResult = E_FAIL;  // a failing result is a failure whatever the flag says
    EXPECT_FALSE(run(ImageFormat::Png));

    codec.loadResult = S_OK;
    codec.loadGivesImage = false;  // success without an image
    EXPECT_FALSE(run(ImageFormat::Png));

    EXPECT_TRUE(codec.savedMarkers.empty());
    EXPECT_TRUE(transform.calls.empty());
    EXPECT_EQ(list.entries().size(), 1u);
}

// Both ways a transform can fail abort the run before any save. The entry stays queued, so a later
// run can still apply it.
TEST_F(Conversion, ATransformFailureSavesNothingAndKeepsTheList) {
    list.append({AdjustmentOp::Red, 1});
    transform.setImageResult = E_FAIL;
    EXPECT_FALSE(run(ImageFormat::Png));
    transform.setImageResult = S_OK;
    transform.givesImageBack = false;
    EXPECT_FALSE(run(ImageFormat::Png));
    EXPECT_TRUE(codec.savedMarkers.empty());
    EXPECT_EQ(list.entries().size(), 1u);
}

// Either a false save flag or a failing save result counts as failure. The list is emptied only
// once a save has succeeded, which is why the retry at the end applies the entry and then empties
// the list.
TEST_F(Conversion, ASaveFailureIsReportedAndKeepsTheListForTheNextAttempt) {
    list.append({AdjustmentOp::Red, 1});
    codec.saveFlag = VARIANT_FALSE;
    EXPECT_FALSE(run(ImageFormat::Png));
    codec.saveFlag = VARIANT_TRUE;
    codec.saveResult = E_FAIL;
    EXPECT_FALSE(run(ImageFormat::Png));
    EXPECT_EQ(list.entries().size(), 1u);

    codec.saveResult = S_OK;
    EXPECT_TRUE(run(ImageFormat::Png));
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace quarvo::convert
