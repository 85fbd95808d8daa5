// The frame pipeline through the registered codec and controls: the calls in their order and
// forms (seen through recording wrappers around the real objects), the pixels of the adjusted
// frame against ffmpeg's decoding, what the view shows, the files of the eleven writers
// decoded by ImageMagick (EMF by emf2svg), and the messages and report of each failure.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>
#include <cmath>
#include <limits>
#include <memory>

#include "codec/ImageCodecLib.hpp"
#include "comlite-qt/window_handle.hpp"
#include "comlite/interfaces.hpp"
#include "pipeline/GIF_Mods.hpp"
#include "pipeline/HostedControls.hpp"
#include "pipeline_testing.hpp"
#include "quarvo/ImageTransformLib.hpp"
#include "quarvo/ImageUtilityLib.hpp"
#include "quarvo/ImageViewLib.hpp"
#include "recording_dispatch.hpp"

namespace {

using namespace pipeline;
using namespace pipeline_testing;

using Recorder = testing_support::RecordingDispatch;

// ---- fixture ------------------------------------------------------------------------------------

constexpr VARTYPE kArrayRef = VT_BYREF | VT_ARRAY | VT_UI1;
// These are the types that by-reference arguments carry in a recorded call, as the pipeline passes
// its out-parameters.
constexpr VARTYPE kLongRef = VT_BYREF | VT_I4;
constexpr VARTYPE kBoolRef = VT_BYREF | VT_BOOL;

// A picture: width, height and RGB bytes from the top row down.
struct Picture {
    int width = 0;
    int height = 0;
    // Three bytes per pixel, with rows packed and no padding, so the size is width x height x 3.
    QByteArray rgb;
};

// The frame image array as a picture.
Picture FromFrameImage(SAFEARRAY* array) {
    // Reads the width from the array's second bound and the height from its first. Pixels are four
    // bytes, stored as B, G, R and one byte left unread, with the bottom row first.
    Picture p;
    // A null array or one without three dimensions gives an empty 0 x 0 picture, which fails every
    // later size check.
    if (array == nullptr || SafeArrayGetDim(array) != 3) {
        return p;
    }
    p.width = static_cast<int>(array->rgsabound[1].cElements);
    p.height = static_cast<int>(array->rgsabound[0].cElements);
    const auto* bytes = static_cast<const uint8_t*>(array->pvData);
    for (int line = 0; line < p.height; ++line) {
        const uint8_t* row = bytes + size_t{4} * p.width * (p.height - 1 - line);
        for (int x = 0; x < p.width; ++x) {
            // The stored order is B, G, R, so the bytes are written out as R, G, B to match
            // ffmpeg's rgb24.
            p.rgb.append(static_cast<char>(row[4 * x + 2]));
            p.rgb.append(static_cast<char>(row[4 * x + 1]));
            p.rgb.append(static_cast<char>(row[4 * x]));
        }
    }
    return p;
}

// Frame `number` (from 1) of a GIF as ffmpeg decodes it.
Picture DecodedByFfmpeg(const QString& gif, int number, const TempFolder& folder) {
    // Each frame number gets its own file, so decodes within one test do not overwrite each other.
    const QString out = folder.file(QStringLiteral("ffmpeg-%1.ppm").arg(number));
    // ffmpeg counts frames from 0, so frame 1 selects n = 0. The comma is escaped because it sits
    // inside a filter argument.
    const ToolRun run = RunTool("ffmpeg", {"-v", "error", "-y", "-i", gif, "-vf",
                                           QStringLiteral("select=eq(n\\,%1)").arg(number - 1),
                                           "-frames:v", "1", "-pix_fmt", "rgb24", out});
    // EXPECT rather than ASSERT because the function returns a value. A failed run still reaches
    // the decode, which then gives an empty picture.
    EXPECT_EQ(run.exitCode, 0);
    const auto decoded = DecodeWithImageMagick(out);
    return decoded ? Picture{decoded->width, decoded->height, decoded->bytes} : Picture{};
}

// Sums the absolute byte differences over the shorter length and divides by a's length. For
// example, a = {10, 20} and b = {12, 20} give 2 / 2 = 1. An empty a gives 255, the largest
// possible mean, so a missing picture fails every tolerance.
double MeanDifference(const QByteArray& a, const QByteArray& b) {
    double sum = 0;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        // Both bytes are read as unsigned, so values above 127 do not turn negative before the
        // subtraction.
        sum += std::abs(int{static_cast<uint8_t>(a[i])} - static_cast<uint8_t>(b[i]));
    }
    return a.isEmpty() ? 255.0 : sum / static_cast<double>(a.size());
}

