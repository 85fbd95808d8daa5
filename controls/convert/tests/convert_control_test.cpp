// The ImageConvert control as a client uses it: the transform and codec libraries registered
// first (the control creates both by class identifier), the control called by dispatch
// identifier and through its table, files written and checked with ImageMagick.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "codec/ImageCodecLib.hpp"
#include "comlite/guid.hpp"
#include "comlite/registry.hpp"
#include "convert_testing.hpp"
#include "dispatch_call.hpp"
#include "fake_helpers.hpp"
#include "quarvo/ImageConvertLib.hpp"
#include "quarvo/ImageTransformLib.hpp"
#include "server_library.hpp"

namespace quarvo::convert {
namespace {

namespace fs = std::filesystem;
using convert_testing::Bstr;
using convert_testing::Rgb;
using testing_support::i4;
using testing_support::r8;
using testing_support::ServerLibrary;

// The two helper libraries, registered once per test process; a test may take one away for a
// while with Unregistered.
struct HelperLibraries {
    ServerLibrary transform{"QuarvoImageTransform"};
    ServerLibrary codec{"ImageCodec"};

    static HelperLibraries& registered() {
        static HelperLibraries* libraries = [] {
            auto* created = new HelperLibraries;
            EXPECT_EQ(created->transform.registerServer(), S_OK) << created->transform.path;
            EXPECT_EQ(created->codec.registerServer(), S_OK) << created->codec.path;
            return created;
        }();
        return *libraries;
    }
};

// Removes a library's registration for the life of the object.
class Unregistered {
  public:
    explicit Unregistered(ServerLibrary& library) : library_(library) {
        EXPECT_EQ(library_.unregisterServer(), S_OK);
    }
    ~Unregistered() { library_.registerServer(); }
    Unregistered(const Unregistered&) = delete;
    Unregistered& operator=(const Unregistered&) = delete;

  private:
    ServerLibrary& library_;
};

// A 2 x 2 picture, top row first: (10,20,30) (110,120,130) / (50,60,70) (250,0,90).
Rgb twoByTwo() {
    return {2, 2, {10, 20, 30, 110, 120, 130, 50, 60, 70, 250, 0, 90}};
}

// A 32 x 32 picture of four flat colours and a white diagonal.
constexpr int kPatternSide = 32;
Rgb blockPattern() {
    constexpr int half = kPatternSide / 2;
    Rgb picture{kPatternSide, kPatternSide, {}};
    for (int y = 0; y < kPatternSide; ++y) {
        for (int x = 0; x < kPatternSide; ++x) {
            const bool diagonal = x == y;
            picture.bytes.push_back(diagonal ? 255 : static_cast<uint8_t>(x < half ? 200 : 20));
            picture.bytes.push_back(diagonal ? 255 : static_cast<uint8_t>(y < half ? 40 : 160));
            picture.bytes.push_back(diagonal ? 255 : 90);
        }
    }
    return picture;
}

// The picture after Brightness(+10) once.
Rgb twoByTwoBrighter() {
    Rgb picture = twoByTwo();
    for (uint8_t& byte : picture.bytes) {
        byte = static_cast<uint8_t>(std::min(255, byte + 10));
    }
    return picture;
}

class ConvertControl : public ::testing::Test {
  protected:
    void SetUp() override {
        HelperLibraries::registered();
        control = createControl();
        ASSERT_NE(control, nullptr) << library.path;
        source = folder.file("source.bmp");
        ASSERT_TRUE(convert_testing::writePicture(twoByTwo(), "bmp3:" + source));
    }
    void TearDown() override {
        if (control != nullptr) {
            control->Release();
        }
    }

    IDispatch* createControl() {
        return library.create<IDispatch>(CLSID_ImageConvert, IID_IDispatch);
    }

    HRESULT invoke(IDispatch* object, DISPID id, WORD flags, std::vector<VARIANT> args,
                   VARIANT* result = nullptr) {
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPID named = DISPID_PROPERTYPUT;
        const bool put = flags == DISPATCH_PROPERTYPUT;
        DISPPARAMS params{reversed.data(), put ? &named : nullptr,
                          static_cast<UINT>(reversed.size()), put ? 1u : 0u};
        exception = EXCEPINFO{};
        UINT argErr = 0;
        return object->Invoke(id, IID_NULL, 0, flags, &params, result, &exception, &argErr);
    }

    HRESULT queue(DISPID id, std::vector<VARIANT> args = {}) {
        return invoke(control, id, DISPATCH_METHOD, std::move(args));
    }

    // Runs a conversion member; its Success (the member itself must return S_OK).
    VARIANT_BOOL convert(DISPID id, const std::string& from, const std::string& to,
                         IDispatch* object = nullptr) {
        Bstr sourcePath(from);
        Bstr destinationPath(to);
        VARIANT_BOOL success = 7;
        EXPECT_EQ(invoke(object != nullptr ? object : control, id, DISPATCH_METHOD,
                         {convert_testing::bstrArg(sourcePath.get()),
                          convert_testing::bstrArg(destinationPath.get()),
                          convert_testing::boolRef(&success)}),
                  S_OK);
        return success;
    }

    LONG getProperty(DISPID id) {
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(invoke(control, id, DISPATCH_PROPERTYGET, {}, &result), S_OK);
        EXPECT_EQ(result.vt, VT_I4);
        return result.lVal;
    }

    HRESULT putProperty(DISPID id, LONG value) {
        return invoke(control, id, DISPATCH_PROPERTYPUT, {i4(value)});
    }

    // The control's own table, as a C++ client calls it.
    IImageConvert* table() {
        IImageConvert* object = nullptr;
        EXPECT_EQ(control->QueryInterface(IID_IImageConvert, reinterpret_cast<void**>(&object)),
                  S_OK);
        if (object != nullptr) {
            object->Release();  // the test keeps the control alive
        }
        return object;
    }

    ServerLibrary library{"QuarvoImageConvert"};
    IDispatch* control = nullptr;
    EXCEPINFO exception{};
    convert_testing::TempFolder folder;
    std::string source;
};

// ---- the dispatch table ---------------------------------------------------------------------

TEST_F(ConvertControl, NamesMapToTheirDispatchIdentifiers) {
    const std::vector<std::pair<std::u16string, DISPID>> names{
        {u"ConvertToBmp", 0x1},      {u"ConvertToWmf", 0x2},     {u"ConvertToEmf", 0x3},
        {u"ConvertToJpeg", 0x4},     {u"ConvertToGif", 0x5},     {u"ConvertToPng", 0x6},
        {u"ConvertToTiff", 0x7},     {u"ConvertToPcx", 0x8},     {u"ConvertToTga", 0x9},
        {u"ConvertToRas", 0xa},      {u"ConvertToJ2k", 0xb},     {u"JpegQuality", 0x3e9},
        {u"TiffCompression", 0x3ea}, {u"SetAutocontrast", 0x65}, {u"SetAutolevels", 0x66},
        {u"SetBrightness", 0x67},    {u"SetContrast", 0x68},     {u"SetGamma", 0x69},
        {u"SetEqualize", 0x6a},      {u"SetRed", 0x6b},          {u"SetGreen", 0x6c},
        {u"SetBlue", 0x6d},          {u"SetHue", 0x6e},          {u"SetLightness", 0x6f},
        {u"SetSaturation", 0x70},    {u"SetAutocrop", 0x71},     {u"SetResize", 0x72},
    };
    for (const auto& [name, expected] : names) {
        std::u16string text = name;
        LPOLESTR names1[] = {text.data()};
        DISPID id = -1;
        EXPECT_EQ(control->GetIDsOfNames(IID_NULL, names1, 1, 0, &id), S_OK);
        EXPECT_EQ(id, expected);
    }
}

// As the program creates it: by class identifier once its library is registered, used
// through its own table.
TEST_F(ConvertControl, CreatedByClassIdentifierAndCalledThroughItsTable) {
    ASSERT_EQ(library.registerServer(), S_OK);
    IImageConvert* created = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ImageConvert, nullptr, CLSCTX_ALL, IID_IImageConvert,
                               reinterpret_cast<void**>(&created)),
              S_OK);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->SetBrightness(10), S_OK);
    LONG quality = 0;
    EXPECT_EQ(created->put_JpegQuality(90), S_OK);
    EXPECT_EQ(created->get_JpegQuality(&quality), S_OK);
    EXPECT_EQ(quality, 90);
    Bstr from(source);
    Bstr to(folder.file("table.bmp"));
    VARIANT_BOOL success = 7;
    EXPECT_EQ(created->ConvertToBmp(from.get(), to.get(), &success), S_OK);
    EXPECT_EQ(success, VARIANT_TRUE);
    EXPECT_EQ(convert_testing::readPicture(folder.file("table.bmp")), twoByTwoBrighter());
    created->Release();
}