// The largest difference between `frame` and the source picture moved by `from` (the source
// position of each frame position) and inverted when asked, over the pixels whose source
// neighbourhood is flat: the transform's blur at level 0 still softens edges, so only flat
// areas keep their values. Also counts the pixels compared.
template <class From>
int MaxDifferenceInFlatAreas(const Picture& frame, const Picture& source, bool inverted, From from,
                             int* compared) {
    // Channel k of pixel (x, y) in a packed RGB picture. The index is computed in qsizetype so it
    // cannot overflow int.
    const auto at = [&](const Picture& p, int x, int y, int k) {
        return int{static_cast<uint8_t>(p.rgb[(qsizetype{y} * p.width + x) * 3 + k])};
    };
    constexpr int kReach = 2;  // the blur's reach
    int worst = 0;
    *compared = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const auto [sx, sy] = from(x, y);
            // The source pixel must lie at least kReach from every border, so its whole 5 x 5
            // neighbourhood falls inside the picture.
            bool flat = sx >= kReach && sy >= kReach && sx + kReach < source.width &&
                        sy + kReach < source.height;
            // Stops at the first neighbour that differs from the centre in any channel.
            for (int dy = -kReach; flat && dy <= kReach; ++dy) {
                for (int dx = -kReach; flat && dx <= kReach; ++dx) {
                    for (int k = 0; k < 3; ++k) {
                        flat = flat && at(source, sx + dx, sy + dy, k) == at(source, sx, sy, k);
                    }
                }
            }
            if (!flat) {
                continue;
            }
            // The count lets callers require that enough of the frame was actually checked.
            ++*compared;
            for (int k = 0; k < 3; ++k) {
                // Inversion is expected per channel as 255 minus the source value.
                const int want = inverted ? 255 - at(source, sx, sy, k) : at(source, sx, sy, k);
                worst = std::max(worst, std::abs(at(frame, x, y, k) - want));
            }
        }
    }
    return worst;
}

// The fixture makes two test GIFs once per suite. Before each test, it wraps fresh codec,
// transform, view and utility objects in recorders, activates the view in place on a shown host
// widget, and installs all of them, with the play-time label, through Hosted(). TearDown clears
// Hosted() and the frame image before the view's interfaces are released.
class FramePipeline : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        EnsureApplication();
        RegisterLibraries();
        // The folder lives for the whole suite and is deleted in TearDownTestSuite, so both GIFs
        // are made only once.
        made = new TempFolder;
        // Five frames of a moving grey test picture in blocks of 4 x 4 pixels, and three flat
        // grey frames, each with an exact palette. Greys pass the neutral hue and saturation
        // steps unchanged.
        pattern = made->file("pattern.gif");
        // The 16 x 12 test source is scaled 4 times with nearest-neighbour sampling to 64 x 48, so
        // every source pixel becomes a flat 4 x 4 block. The palette is applied without dithering,
        // so each grey comes out exactly.
        ASSERT_EQ(RunTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                     "testsrc=size=16x12:rate=5:duration=1", "-vf",
                                     "scale=64:48:flags=neighbor,format=gray,format=rgb24,"
                                     "split[a][b];[a]palettegen[p];[b][p]paletteuse=dither=none",
                                     pattern})
                      .exitCode,
                  0);
        flat = made->file("flat.gif");
        // A 0x606060 source at 5 frames per second for 0.6 s gives 5 x 0.6 = 3 frames, the count
        // the later tests expect.
        ASSERT_EQ(RunTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                     "color=c=0x606060:size=40x30:rate=5:duration=0.6", "-vf",
                                     "split[a][b];[a]palettegen[p];[b][p]paletteuse", flat})
                      .exitCode,
                  0);
    }
    static void TearDownTestSuite() { delete made; }

    void SetUp() override {
        // Only the view's creation is asserted, because the test goes on to query its interfaces
        // directly.
        codec = std::make_unique<Recorder>(CreateObject(quarvo::imagecodec::CLSID_ImageCodec));
        transform =
            std::make_unique<Recorder>(CreateObject(quarvo::transform::CLSID_ImageTransform));
        IDispatch* viewObject = CreateObject(quarvo::view::CLSID_ImageView);
        ASSERT_NE(viewObject, nullptr);
        view = std::make_unique<Recorder>(viewObject);
        utility = std::make_unique<Recorder>(CreateObject(quarvo::utility::CLSID_ImageUtility));

        host = std::make_unique<QWidget>();
        host->resize(300, 200);
        host->show();
        ASSERT_EQ(viewObject->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)), S_OK);
        ASSERT_EQ(
            viewObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)),
            S_OK);
        // Extents are in hundredths of a millimetre, 2540 per inch. At 96 dots per inch, 200
        // pixels become MulDiv(200, 2540, 96) = 5292, rounded.
        SIZEL extent{MulDiv(200, 2540, 96), MulDiv(150, 2540, 96)};
        ASSERT_EQ(ole->SetExtent(DVASPECT_CONTENT, &extent), S_OK);
        RECT position{0, 0, 200, 150};
        // Activates the view in place inside the host widget's window, over the same 200 x 150
        // pixels as the extent.
        ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0,
                              comqt::handleFromWidget(host.get()), &position),
                  S_OK);

        // Hosted() keeps raw pointers to these members, so it has to be cleared in TearDown before
        // they are destroyed.
        Hosted() = {codec.get(), transform.get(), view.get(), utility.get(), nullptr, &playTime};
        // Resetting the count means each test starts with no known frame count; tests that need
        // one set it themselves.
        Gif().GifFrameCount = 0;
    }
    void TearDown() override {
        // Cleared first so that no pointer to a recorder survives the members that are destroyed
        // after TearDown.
        Hosted() = {};
        Gif().FrameImage.reset();
        if (inPlace != nullptr) {
            // Deactivation comes before Release, reversing the activation done in SetUp.
            inPlace->InPlaceDeactivate();
            inPlace->Release();
        }
        if (ole != nullptr) {
            ole->Release();
        }
    }

    // The view's screen at its centre, as 0xRRGGBB.
    uint32_t ScreenCentre() {
        // Calls GetScreen with an array out-parameter and a bool out-parameter.
        SAFEARRAY* screen = nullptr;
        VARIANT_BOOL ok = VARIANT_FALSE;
        VARIANT args[2];
        VariantInit(&args[0]);
        VariantInit(&args[1]);
        // Dispatch arguments are listed in reverse order, so args[1] is the first parameter (the
        // array) and args[0] the second (the flag).
        args[0].vt = kBoolRef;
        args[0].pboolVal = &ok;
        args[1].vt = kArrayRef;
        args[1].pparray = &screen;
        DISPPARAMS params{args, nullptr, 2, 0};
        EXPECT_EQ(view->Invoke(quarvo::view::DISPID_GetScreen, IID_NULL, 0, DISPATCH_METHOD,
                               &params, nullptr, nullptr, nullptr),
                  S_OK);
        if (screen == nullptr) {
            // 0xFFFFFFFF lies outside every 0xRRGGBB value, so a missing screen never matches an
            // expected colour.
            return 0xFFFFFFFF;
        }
        const Picture p = FromFrameImage(screen);
        SafeArrayDestroy(screen);
        // The middle pixel's byte offset; for a 200 x 150 screen this is (75 x 200 + 100) x 3 =
        // 45300.
        const qsizetype at = (qsizetype{p.height} / 2 * p.width + p.width / 2) * 3;
        return uint32_t{static_cast<uint8_t>(p.rgb[at])} << 16 |
               uint32_t{static_cast<uint8_t>(p.rgb[at + 1])} << 8 |
               static_cast<uint8_t>(p.rgb[at + 2]);
    }

    // Static members shared by every test in the suite: the folder and the paths of the two GIFs
    // made once.
    static inline TempFolder* made = nullptr;
    static inline QString pattern;
    static inline QString flat;
    std::unique_ptr<Recorder> codec, transform, view, utility;
    std::unique_ptr<QWidget> host;
    IOleObject* ole = nullptr;
    IOleInPlaceObject* inPlace = nullptr;
    // The pipeline writes its "frame of count" text into this label.
    QLabel playTime;
    // A member, so each test starts with no recorded messages or reports.
    RecordingPresenters recorded;
    // A separate folder per test for the decoded pictures and saved files.
    TempFolder folder;
};

// ---- rendering --------------------------------------------------------------------------------