// ---- conversions with the real components ------------------------------------------------------

// Brightness, then red, then a bilinear resize from 2 x 2 to 3 x 3, worked out by hand:
// brightness +10 clamps 260 to 255; red -20; the new middle rows and columns are the
// averages of their two neighbours and the centre that of all four, halves rounded up.
TEST_F(ConvertControl, QueuedAdjustmentsReachThePixelsInOrder) {
    ASSERT_EQ(queue(DISPID_SetBrightness, {i4(10)}), S_OK);
    ASSERT_EQ(queue(DISPID_SetRed, {i4(-20)}), S_OK);
    ASSERT_EQ(queue(DISPID_SetResize, {i4(3), i4(3)}), S_OK);
    const std::string output = folder.file("adjusted.png");
    ASSERT_EQ(convert(DISPID_ConvertToPng, source, output), VARIANT_TRUE);

    const Rgb expected{3, 3, {0,  30, 40, 50,  80, 90, 100, 130, 140,  //
                              20, 50, 60, 94,  60, 90, 168, 70,  120,  //
                              40, 70, 80, 138, 40, 90, 235, 10,  100}};
    EXPECT_EQ(convert_testing::readPicture(output), expected);

    // The queue served that conversion only: the next one saves the image as it is.
    const std::string again = folder.file("again.png");
    ASSERT_EQ(convert(DISPID_ConvertToPng, source, again), VARIANT_TRUE);
    EXPECT_EQ(convert_testing::readPicture(again), twoByTwo());
}

struct FormatCase {
    DISPID id;
    const char* extension;
    // Mean channel difference after decoding (-1: not decoded, the header is checked). JPEG
    // 2000 at the default quality compresses this small picture about 13:1.
    double tolerance;
    std::vector<uint8_t> header;
};

TEST_F(ConvertControl, EveryConversionWritesAValidFileOfItsFormat) {
    const std::string input = folder.file("pattern.png");
    ASSERT_TRUE(convert_testing::writePicture(blockPattern(), input));
    const std::vector<FormatCase> formats{
        {DISPID_ConvertToBmp, "bmp", 0, {'B', 'M'}},
        {DISPID_ConvertToWmf, "wmf", -1, {0xD7, 0xCD, 0xC6, 0x9A}},
        {DISPID_ConvertToEmf, "emf", -1, {0x01, 0x00, 0x00, 0x00}},
        {DISPID_ConvertToJpeg, "jpg", 8, {0xFF, 0xD8, 0xFF}},
        {DISPID_ConvertToGif, "gif", 0, {'G', 'I', 'F', '8'}},
        {DISPID_ConvertToPng, "png", 0, {0x89, 'P', 'N', 'G'}},
        {DISPID_ConvertToTiff, "tif", 0, {}},
        {DISPID_ConvertToPcx, "pcx", 0, {0x0A}},
        {DISPID_ConvertToTga, "tga", 0, {}},
        {DISPID_ConvertToRas, "ras", 0, {0x59, 0xA6, 0x6A, 0x95}},
        {DISPID_ConvertToJ2k, "j2k", 32, {0xFF, 0x4F, 0xFF, 0x51}},
    };
    for (const FormatCase& format : formats) {
        SCOPED_TRACE(format.extension);
        const std::string output = folder.file(std::string("out.") + format.extension);
        ASSERT_EQ(convert(format.id, input, output), VARIANT_TRUE);
        const std::vector<uint8_t> bytes = convert_testing::fileBytes(output);
        ASSERT_GE(bytes.size(), format.header.size());
        EXPECT_TRUE(std::equal(format.header.begin(), format.header.end(), bytes.begin()));
        if (format.tolerance < 0) {
            continue;
        }
        const auto decoded = convert_testing::readPicture(output);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, kPatternSide);
        EXPECT_EQ(decoded->height, kPatternSide);
        const double difference = convert_testing::meanDifference(*decoded, blockPattern());
        EXPECT_LE(difference, format.tolerance);
    }
    // An enhanced metafile names itself " EMF" at byte 40.
    const std::vector<uint8_t> emf = convert_testing::fileBytes(folder.file("out.emf"));
    ASSERT_GE(emf.size(), 44u);
    EXPECT_EQ(std::string(emf.begin() + 40, emf.begin() + 44), " EMF");
}