TEST_F(FramePipeline, NeutralEffectsStillMakeEveryAdjustmentCall) {
    FrameEffects neutral;
    // The count is set directly, so the play time reads "1 of 5" without opening the file.
    Gif().GifFrameCount = 5;
    ASSERT_TRUE(RenderGifFrame(pattern, 1, neutral));
    EXPECT_EQ(playTime.text(), QStringLiteral("1 of 5"));
    EXPECT_EQ(Gif().CurrentFrameNumber, 1);

    ASSERT_EQ(codec->calls.size(), 1u);
    EXPECT_EQ(codec->calls[0].id, quarvo::imagecodec::DISPID_LoadFrame);
    EXPECT_EQ(codec->calls[0].types, (std::vector<VARTYPE>{VT_BSTR, VT_I4, kArrayRef, kBoolRef}));
    // Recorded argument values are compared as doubles.
    EXPECT_EQ(codec->calls[0].values[1], 0.0) << "frame 1 is the codec's frame 0";

    // Even neutral values are passed, giving exactly eleven transform calls in this fixed order.
    EXPECT_EQ(transform->ids(),
              (std::vector<DISPID>{0x1, 0x8, 0x9, 0xd, 0xb, 0xf, 0x10, 0x11, 0x70, 0x71, 0x2}));
    const std::vector<VARTYPE> types = {kArrayRef, kLongRef, VT_R8, VT_R8, VT_R8,    kLongRef,
                                        kLongRef,  kLongRef, VT_R8, VT_R8, kArrayRef};
    // NAN marks the array arguments, whose values are not compared.
    const std::vector<double> values = {NAN, 0, 1.0, 0.0, 0, 0, 0, 0, 0, 0, NAN};
    for (size_t i = 0; i < transform->calls.size(); ++i) {
        ASSERT_EQ(transform->calls[i].types.size(), 1u) << i;
        EXPECT_EQ(transform->calls[i].types[0], types[i]) << i;
        if (!std::isnan(values[i])) {
            EXPECT_EQ(transform->calls[i].values[0], values[i]) << i;
        }
    }
    // The view's property 0xa is first put to false and, after the image calls, to true.
    ASSERT_EQ(view->ids(), (std::vector<DISPID>{0xa, 0x1, 0x67, 0xa}));
    EXPECT_EQ(view->calls[0].flags, DISPATCH_PROPERTYPUT);
    EXPECT_EQ(view->calls[0].values[0], VARIANT_FALSE);
    EXPECT_EQ(view->calls[1].types[0], kArrayRef);
    EXPECT_EQ(view->calls[3].values[0], VARIANT_TRUE);

    // The frame itself, kept by the neutral adjustments away from edges (white may lose one
    // level to the blur).
    const Picture expected = DecodedByFfmpeg(pattern, 1, folder);
    const Picture frame = FromFrameImage(Gif().FrameImage.get());
    EXPECT_EQ(frame.width, 64);
    EXPECT_EQ(frame.height, 48);
    int compared = 0;
    EXPECT_LE(MaxDifferenceInFlatAreas(
                  frame, expected, false,
                  [](int x, int y) {
                      return std::pair{x, y};
                  },
                  &compared),
              1);
    // More than a quarter of the 64 x 48 = 3072 pixels, that is above 768, must have been flat and
    // compared.
    EXPECT_GT(compared, 64 * 48 / 4);
}

TEST_F(FramePipeline, EveryEffectInItsOrderAndForm) {
    FrameEffects e;
    e.Brightness = 10;
    e.Contrast = 50;
    e.Saturation = -40;
    e.Hue = 30;
    e.Red = -255;
    e.Green = 255;
    e.Blue = 7;
    e.Blur = 5;
    e.Sharpen = 100;
    e.FlipH = e.FlipV = e.Invert = VARIANT_TRUE;
    e.Width = 32;
    e.Height = 24;
    ASSERT_TRUE(RenderGifFrame(pattern, 3, e));
    // Frame 3 reaches the codec as index 2.
    EXPECT_EQ(codec->calls[0].values[1], 2.0);
    // Compared with the neutral run, the flips add 0x12d twice, inversion adds 0x15 with no
    // arguments, and the resize adds 0x12f.
    EXPECT_EQ(transform->ids(), (std::vector<DISPID>{0x1, 0x8, 0x9, 0xd, 0xb, 0xf, 0x10, 0x11, 0x70,
                                                     0x71, 0x12d, 0x12d, 0x15, 0x12f, 0x2}));
    const auto& c = transform->calls;
    EXPECT_EQ(c[1].values[0], 10);
    // Contrast 50 arrives as 1.5 and saturation -40 as -0.4, matching 0 arriving as 1.0 and 0.0 in
    // the neutral run. The other values pass through unchanged.
    EXPECT_DOUBLE_EQ(c[2].values[0], 1.5);
    EXPECT_DOUBLE_EQ(c[3].values[0], -0.4);
    EXPECT_EQ(c[4].values[0], 30.0);
    EXPECT_EQ(c[5].values[0], -255);
    EXPECT_EQ(c[6].values[0], 255);
    EXPECT_EQ(c[7].values[0], 7);
    EXPECT_EQ(c[8].values[0], 5.0);
    EXPECT_EQ(c[9].values[0], 100.0);
    EXPECT_EQ(c[10].types, std::vector<VARTYPE>{VT_BOOL});
    EXPECT_EQ(c[10].values[0], VARIANT_FALSE) << "left to right first";
    EXPECT_EQ(c[11].values[0], VARIANT_TRUE);
    EXPECT_TRUE(c[12].types.empty());
    EXPECT_EQ(c[13].types, (std::vector<VARTYPE>{kLongRef, kLongRef, VT_I4, VT_I4}));
    // The new width and height go by reference, followed by two zeros.
    EXPECT_EQ(c[13].values, (std::vector<double>{32, 24, 0, 0}));
    const Picture frame = FromFrameImage(Gif().FrameImage.get());
    EXPECT_EQ(frame.width, 32);
    EXPECT_EQ(frame.height, 24);
}

TEST_F(FramePipeline, ResizeNeedsBothSizes) {
    FrameEffects e;
    e.Height = 600;
    ASSERT_TRUE(RenderGifFrame(pattern, 1, e));
    const std::vector<DISPID> ids = transform->ids();
    // A height without a width leaves out the resize call, and the render still succeeds.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x12f), 0);
    // Only -1 counts as set.
    e.FlipH = 1;
    transform->calls.clear();
    ASSERT_TRUE(RenderGifFrame(pattern, 1, e));
    // With FlipH set to 1, the call list is still the neutral eleven.
    EXPECT_EQ(transform->calls.size(), 11u);
}

// Flips and inversion with the real transform, pixel for pixel against ffmpeg's frame.
TEST_F(FramePipeline, AdjustedPixelsMatchTheFrameFlippedAndInverted) {
    const Picture source = DecodedByFfmpeg(pattern, 4, folder);
    ASSERT_EQ(source.width, 64);
    FrameEffects e;
    e.FlipH = e.FlipV = e.Invert = VARIANT_TRUE;
    ASSERT_TRUE(RenderGifFrame(pattern, 4, e));
    const Picture frame = FromFrameImage(Gif().FrameImage.get());
    ASSERT_EQ(frame.width, 64);
    int compared = 0;
    EXPECT_LE(MaxDifferenceInFlatAreas(
                  frame, source, true,
                  [](int x, int y) {
                      // Both flips on a 64 x 48 frame map frame (x, y) to source (63 - x, 47 - y).
                      return std::pair{63 - x, 47 - y};
                  },
                  &compared),
              1);
    EXPECT_GT(compared, 64 * 48 / 4);
}

TEST_F(FramePipeline, TheViewShowsTheRenderedFrameAndIsClearedOnAFailure) {
    const Picture decoded = DecodedByFfmpeg(flat, 2, folder);
    ASSERT_EQ(decoded.width, 40);
    // The picture is a flat grey, so one channel of the first pixel gives the whole colour.
    const uint32_t grey = static_cast<uint8_t>(decoded.rgb[0]);
    const uint32_t colour = grey << 16 | grey << 8 | grey;
    FrameEffects e;
    ASSERT_TRUE(RenderGifFrame(flat, 2, e));
    EXPECT_EQ(ScreenCentre(), colour);
    e.Invert = VARIANT_TRUE;
    ASSERT_TRUE(RenderGifFrame(flat, 2, e));
    // Subtracting from 0xFFFFFF inverts each channel without borrowing. For example, 0x606060
    // becomes 0x9F9F9F.
    EXPECT_EQ(ScreenCentre(), 0xFFFFFFu - colour);

    // Frame 4 of three: the codec reports failure.
    codec->calls.clear();
    // The file has only three frames, so frame 4 reaches the codec as index 3, which fails.
    EXPECT_FALSE(RenderGifFrame(flat, 4, e));
    EXPECT_EQ(codec->calls[0].values[1], 3.0);
    ASSERT_EQ(recorded.messages.size(), 1u);
    EXPECT_EQ(recorded.messages[0], (Message{"Can't play this file!", 48, "Play"}));
    EXPECT_EQ(Gif().FrameImage.get(), nullptr);
    // After the failure, the frame image is dropped and the view's last call sets its image, so
    // the inverted grey no longer shows.
    EXPECT_EQ(view->calls.back().id, quarvo::view::DISPID_SetImage);
    EXPECT_NE(ScreenCentre(), 0xFFFFFFu - colour);
}