// A picture with fine detail, which a low JPEG quality visibly coarsens.
Rgb noisyPicture(int64_t side) {
    Rgb picture{side, side, {}};
    uint32_t state = 12345;
    for (int64_t i = 0; i < side * side * 3; ++i) {
        state = state * 1103515245u + 12345u;
        picture.bytes.push_back(static_cast<uint8_t>(state >> 24));
    }
    return picture;
}

TEST_F(ConvertControl, QualityAndCompressionAreKeptAsGivenAndReachTheCodec) {
    EXPECT_EQ(getProperty(DISPID_JpegQuality), 75);
    EXPECT_EQ(getProperty(DISPID_TiffCompression), 1);
    for (LONG value : {150, -5, 0}) {
        EXPECT_EQ(putProperty(DISPID_JpegQuality, value), S_OK);
        EXPECT_EQ(getProperty(DISPID_JpegQuality), value);
        EXPECT_EQ(putProperty(DISPID_TiffCompression, value), S_OK);
        EXPECT_EQ(getProperty(DISPID_TiffCompression), value);
    }

    const std::string input = folder.file("noise.png");
    ASSERT_TRUE(convert_testing::writePicture(noisyPicture(32), input));
    auto sizeAt = [&](DISPID property, LONG value, DISPID conversion, const std::string& name) {
        EXPECT_EQ(putProperty(property, value), S_OK);
        const std::string output = folder.file(name);
        EXPECT_EQ(convert(conversion, input, output), VARIANT_TRUE);
        return fs::file_size(output);
    };
    EXPECT_GT(sizeAt(DISPID_JpegQuality, 100, DISPID_ConvertToJpeg, "best.jpg"),
              sizeAt(DISPID_JpegQuality, 1, DISPID_ConvertToJpeg, "worst.jpg"));
    EXPECT_GT(sizeAt(DISPID_JpegQuality, 100, DISPID_ConvertToJ2k, "best.j2k"),
              sizeAt(DISPID_JpegQuality, 1, DISPID_ConvertToJ2k, "worst.j2k"));

    const std::string flat = folder.file("flat.png");
    ASSERT_TRUE(
        convert_testing::writePicture(Rgb{64, 64, std::vector<uint8_t>(64 * 64 * 3, 77)}, flat));
    EXPECT_EQ(putProperty(DISPID_TiffCompression, 0), S_OK);
    ASSERT_EQ(convert(DISPID_ConvertToTiff, flat, folder.file("plain.tif")), VARIANT_TRUE);
    EXPECT_EQ(putProperty(DISPID_TiffCompression, 1), S_OK);
    ASSERT_EQ(convert(DISPID_ConvertToTiff, flat, folder.file("packed.tif")), VARIANT_TRUE);
    EXPECT_GT(fs::file_size(folder.file("plain.tif")), fs::file_size(folder.file("packed.tif")));
}

// ---- the queue limit --------------------------------------------------------------------------

TEST_F(ConvertControl, TheTwoHundredFiftySeventhAdjustmentFailsUntilAConversionEmptiesTheQueue) {
    const std::vector<std::pair<DISPID, std::vector<VARIANT>>> setters{
        {DISPID_SetAutocontrast, {}},     {DISPID_SetAutolevels, {}},
        {DISPID_SetBrightness, {i4(1)}},  {DISPID_SetContrast, {r8(1.0)}},
        {DISPID_SetGamma, {r8(1.0)}},     {DISPID_SetEqualize, {r8(0.5)}},
        {DISPID_SetRed, {i4(1)}},         {DISPID_SetGreen, {i4(1)}},
        {DISPID_SetBlue, {i4(1)}},        {DISPID_SetHue, {r8(1.0)}},
        {DISPID_SetLightness, {r8(1.0)}}, {DISPID_SetSaturation, {r8(1.0)}},
        {DISPID_SetAutocrop, {}},         {DISPID_SetResize, {i4(4), i4(4)}},
    };
    for (int i = 0; i < 256; ++i) {
        const auto& [id, args] = setters[static_cast<size_t>(i) % setters.size()];
        ASSERT_EQ(queue(id, args), S_OK) << i;
    }
    for (const auto& [id, args] : setters) {
        EXPECT_EQ(queue(id, args), DISP_E_EXCEPTION) << id;
        EXPECT_EQ(exception.scode, E_FAIL) << id;
    }
    // Through the table: the same refusal, for real-valued levels too (even a NaN).
    IImageConvert* direct = table();
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->SetBrightness(5), E_FAIL);
    EXPECT_EQ(direct->SetGamma(std::numeric_limits<double>::quiet_NaN()), E_FAIL);
    EXPECT_EQ(direct->SetResize(4, 4), E_FAIL);

    ASSERT_EQ(convert(DISPID_ConvertToBmp, source, folder.file("full.bmp")), VARIANT_TRUE);
    EXPECT_EQ(queue(DISPID_SetBrightness, {i4(1)}), S_OK);
    EXPECT_EQ(direct->SetAutocrop(), S_OK);
}