TEST_F(FramePipeline, AFailingCallShowsItsDescriptionOrTheOwnText) {
    FrameEffects e;
    // A failing call that has a description shows that description. An empty one falls back to the
    // pipeline's own text.
    transform->failures[0x9] = QStringLiteral("Contrast refused");
    EXPECT_FALSE(RenderGifFrame(pattern, 1, e));
    transform->failures[0x9] = QString();
    EXPECT_FALSE(RenderGifFrame(pattern, 1, e));
    EXPECT_EQ(recorded.messages, (std::vector<Message>{{"Contrast refused", 48, "Play"},
                                                       {"Can't play this file!", 48, "Play"}}));
    // With no view installed, the render fails with the general message.
    Hosted().view = nullptr;  // no view at all
    transform->failures.clear();
    EXPECT_FALSE(RenderGifFrame(pattern, 1, e));
    EXPECT_EQ(recorded.messages.back(), (Message{"Can't play this file!", 48, "Play"}));
    // The lowest 32-bit frame number also returns false.
    EXPECT_FALSE(RenderGifFrame(pattern, std::numeric_limits<int32_t>::min(), e));
}

// ---- opening --------------------------------------------------------------------------------

TEST_F(FramePipeline, OpeningSetsTheGlobalsAfterTheFirstRender) {
    const QString gif = TestGif("chi.gif");
    const auto probed = ProbeVideo(gif);
    ASSERT_TRUE(LoadAnimatedGif(gif));
    // SetUp reset the count to 0, and the first render runs before the new count is stored.
    EXPECT_EQ(playTime.text(), QStringLiteral("1 of 0")) << "the count is set after the render";
    EXPECT_EQ(Gif().CurrentGifPath, gif);
    // ProbeVideo's frame count and size are taken as the reference for what the codec and utility
    // report.
    EXPECT_EQ(Gif().GifFrameCount, probed.at("nb_read_frames").toInt());
    EXPECT_EQ(Gif().GifWidth, probed.at("width").toInt());
    EXPECT_EQ(Gif().GifHeight, probed.at("height").toInt());
    EXPECT_EQ(Gif().CustomRangeBegin, 1);
    EXPECT_EQ(Gif().CustomRangeEnd, Gif().GifFrameCount);
    EXPECT_EQ(utility->ids(), (std::vector<DISPID>{quarvo::utility::DISPID_GetWidth,
                                                   quarvo::utility::DISPID_GetHeight}));
    // When opening, the codec is first called with the path and a by-reference long.
    EXPECT_EQ(codec->calls[0].types, (std::vector<VARTYPE>{VT_BSTR, kLongRef}));
    EXPECT_TRUE(recorded.messages.empty());

    // A one-frame file opens as such.
    ASSERT_TRUE(LoadAnimatedGif(TestGif("hopper.gif")));
    EXPECT_EQ(Gif().GifFrameCount, 1);
    EXPECT_EQ(Gif().CustomRangeEnd, 1);
}

// Every GIF of the shared test data: opened or reported, never a crash; every frame of an
// opened one renders at the file's size. Pictures under 2 x 2 pixels are no images to the
// controls: the utility measures them as 0 and the transform leaves them as decoded.
TEST_F(FramePipeline, EveryTestGifOpensOrIsReported) {
    // The folder that holds chi.gif, taken as the shared test data.
    const QDir dir(QFileInfo(TestGif("chi.gif")).path());
    int opened = 0;
    for (const QString& name : dir.entryList({QStringLiteral("*.gif")}, QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        const size_t reportsBefore = recorded.reports.size();
        if (!LoadAnimatedGif(dir.filePath(name))) {
            // A failed open must leave either a new report or a message behind.
            EXPECT_TRUE(recorded.reports.size() > reportsBefore || !recorded.messages.empty());
            continue;
        }
        ++opened;
        FrameEffects e;
        // Renders at most the first 40 frames of each file.
        for (int32_t n = 1; n <= std::min(Gif().GifFrameCount, 40); ++n) {
            ASSERT_TRUE(RenderGifFrame(dir.filePath(name), n, e)) << n;
            const Picture frame = FromFrameImage(Gif().FrameImage.get());
            if (frame.width >= 2 && frame.height >= 2) {
                EXPECT_EQ(frame.width, Gif().GifWidth);
                EXPECT_EQ(frame.height, Gif().GifHeight);
            } else {
                EXPECT_EQ(Gif().GifWidth * Gif().GifHeight, 0);
            }
        }
    }
    // More than 20 files must open, so the loop cannot pass by rejecting everything.
    EXPECT_GT(opened, 20);
}

TEST_F(FramePipeline, AFileWithoutFramesIsReportedAndChangesNothing) {
    // A good file is opened first, so the state afterwards shows that the failed opens changed
    // nothing.
    ASSERT_TRUE(LoadAnimatedGif(flat));
    WriteFile(folder.file("notes.v1.txt"), "hello");
    WriteFile(folder.file("noext"), "hello");
    EXPECT_FALSE(LoadAnimatedGif(folder.file("notes.v1.txt")));
    EXPECT_FALSE(LoadAnimatedGif(folder.file("noext")));
    EXPECT_EQ(Gif().CurrentGifPath, flat);
    EXPECT_EQ(Gif().GifFrameCount, 3);
    EXPECT_EQ(Gif().GifWidth, 40);
    ASSERT_EQ(recorded.reports.size(), 2u);
    EXPECT_EQ(recorded.reports[0], (Message{"Failed to import files!", 0, "Failed"}));
    ASSERT_EQ(recorded.reportRows[0].size(), 1u);
    EXPECT_EQ(recorded.reportRows[0][0].fileName, QStringLiteral("notes.v1.txt"));
    EXPECT_EQ(recorded.reportRows[0][0].reason, QStringLiteral("its not Animated GIF"));
    // A name without an extension is reported with a trailing dot.
    EXPECT_EQ(recorded.reportRows[1][0].fileName, QStringLiteral("noext."));
    EXPECT_TRUE(recorded.messages.empty());
}

TEST_F(FramePipeline, OpeningFailures) {
    // A frame-count failure with no description shows "Can't open this file!" under "Open File".
    codec->failures[quarvo::imagecodec::DISPID_GetFrameCount] = QString();
    EXPECT_FALSE(LoadAnimatedGif(flat));
    codec->failures.clear();
    codec->failures[quarvo::imagecodec::DISPID_LoadFrame] = QStringLiteral("Decoder gone");
    EXPECT_FALSE(LoadAnimatedGif(flat));
    EXPECT_EQ(recorded.messages, (std::vector<Message>{{"Can't open this file!", 48, "Open File"},
                                                       {"Decoder gone", 48, "Play"}}));
    // Both opens failed, so the count stays at SetUp's 0.
    EXPECT_EQ(Gif().GifFrameCount, 0);
}

// ---- saving ---------------------------------------------------------------------------------

struct WriterCase {
    // The format number passed to SaveGifFrame, from 0 to 10 in the cases below.
    int code;
    const char* extension;
    DISPID writer;
    // Lossy JPEG and JPEG 2000 allow 6 and WMF allows 8; every other format must match exactly.
    double tolerance;  // mean channel difference after decoding
};

TEST_F(FramePipeline, SaveWritesEachFormatThroughItsWriter) {
    namespace ic = quarvo::imagecodec;
    const WriterCase cases[] = {
        {0, "bmp", ic::DISPID_SaveBmp, 0},  {1, "jpg", ic::DISPID_SaveJpeg, 6},
        {2, "gif", ic::DISPID_SaveGif, 0},  {3, "j2k", ic::DISPID_SaveJ2k, 6},
        {4, "emf", ic::DISPID_SaveEmf, 0},  {5, "pcx", ic::DISPID_SavePcx, 0},
        {6, "png", ic::DISPID_SavePng, 0},  {7, "tga", ic::DISPID_SaveTga, 0},
        {8, "ras", ic::DISPID_SaveRas, 0},  {9, "tif", ic::DISPID_SaveTiff, 0},
        {10, "wmf", ic::DISPID_SaveWmf, 8},
    };
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.extension);
        codec->calls.clear();
        const QString output = folder.file(QStringLiteral("2.") + QLatin1String(c.extension));
        FrameEffects e;
        ASSERT_TRUE(SaveGifFrame(pattern, output, 2, e, c.code));
        // Read after the save, so it is exactly the frame that was handed to the writer.
        const Picture expected = FromFrameImage(Gif().FrameImage.get());  // the frame written
        // Each save loads the frame, sets JPEG quality to 90 whatever the format, and calls that
        // format's writer.
        EXPECT_EQ(codec->ids(),
                  (std::vector<DISPID>{ic::DISPID_LoadFrame, ic::DISPID_SetJpegQuality, c.writer}));
        EXPECT_EQ(codec->calls[1].values[0], 90.0);
        EXPECT_EQ(codec->calls[2].types, (std::vector<VARTYPE>{kArrayRef, VT_BSTR, kBoolRef}));

        QString readable = output;
        if (c.code == kImageEmf) {
            // emf2svg renders the metafile's bitmap as an embedded PNG.
            const QString svg = output + QStringLiteral(".svg");
            ASSERT_EQ(RunTool("emf2svg-conv", {"-i", output, "-o", svg}).exitCode, 0);
            QFile file(svg);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            // indexOf returns -1 when the marker is missing, and -1 + 7 = 6, which the next check
            // rejects.
            const qsizetype start = text.indexOf("base64,") + 7;
            ASSERT_GT(start, 6);
            readable = output + QStringLiteral(".png");
            // The base64 payload runs from the marker to the next double quote.
            WriteFile(readable,
                      QByteArray::fromBase64(text.mid(start, text.indexOf('"', start) - start)));
        }
        if (c.code == kImageTga) {
            // ImageMagick 6 reads TGA rows upside down; ffmpeg follows the format.
            readable = output + QStringLiteral(".ppm");
            ASSERT_EQ(
                RunTool("ffmpeg", {"-v", "error", "-i", output, "-pix_fmt", "rgb24", readable})
                    .exitCode,
                0);
        }
        if (c.code == kImageWmf) {
            // ImageMagick draws the metafile at the screen's 96 dots per inch.
            readable = output + QStringLiteral(".png");
            ASSERT_EQ(RunTool("convert", {"-density", "96", output, readable}).exitCode, 0);
        }
        const auto decoded = DecodeWithImageMagick(readable);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->width, 64);
        EXPECT_EQ(decoded->height, 48);
        EXPECT_LE(MeanDifference(decoded->bytes, expected.rgb), c.tolerance);
    }
}