// ---- failures ---------------------------------------------------------------------------------

TEST_F(ConvertControl, AMissingSourceFailsWritesNothingAndKeepsTheQueue) {
    ASSERT_EQ(queue(DISPID_SetBrightness, {i4(10)}), S_OK);
    const std::string output = folder.file("never.png");
    EXPECT_EQ(convert(DISPID_ConvertToPng, folder.file("missing.bmp"), output), VARIANT_FALSE);
    EXPECT_FALSE(fs::exists(output));

    const std::string later = folder.file("later.png");
    ASSERT_EQ(convert(DISPID_ConvertToPng, source, later), VARIANT_TRUE);
    EXPECT_EQ(convert_testing::readPicture(later), twoByTwoBrighter());
}

// A failed save keeps the queue (it is only emptied by a conversion that wrote its file), so
// a second attempt to another place writes the adjusted image, adjusted once.
TEST_F(ConvertControl, AnUnwritableDestinationFailsAndKeepsTheQueueForTheNextAttempt) {
    ASSERT_EQ(queue(DISPID_SetBrightness, {i4(10)}), S_OK);
    const std::string nowhere = folder.file("no-such-folder/out.png");
    EXPECT_EQ(convert(DISPID_ConvertToPng, source, nowhere), VARIANT_FALSE);
    EXPECT_EQ(convert(DISPID_ConvertToBmp, source, folder.file("")), VARIANT_FALSE);
    EXPECT_FALSE(fs::exists(nowhere));

    const std::string retry = folder.file("retry.png");
    ASSERT_EQ(convert(DISPID_ConvertToPng, source, retry), VARIANT_TRUE);
    EXPECT_EQ(convert_testing::readPicture(retry), twoByTwoBrighter());
}

TEST_F(ConvertControl, OddArgumentsNeverCrash) {
    // Null paths by dispatch and through the table, also without a Success slot.
    EXPECT_EQ(convert(DISPID_ConvertToPng, "", ""), VARIANT_FALSE);
    VARIANT_BOOL success = 7;
    EXPECT_EQ(invoke(control, DISPID_ConvertToGif, DISPATCH_METHOD,
                     {convert_testing::bstrArg(nullptr), convert_testing::bstrArg(nullptr),
                      convert_testing::boolRef(&success)}),
              S_OK);
    EXPECT_EQ(success, VARIANT_FALSE);
    IImageConvert* direct = table();
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->ConvertToJ2k(nullptr, nullptr, nullptr), S_OK);
    Bstr sourcePath(source);
    Bstr output(folder.file("no-flag.png"));
    EXPECT_EQ(direct->ConvertToPng(sourcePath.get(), output.get(), nullptr), S_OK);
    EXPECT_TRUE(fs::exists(folder.file("no-flag.png")));
    EXPECT_EQ(direct->get_JpegQuality(nullptr), E_POINTER);

    // Extreme levels reach the transform held to the long range; they do not crash.
    for (double level : {1e300, -1e300, 2147483.648}) {
        EXPECT_EQ(queue(DISPID_SetContrast, {r8(level)}), S_OK);
        EXPECT_EQ(queue(DISPID_SetHue, {r8(level)}), S_OK);
    }
    EXPECT_EQ(queue(DISPID_SetBrightness, {i4(std::numeric_limits<LONG>::min())}), S_OK);
    EXPECT_EQ(convert(DISPID_ConvertToBmp, source, folder.file("extreme.bmp")), VARIANT_TRUE);
}