TEST_F(FramePipeline, SaveFailures) {
    FrameEffects e;
    const QString output = folder.file("11.xyz");
    // Codes 11 and -1 lie outside 0 to 10: nothing is written and no message is shown, yet the
    // frame is still rendered.
    EXPECT_FALSE(SaveGifFrame(pattern, output, 3, e, 11));
    EXPECT_FALSE(SaveGifFrame(pattern, output, 3, e, -1));
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_EQ(Gif().CurrentFrameNumber, 3) << "the frame was rendered";
    EXPECT_TRUE(recorded.messages.empty());

    // A frame that cannot be decoded leaves nothing to write, and only its render is told.
    EXPECT_FALSE(SaveGifFrame(pattern, folder.file("9.bmp"), 9, e, kImageBmp));
    EXPECT_FALSE(QFile::exists(folder.file("9.bmp")));
    // A file the codec cannot write is told with its path and the system's reason.
    const QString unwritable = folder.file("missing/1.png");
    EXPECT_FALSE(SaveGifFrame(pattern, unwritable, 1, e, kImagePng));
    // With an empty description, the failed TGA write shows the plain text without a path.
    codec->failures[quarvo::imagecodec::DISPID_SaveTga] = QString();
    EXPECT_FALSE(SaveGifFrame(pattern, folder.file("1.tga"), 1, e, kImageTga));
    EXPECT_EQ(recorded.messages, (std::vector<Message>{{"Can't play this file!", 48, "Play"},
                                                       {"Can't save this file!\r\n" + unwritable +
                                                            "\r\nNo such file or directory",
                                                        48, "Save"},
                                                       {"Can't save this file!", 48, "Save"}}));
}

// A queued frame that cannot be written is told once, by its own path and the system's reason,
// whether the next frame's queueing or the wait finds the failure; the frame queued after it
// is never written.
TEST_F(FramePipeline, QueuedSaveFailureNamesTheFailedFile) {
    FrameEffects e;
    const QString unwritable = folder.file("missing/1.png");
    const QString next = folder.file("2.png");
    ASSERT_TRUE(QueueGifFrame(pattern, unwritable, 1, e, kImagePng));
    const bool nextQueued = QueueGifFrame(pattern, next, 2, e, kImagePng);
    const bool allWritten = FinishQueuedFrames();
    // Either queueing the second frame or the wait has to report the failure.
    EXPECT_FALSE(nextQueued && allWritten);
    EXPECT_FALSE(QFile::exists(next));
    EXPECT_EQ(recorded.messages, (std::vector<Message>{{"Can't save this file!\r\n" + unwritable +
                                                            "\r\nNo such file or directory",
                                                        48, "Save"}}));
    // The failure was already reported, so a second wait with nothing queued succeeds.
    EXPECT_TRUE(FinishQueuedFrames()) << "the failure belongs to the frames before the wait";
}

}  // namespace