TEST_F(ConvertControl, ANonFiniteLevelQueuesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (DISPID id : {DISPID_SetContrast, DISPID_SetGamma, DISPID_SetEqualize, DISPID_SetHue,
                      DISPID_SetLightness, DISPID_SetSaturation}) {
        EXPECT_EQ(queue(id, {r8(nan)}), S_OK);
        EXPECT_EQ(queue(id, {r8(-inf)}), S_OK);
    }
    // Contrast 0 would turn every channel into the mean: it had no effect, nor any of the rest.
    const std::string output = folder.file("same.png");
    ASSERT_EQ(convert(DISPID_ConvertToPng, source, output), VARIANT_TRUE);
    EXPECT_EQ(convert_testing::readPicture(output), twoByTwo());
}

// Width and height reach the transform as given: a height of 10000 or more is honoured and
// a negative one changes nothing, where packing both into width x 10000 + height would give
// 3 x 1 (nothing) and 2 x 9995.
TEST_F(ConvertControl, ResizeKeepsWidthAndHeightApart) {
    ASSERT_EQ(queue(DISPID_SetResize, {i4(2), i4(10001)}), S_OK);
    const std::string tall = folder.file("tall.png");
    ASSERT_EQ(convert(DISPID_ConvertToPng, source, tall), VARIANT_TRUE);
    const auto tallPicture = convert_testing::readPicture(tall);
    ASSERT_TRUE(tallPicture);
    EXPECT_EQ(tallPicture->width, 2);
    EXPECT_EQ(tallPicture->height, 10001);

    ASSERT_EQ(queue(DISPID_SetResize, {i4(3), i4(-5)}), S_OK);
    const std::string same = folder.file("same.png");
    ASSERT_EQ(convert(DISPID_ConvertToPng, source, same), VARIANT_TRUE);
    EXPECT_EQ(convert_testing::readPicture(same), twoByTwo());
}

// ---- what reaches the transform ----------------------------------------------------------------

// Names the recording stand-in as the transform's server for the life of the object; a
// control built meanwhile keeps its stand-in after that.
class StandInTransform {
  public:
    StandInTransform() {
        saved_ = com::registry::getString(HKEY_CLASSES_ROOT, key_, "");
        EXPECT_TRUE(
            com::registry::setString(HKEY_CLASSES_ROOT, key_, "", QUARVO_FAKE_TRANSFORM_PATH));
        library_ = dlopen(QUARVO_FAKE_TRANSFORM_PATH, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(library_, nullptr) << dlerror();
        if (library_ != nullptr) {
            latestCalls_ =
                reinterpret_cast<const void* (*)()>(dlsym(library_, "FakeTransformCalls"));
        }
    }
    ~StandInTransform() {
        com::registry::setString(HKEY_CLASSES_ROOT, key_, "", saved_.value_or(""));
    }
    StandInTransform(const StandInTransform&) = delete;
    StandInTransform& operator=(const StandInTransform&) = delete;

    // The calls that the stand-in created last has received.
    std::vector<convert_testing::Call> calls() const {
        const void* log = latestCalls_ != nullptr ? latestCalls_() : nullptr;
        return log != nullptr ? *static_cast<const std::vector<convert_testing::Call>*>(log)
                              : std::vector<convert_testing::Call>{};
    }

  private:
    std::string key_ =
        "CLSID\\" + com::guidToString(transform::CLSID_ImageTransform) + "\\InprocServer32";
    std::optional<std::string> saved_;
    void* library_ = nullptr;
    const void* (*latestCalls_)() = nullptr;
};

// Every setter queues its operation with the stored value of the queue's table (real levels
// as thousandths, truncated toward zero, applied as value x 0.001), in the order queued, between
// SetImage and GetImage; an empty queue never reaches the transform, and a conversion serves
// one file only.
TEST_F(ConvertControl, EverySetterReachesItsTransformOperationWithItsStoredValue) {
    using convert_testing::Call;
    StandInTransform standIn;
    IDispatch* converter = createControl();
    ASSERT_NE(converter, nullptr);
    auto set = [&](DISPID id, std::vector<VARIANT> args = {}) {
        EXPECT_EQ(invoke(converter, id, DISPATCH_METHOD, std::move(args)), S_OK) << id;
    };

    EXPECT_EQ(convert(DISPID_ConvertToJpeg, source, folder.file("plain.jpg"), converter),
              VARIANT_TRUE);
    EXPECT_TRUE(standIn.calls().empty());

    set(DISPID_SetAutocontrast);
    set(DISPID_SetAutolevels);
    set(DISPID_SetBrightness, {i4(-30)});
    set(DISPID_SetContrast, {r8(0.5)});
    set(DISPID_SetGamma, {r8(1.2345)});
    set(DISPID_SetEqualize, {r8(0.0519)});
    set(DISPID_SetRed, {i4(255)});
    set(DISPID_SetGreen, {i4(-255)});
    set(DISPID_SetBlue, {i4(7)});
    set(DISPID_SetHue, {r8(-0.0004)});
    set(DISPID_SetLightness, {r8(-12.5)});
    set(DISPID_SetSaturation, {r8(1.003)});
    set(DISPID_SetAutocrop);
    set(DISPID_SetResize, {i4(640), i4(480)});
    set(DISPID_SetBrightness, {i4(12)});
    EXPECT_TRUE(standIn.calls().empty());  // nothing runs before a conversion

    EXPECT_EQ(convert(DISPID_ConvertToJpeg, source, folder.file("adjusted.jpg"), converter),
              VARIANT_TRUE);
    const std::vector<Call> expected{
        {"SetImage", {}},
        {"Autocontrast", {}},
        {"Autolevels", {}},
        {"Brightness", {-30}},
        {"Contrast", {500 * 0.001}},
        {"Gamma", {1234 * 0.001}},
        {"Equalize", {51 * 0.001}},  // 0.051000000000000004, not 51 / 1000
        {"Red", {255}},
        {"Green", {-255}},
        {"Blue", {7}},
        {"Hue", {0 * 0.001}},
        {"Lightness", {-12500 * 0.001}},
        {"Saturation", {1002 * 0.001}},  // 1.003 x 1000 is 1002.99... in doubles
        {"Autocrop", {}},
        {"Resize", {640, 480, 1, 0}},  // bilinear, back colour 0
        {"Brightness", {12}},
        {"GetImage", {}},
    };
    EXPECT_EQ(standIn.calls(), expected);

    // The next file gets no adjustments unless they are queued again.
    EXPECT_EQ(convert(DISPID_ConvertToJpeg, source, folder.file("next.jpg"), converter),
              VARIANT_TRUE);
    EXPECT_EQ(standIn.calls(), expected);
    converter->Release();
}

// ---- missing helpers ----------------------------------------------------------------------------

TEST_F(ConvertControl, WithoutARegisteredCodecEveryConversionFailsAndTheRestWorks) {
    IDispatch* orphan = nullptr;
    {
        Unregistered gone(HelperLibraries::registered().codec);
        orphan = createControl();
    }
    ASSERT_NE(orphan, nullptr);
    for (DISPID id = DISPID_ConvertToBmp; id <= DISPID_ConvertToJ2k; ++id) {
        const std::string output = folder.file("orphan-" + std::to_string(id));
        EXPECT_EQ(convert(id, source, output, orphan), VARIANT_FALSE) << id;
        EXPECT_FALSE(fs::exists(output));
    }
    EXPECT_EQ(invoke(orphan, DISPID_SetBrightness, DISPATCH_METHOD, {i4(5)}), S_OK);
    EXPECT_EQ(invoke(orphan, DISPID_JpegQuality, DISPATCH_PROPERTYPUT, {i4(50)}), S_OK);
    orphan->Release();
}

TEST_F(ConvertControl, WithoutARegisteredTransformEvenAPlainConversionFails) {
    IDispatch* orphan = nullptr;
    {
        Unregistered gone(HelperLibraries::registered().transform);
        orphan = createControl();
    }
    ASSERT_NE(orphan, nullptr);
    const std::string output = folder.file("plain.bmp");
    EXPECT_EQ(convert(DISPID_ConvertToBmp, source, output, orphan), VARIANT_FALSE);
    EXPECT_FALSE(fs::exists(output));
    orphan->Release();

    // Registered again, a new control converts.
    EXPECT_EQ(convert(DISPID_ConvertToBmp, source, output), VARIANT_TRUE);
}

}  // namespace
}  // namespace quarvo::convert
