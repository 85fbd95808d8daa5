// The ImageCodec component as its clients use it: loaded by its entry points or created by
// class identifier after registration, called through IImageCodec's table and through
// IDispatch by dispatch identifier.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "codec/ImageCodecLib.hpp"
#include "comlite/utf.hpp"
#include "dispatch_call.hpp"
#include "reference.h"
#include "server_library.hpp"

namespace quarvo::imagecodec {
namespace {

namespace fs = std::filesystem;
using codec::testing::TempDir;
using testing_support::arrayRef;
using testing_support::callMethod;
using testing_support::i4;

// ---- owned object-model values ---------------------------------------------------------

class Bstr {
  public:
    // Copies the text with its explicit length, so an embedded NUL stays part of the string; the
    // path tests rely on this.
    explicit Bstr(std::u16string_view text)
        : value_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    explicit Bstr(const std::string& utf8) : Bstr(com::utf8ToUtf16(utf8)) {}
    // Frees the string this object owns; copying is deleted so that the string is freed only once.
    ~Bstr() { SysFreeString(value_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    // Lends the string without giving up ownership, so the Bstr must outlive any variant or call
    // that uses it.
    BSTR get() const { return value_; }

  private:
    BSTR value_;
};

// An array variable of the caller: destroyed with whatever it holds at the end.
struct ArraySlot {
    ArraySlot() = default;
    // Takes ownership of initial, which may be null.
    explicit ArraySlot(SAFEARRAY* initial) : array(initial) {}
    // Destroys whatever array the slot holds at the end. This may be one the component put in
    // place of the first array, or nothing when a call set the slot to null.
    ~ArraySlot() {
        if (array != nullptr) {
            SafeArrayDestroy(array);
        }
    }
    ArraySlot(const ArraySlot&) = delete;
    ArraySlot& operator=(const ArraySlot&) = delete;
    // Passed by address to component calls, which may replace it, release it and set it to null,
    // or take it.
    SAFEARRAY* array = nullptr;
};

// The variant only borrows the Bstr's string and is never cleared, so the Bstr keeps ownership and
// frees the string once.
VARIANT bstrArg(const Bstr& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text.get();
    return v;
}

// Each extent becomes one dimension with lower bound 0. For example, {4, 2, 2} gives a
// three-dimensional array of 4 x 2 x 2 elements.
SAFEARRAY* createArray(VARTYPE type, std::vector<ULONG> extents) {
    std::vector<SAFEARRAYBOUND> bounds;
    for (ULONG extent : extents) {
        bounds.push_back({extent, 0});
    }
    return SafeArrayCreate(type, static_cast<UINT>(bounds.size()), bounds.data());
}

// The ImageArray of an image: extents (4, width, height), the bytes as they are.
SAFEARRAY* toArray(const codec::Image& image) {
    // The channel dimension comes first, so the image's BGRA bytes copy straight into pvData. This
    // needs bgra to hold exactly 4 * width * height bytes.
    SAFEARRAY* array =
        createArray(VT_UI1, {4, static_cast<ULONG>(image.width), static_cast<ULONG>(image.height)});
    // When creation fails, the null array is returned as it is, and the slot that holds it stays
    // empty.
    if (array != nullptr) {
        std::memcpy(array->pvData, image.bgra.data(), image.bgra.size());
    }
    return array;
}

// Counts the elements of a dimension, numbered from 1, from its bounds. Bounds 0..3 give 4. If
// both bound queries fail, lower 0 and upper -1 give 0.
LONG extent(SAFEARRAY* array, UINT dim) {
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(array, dim, &lower);
    SafeArrayGetUBound(array, dim, &upper);
    return upper - lower + 1;
}

// The image an ImageArray holds; empty (0 x 0) unless it has the ImageArray shape.
codec::Image fromArray(SAFEARRAY* array) {
    // Any array that is null, not three-dimensional, not of bytes, or without 4 channels gives the
    // empty image instead of a misread one.
    codec::Image image;
    VARTYPE type = VT_EMPTY;
    if (array == nullptr || SafeArrayGetDim(array) != 3 ||
        FAILED(SafeArrayGetVartype(array, &type)) || type != VT_UI1 || extent(array, 1) != 4) {
        return image;
    }
    // Dimension 2 is read as the width and dimension 3 as the height, mirroring toArray.
    image.width = extent(array, 2);
    image.height = extent(array, 3);
    const auto* bytes = static_cast<const uint8_t*>(array->pvData);
    // Copies 4 * width * height bytes. A 320 x 240 frame gives 307200 bytes.
    image.bgra.assign(bytes, bytes + size_t{4} * static_cast<size_t>(image.width) *
                                         static_cast<size_t>(image.height));
    return image;
}

// Reads the whole file; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The names are sorted, so two listings of the same folder compare equal whatever order the
// directory gives.
std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string gifPath(const std::string& name) {
    return (codec::testing::gifTestDataDir() / name).string();
}

// ---- the object under test ---------------------------------------------------------------

class CodecComponent : public ::testing::Test {
  protected:
    // Stops at once if the library did not load, showing its path. It then creates the object by
    // class identifier and asks that same object for IDispatch. TearDown releases both references.
    void SetUp() override {
        ASSERT_NE(lib_.handle, nullptr) << lib_.path;
        codec_ = lib_.create<IImageCodec>(CLSID_ImageCodec, IID_IImageCodec);
        ASSERT_NE(codec_, nullptr);
        ASSERT_EQ(codec_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch_)),
                  S_OK);
    }
    // Each pointer is checked because SetUp may have stopped before setting it, and a test may
    // have released it and set it to null itself.
    void TearDown() override {
        if (dispatch_ != nullptr) {
            dispatch_->Release();
        }
        if (codec_ != nullptr) {
            codec_->Release();
        }
    }

    // Calls a member by dispatch identifier; the result variant is the member's return value.
    VARIANT call(DISPID id, std::initializer_list<VARIANT> args) {
        // The caller owns the returned variant. A failing dispatch is recorded as a test failure,
        // but the still-empty variant is returned.
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(callMethod(dispatch_, id, args, &result), S_OK) << "dispatch identifier " << id;
        return result;
    }
    bool callForSuccess(DISPID id, std::initializer_list<VARIANT> args) {
        // Only a VT_BOOL holding VARIANT_TRUE counts as success; any other type or value counts as
        // failure.
        const VARIANT result = call(id, args);
        EXPECT_EQ(result.vt, VT_BOOL);
        return result.vt == VT_BOOL && result.boolVal == VARIANT_TRUE;
    }

    // The flag starts at VARIANT_TRUE, so a false result shows only if the component writes
    // VARIANT_FALSE.
    bool loadFile(const std::string& path, ArraySlot& slot) {
        const Bstr file(path);
        VARIANT_BOOL ok = VARIANT_TRUE;
        EXPECT_EQ(codec_->LoadFile(file.get(), &slot.array, &ok), S_OK);
        return ok == VARIANT_TRUE;
    }
    bool saveBmp(const codec::Image& image, const std::string& path) {
        ArraySlot slot(toArray(image));
        const Bstr file(path);
        VARIANT_BOOL ok = VARIANT_TRUE;
        EXPECT_EQ(codec_->SaveBmp(&slot.array, file.get(), &ok), S_OK);
        return ok == VARIANT_TRUE;
    }
    // The LastSaveError property, read by dispatch.
    std::string lastSaveError() { return textProperty(DISPID_LastSaveError); }
    // Converts a returned string to UTF-8 and clears the variant, which frees that string. A null
    // string or a type other than VT_BSTR gives "".
    std::string textProperty(DISPID property) {
        VARIANT result = testing_support::getProperty(dispatch_, property);
        EXPECT_EQ(result.vt, VT_BSTR);
        std::string text;
        if (result.vt == VT_BSTR && result.bstrVal != nullptr) {
            text =
                com::utf16ToUtf8(std::u16string_view(result.bstrVal, SysStringLen(result.bstrVal)));
        }
        VariantClear(&result);
        return text;
    }
    // The count starts at -1, so an out-parameter the component never wrote shows as -1 and not as
    // a plausible count.
    LONG frameCount(const std::string& path) {
        const Bstr file(path);
        LONG count = -1;
        EXPECT_EQ(codec_->GetFrameCount(file.get(), &count), S_OK);
        return count;
    }

    // Declared first, so it is destroyed after the other members. TearDown has already released
    // the objects whose code lives in the library by then.
    testing_support::ServerLibrary lib_{"ImageCodec"};
    IImageCodec* codec_ = nullptr;
    IDispatch* dispatch_ = nullptr;
    // Holds the files a test writes, out of the shared test data folder.
    TempDir dir_;
};

// ---- reading -------------------------------------------------------------------------------

TEST_F(CodecComponent, LoadFrameGivesTheCoalescedFrameOfAGif) {
    const std::string path = gifPath("chi.gif");
    // Reference frames from ImageMagick for the same file. At least six are needed, so that index
    // 5 exists.
    const auto reference = codec::testing::imageMagickFrames(path, true);
    ASSERT_GT(reference.size(), 5u);

    // Through the table, replacing an array the caller already holds.
    const Bstr file(path);
    // A 2 x 2 array already held by the caller: LoadFrame must replace it with the 320 x 240
    // frame, and the slot destroys whichever array it ends up holding.
    ArraySlot slot(createArray(VT_UI1, {4, 2, 2}));
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(codec_->LoadFrame(file.get(), 5, &slot.array, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    const codec::Image frame = fromArray(slot.array);
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.height, 240);
    // compareOverBlack counts differing pixels, so a frame must match its reference exactly.
    EXPECT_EQ(codec::testing::compareOverBlack(frame, reference[5]).pixels, 0);

    // By dispatch identifier: success is the result, the array comes back by reference.
    ArraySlot viaDispatch;
    // No success-flag argument is passed here, so success comes back as the dispatch result.
    EXPECT_TRUE(
        callForSuccess(DISPID_LoadFrame, {bstrArg(file), i4(2), arrayRef(&viaDispatch.array)}));
    const codec::Image frame2 = fromArray(viaDispatch.array);
    EXPECT_EQ(frame2.width, 320);
    EXPECT_EQ(frame2.height, 240);
    EXPECT_EQ(codec::testing::compareOverBlack(frame2, reference[2]).pixels, 0);

    // In order, as a conversion asks for them: from the third on, the frames come in arrays
    // filled ahead on the codec's worker thread; the one read ahead after the last frame
    // asked for is still waiting when the object goes.
    for (size_t i = 0; i + 1 < reference.size(); ++i) {
        // A fresh slot each time, so each frame's array is destroyed at the end of its own
        // iteration.
        ArraySlot inOrder;
        ASSERT_EQ(codec_->LoadFrame(file.get(), static_cast<LONG>(i), &inOrder.array, &ok), S_OK);
        ASSERT_EQ(ok, VARIANT_TRUE) << i;
        EXPECT_EQ(codec::testing::compareOverBlack(fromArray(inOrder.array), reference[i]).pixels,
                  0)
            << i;
    }
}

TEST_F(CodecComponent, FrameCountOfGifsAndOfEverythingElse) {
    const std::string gif = gifPath("chi.gif");
    const auto frames = static_cast<LONG>(codec::testing::imageMagickFrames(gif, true).size());
    EXPECT_EQ(frameCount(gif), frames);
    const Bstr file(gif);
    // Through dispatch the count arrives as the VT_I4 result, not through an out-parameter.
    const VARIANT result = call(DISPID_GetFrameCount, {bstrArg(file)});
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, frames);

    // A BMP, a missing path and a folder all count 0 frames, as opposed to failing the call.
    const std::string bmp = dir_.file("picture.bmp");
    ASSERT_TRUE(saveBmp(codec::testing::testPattern(8, 6), bmp));
    EXPECT_EQ(frameCount(bmp), 0);
    EXPECT_EQ(frameCount(dir_.file("missing.gif")), 0);
    EXPECT_EQ(frameCount(dir_.path().string()), 0);
}

// The argument lists of the component's table, by dispatch identifier, as a late-bound caller
// passes them: the path as a string variable, the count and the success flag as variables by
// reference after the image.
TEST_F(CodecComponent, TableArgumentListsWorkByDispatchWithVariables) {
    const std::string gif = gifPath("chi.gif");
    const auto frames = static_cast<LONG>(codec::testing::imageMagickFrames(gif, true).size());
    // Allocated by hand because pathRef refers to this variable by reference. It is freed only
    // after the last call that uses pathRef.
    BSTR path = SysAllocStringLen(com::utf8ToUtf16(gif).data(),
                                  static_cast<UINT>(com::utf8ToUtf16(gif).size()));
    VARIANT pathRef;
    VariantInit(&pathRef);
    // VT_BYREF | VT_BSTR is a string variable passed by reference, the way a late-bound caller
    // passes a variable.
    pathRef.vt = VT_BYREF | VT_BSTR;
    pathRef.pbstrVal = &path;

    LONG count = -1;
    // longRef passes count by reference, so the component writes the frame count into it rather
    // than returning it.
    EXPECT_EQ(
        callMethod(dispatch_, DISPID_GetFrameCount, {pathRef, testing_support::longRef(&count)}),
        S_OK);
    EXPECT_EQ(count, frames);

    ArraySlot frame;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    EXPECT_EQ(
        callMethod(dispatch_, DISPID_LoadFrame,
                   {pathRef, i4(0), arrayRef(&frame.array), testing_support::boolRef(&loaded)}),
        S_OK);
    EXPECT_EQ(loaded, VARIANT_TRUE);
    EXPECT_EQ(fromArray(frame.array).width, 320);
    SysFreeString(path);

    const Bstr out(dir_.file("frame.bmp"));
    VARIANT_BOOL saved = VARIANT_FALSE;
    // The quality setter is also reached by dispatch, and only its HRESULT is checked.
    EXPECT_EQ(callMethod(dispatch_, DISPID_SetJpegQuality, {i4(90)}), S_OK);
    // The frame array from LoadFrame goes straight back in to be saved, with the success flag by
    // reference after it.
    EXPECT_EQ(callMethod(dispatch_, DISPID_SaveBmp,
                         {arrayRef(&frame.array), bstrArg(out), testing_support::boolRef(&saved)}),
              S_OK);
    EXPECT_EQ(saved, VARIANT_TRUE);
    EXPECT_TRUE(fs::exists(dir_.file("frame.bmp")));
}

TEST_F(CodecComponent, FramesOutsideTheFileAreRefused) {
    const std::string path = gifPath("dispose_prev.gif");
    const LONG count = frameCount(path);
    ASSERT_GT(count, 1);
    const Bstr file(path);
    // -1, one past the last frame, and the largest LONG all lie outside the file.
    for (LONG index : {LONG{-1}, count, LONG{0x7FFFFFFF}}) {
        // A fresh 1 x 1 array for each index shows that a refused frame still releases the
        // caller's array.
        ArraySlot slot(createArray(VT_UI1, {4, 1, 1}));
        VARIANT_BOOL ok = VARIANT_TRUE;
        EXPECT_EQ(codec_->LoadFrame(file.get(), index, &slot.array, &ok), S_OK);
        EXPECT_EQ(ok, VARIANT_FALSE) << index;
        EXPECT_EQ(slot.array, nullptr) << "the caller's array is released, nothing put back";
    }
}

// One object called from three threads: one reads a GIF's frames in order, again and again,
// so that the next frame is read ahead after nearly every call; one asks for the frame count
// of a file that does not exist, which drops the cached file; one counts the frames of the
// GIF itself. Every call gives its right answer.
TEST_F(CodecComponent, OneObjectServesThreeThreadsAtOnce) {
    const std::string path = dir_.file("threads.gif");
    // ffmpeg makes a 32 x 24 GIF of 2 seconds at 10 frames a second, so 20 frames, as checked just
    // below.
    ASSERT_EQ(codec::testing::runTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "testsrc2=size=32x24:rate=10:duration=2", "-y", path}),
              0);
    const auto reference = codec::testing::imageMagickFrames(path, true);
    ASSERT_EQ(reference.size(), 20u);
    const Bstr file(path);
    const Bstr missing(dir_.file("missing.gif"));
    // reading stops both counting threads once the reader is done; wrong gathers every bad answer
    // from all three threads.
    std::atomic<bool> reading{true};
    std::atomic<int> wrong{0};
    // Counts until the reader finishes. Any HRESULT other than S_OK, or any count other than
    // expected, is one wrong answer.
    const auto countUntilRead = [&](const Bstr& counted, LONG expected) {
        while (reading) {
            LONG count = -1;
            if (codec_->GetFrameCount(counted.get(), &count) != S_OK || count != expected) {
                ++wrong;
            }
        }
    };
    std::thread reader([&] {
        // 200 rounds of 20 frames make 4000 in-order LoadFrame calls, each read from and checked
        // against the reference.
        for (int round = 0; round < 200; ++round) {
            for (LONG index = 0; index < 20; ++index) {
                ArraySlot slot;
                VARIANT_BOOL ok = VARIANT_FALSE;
                if (codec_->LoadFrame(file.get(), index, &slot.array, &ok) != S_OK ||
                    ok != VARIANT_TRUE ||
                    codec::testing::compareOverBlack(fromArray(slot.array),
                                                     reference[size_t(index)])
                            .pixels != 0) {
                    ++wrong;
                }
            }
        }
        // Set only after the last round, so the counters run for the reader's whole life and stop
        // after their current call.
        reading = false;
    });
    // std::cref passes each Bstr by reference, as Bstr cannot be copied. The missing file must
    // count 0, and the GIF 20.
    std::thread dropper(countUntilRead, std::cref(missing), 0);
    std::thread counter(countUntilRead, std::cref(file), 20);
    // All three threads are joined before wrong is read, so every increment is seen.
    reader.join();
    dropper.join();
    counter.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A file cut short counts and decodes its complete frames only.
TEST_F(CodecComponent, TruncatedGifGivesItsCompleteFrames) {
    auto bytes = fileBytes(gifPath("chi.gif"));
    // Keeping only the first half of the bytes leaves some complete frames and cuts the rest.
    bytes.resize(bytes.size() / 2);
    const std::string path = dir_.file("cut.gif");
    writeBytes(path, bytes);
    const LONG count = frameCount(path);
    EXPECT_GT(count, 0);
    EXPECT_LT(count, 31);
    const Bstr file(path);
    ArraySlot slot;
    // Frame count - 1, the last complete frame, must load through dispatch into the slot.
    EXPECT_TRUE(
        callForSuccess(DISPID_LoadFrame, {bstrArg(file), i4(count - 1), arrayRef(&slot.array)}));
    // Frame count lies past the complete frames; it fails, and leaves the slot null, which also
    // releases the array the previous call put there.
    EXPECT_FALSE(
        callForSuccess(DISPID_LoadFrame, {bstrArg(file), i4(count), arrayRef(&slot.array)}));
    EXPECT_EQ(slot.array, nullptr);
}

TEST_F(CodecComponent, UnreadableInputGivesFalseAndNoArray) {
    const std::string text = dir_.file("notes.txt");
    writeBytes(text, {'h', 'e', 'l', 'l', 'o'});
    const std::string bmp = dir_.file("picture.bmp");
    ASSERT_TRUE(saveBmp(codec::testing::testPattern(16, 16), bmp));
    auto bytes = fileBytes(bmp);
    bytes.resize(bytes.size() / 2);
    const std::string cut = dir_.file("cut.bmp");
    // Half of a valid BMP, so its header looks right but its pixels are cut off.
    writeBytes(cut, bytes);

    const std::u16string bmp16 = com::utf8ToUtf16(bmp);
    // Every path here must fail, including the one whose part before the NUL names the readable
    // BMP. The component must not cut such a path at the NUL.
    const std::u16string paths[] = {
        com::utf8ToUtf16(dir_.file("missing.png")),
        com::utf8ToUtf16(dir_.path().string()),
        com::utf8ToUtf16(text),
        com::utf8ToUtf16(cut),
        bmp16 + u'\0' + u"x",  // names the readable file up to the NUL only
        u"",
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(com::utf16ToUtf8(path));
        const Bstr file(path);
        // A fresh 3 x 3 array each time shows that a failed LoadFile releases the caller's array
        // and leaves the slot null.
        ArraySlot slot(createArray(VT_UI1, {4, 3, 3}));
        EXPECT_FALSE(callForSuccess(DISPID_LoadFile, {bstrArg(file), arrayRef(&slot.array)}));
        EXPECT_EQ(slot.array, nullptr);
        EXPECT_FALSE(
            callForSuccess(DISPID_LoadFrame, {bstrArg(file), i4(0), arrayRef(&slot.array)}));
        EXPECT_EQ(frameCount(com::utf16ToUtf8(path)), 0);
    }
    ArraySlot slot;
    VARIANT_BOOL ok = VARIANT_TRUE;
    // A null path is not an error of the call: S_OK with a false flag. Only a null out-pointer
    // gives E_POINTER.
    EXPECT_EQ(codec_->LoadFile(nullptr, &slot.array, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(codec_->LoadFile(nullptr, &slot.array, nullptr), E_POINTER);
    EXPECT_EQ(codec_->GetFrameCount(nullptr, nullptr), E_POINTER);
}

// ---- writing -------------------------------------------------------------------------------

bool startsWith(const std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> prefix) {
    // A file shorter than the prefix never matches, so an empty file fails every signature.
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}
// Low byte first: bytes 0x25, 0x00 give 37. The caller must make sure at + 1 is inside bytes, as
// the GIF and TGA checks do with their size tests.
uint16_t littleEndian16(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The signature each format's specification gives its files.
using Signature = bool (*)(const std::vector<uint8_t>&, int width, int height);

// One row per save method. The member pointer and the dispatch identifier let one row drive both
// the table call and the late-bound call. loadable and lossless decide which read-back checks run.
struct Writer {
    const char* name;
    DISPID id;
    HRESULT (IImageCodec::*method)(SAFEARRAY**, BSTR, VARIANT_BOOL*);
    Signature signature;
    bool loadable;  // LoadFile reads the format back
    bool lossless;  // 24-bit colour kept exactly
};

const Writer kWriters[] = {
    {"bmp", DISPID_SaveBmp, &IImageCodec::SaveBmp,
     [](const auto& b, int, int) {
         return startsWith(b, {'B', 'M'});
     },
     true, true},
    {"gif", DISPID_SaveGif, &IImageCodec::SaveGif,
     [](const auto& b, int w, int h) {
         // The GIF logical screen width sits at offsets 6-7 and the height at 8-9. The size test
         // keeps both reads inside the file.
         return startsWith(b, {'G', 'I', 'F', '8'}) && b.size() > 10 && littleEndian16(b, 6) == w &&
                littleEndian16(b, 8) == h;
     },
     true, false},
    {"jpg", DISPID_SaveJpeg, &IImageCodec::SaveJpeg,
     [](const auto& b, int, int) {
         return startsWith(b, {0xFF, 0xD8, 0xFF});
     },
     true, false},
    {"png", DISPID_SavePng, &IImageCodec::SavePng,
     [](const auto& b, int, int) {
         return startsWith(b, {0x89, 'P', 'N', 'G', '\r', '\n'});
     },
     true, true},
    {"tif", DISPID_SaveTiff, &IImageCodec::SaveTiff,
     [](const auto& b, int, int) {
         // Either byte-order mark, each followed by 42 in that byte order.
         return startsWith(b, {'I', 'I', 42, 0}) || startsWith(b, {'M', 'M', 0, 42});
     },
     true, true},
    {"wmf", DISPID_SaveWmf, &IImageCodec::SaveWmf,
     [](const auto& b, int, int) {
         return startsWith(b, {0xD7, 0xCD, 0xC6, 0x9A}) || startsWith(b, {1, 0, 9, 0}) ||
                startsWith(b, {2, 0, 9, 0});
     },
     false, false},
    {"emf", DISPID_SaveEmf, &IImageCodec::SaveEmf,
     [](const auto& b, int, int) {
         // The " EMF" text is looked for at offset 40 of the first record. The size test keeps the
         // four-byte compare inside the file.
         return startsWith(b, {1, 0, 0, 0}) && b.size() > 44 &&
                std::memcmp(b.data() + 40, " EMF", 4) == 0;
     },
     false, false},
    {"pcx", DISPID_SavePcx, &IImageCodec::SavePcx,
     [](const auto& b, int, int) { return startsWith(b, {0x0A}); }, true, true},
    {"tga", DISPID_SaveTga, &IImageCodec::SaveTga,
     [](const auto& b, int w, int h) {
         // Image type byte 2 or 10, width at offset 12, height at 14. The size above 18 covers
         // both reads.
         return b.size() > 18 && (b[2] == 2 || b[2] == 10) && littleEndian16(b, 12) == w &&
                littleEndian16(b, 14) == h;
     },
     true, true},
    {"ras", DISPID_SaveRas, &IImageCodec::SaveRas,
     [](const auto& b, int, int) {
         return startsWith(b, {0x59, 0xA6, 0x6A, 0x95});
     },
     true, true},
    {"j2k", DISPID_SaveJ2k, &IImageCodec::SaveJ2k,
     [](const auto& b, int, int) {
         return startsWith(b, {0xFF, 0x4F, 0xFF, 0x51});
     },
     true, false},
};

// Every writer, through the table and by dispatch identifier, writes its own format.
TEST_F(CodecComponent, EachWriterWritesItsFormat) {
    const codec::Image image = codec::testing::testPattern(37, 23);
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const std::string viaTable = dir_.file(std::string("table.") + writer.name);
        const std::string viaDispatch = dir_.file(std::string("dispatch.") + writer.name);
        ArraySlot slot(toArray(image));
        const Bstr tableFile(viaTable);
        VARIANT_BOOL ok = VARIANT_FALSE;
        // Calls the row's method through its member pointer on the same object.
        ASSERT_EQ((codec_->*writer.method)(&slot.array, tableFile.get(), &ok), S_OK);
        EXPECT_EQ(ok, VARIANT_TRUE);
        const Bstr dispatchFile(viaDispatch);
        EXPECT_TRUE(callForSuccess(writer.id, {arrayRef(&slot.array), bstrArg(dispatchFile)}));
        // Unlike QueueSave, a direct save leaves the array with the caller, so the same slot
        // serves both calls and the read-back.
        EXPECT_NE(slot.array, nullptr) << "a writer leaves the caller's array alone";

        const auto bytes = fileBytes(viaTable);
        EXPECT_TRUE(writer.signature(bytes, image.width, image.height));
        // The table call and the dispatch call must write identical bytes.
        EXPECT_EQ(bytes, fileBytes(viaDispatch));
        if (writer.loadable) {
            ArraySlot loaded;
            ASSERT_TRUE(loadFile(viaTable, loaded));
            const codec::Image back = fromArray(loaded.array);
            EXPECT_EQ(back.width, image.width);
            EXPECT_EQ(back.height, image.height);
            if (writer.lossless) {
                // Exact byte equality is checked only for formats marked lossless; lossy ones are
                // checked for size alone.
                EXPECT_EQ(back.bgra, image.bgra);  // the pattern is opaque
            }
        }
    }
}

// The first bytes of the array are the bottom row, as an independent reader sees the file.
TEST_F(CodecComponent, SavedBmpReadsBackInImageMagickBottomUp) {
    const codec::Image image = codec::testing::testPattern(19, 11);
    const std::string path = dir_.file("pattern.bmp");
    ASSERT_TRUE(saveBmp(image, path));
    const auto reference = codec::testing::imageMagickFrames(path, false);
    ASSERT_EQ(reference.size(), 1u);
    // Zero differing pixels means the array's row order matches what ImageMagick reads from the
    // file.
    EXPECT_EQ(codec::testing::compareOverBlack(image, reference[0]).pixels, 0);

    ArraySlot slot;
    const Bstr file(path);
    EXPECT_TRUE(callForSuccess(DISPID_LoadFile, {bstrArg(file), arrayRef(&slot.array)}));
    // LoadFile must give back exactly the bytes that were saved.
    EXPECT_EQ(fromArray(slot.array).bgra, image.bgra);
}

TEST_F(CodecComponent, JpegQualityReachesJpegAndJpeg2000Writers) {
    const codec::Image image = codec::testing::testPattern(64, 48);
    ArraySlot slot(toArray(image));
    // Sets the quality by dispatch, saves the shared array under name and returns its path. A
    // failed save is recorded but the path is still returned.
    auto save = [&](DISPID id, LONG quality, const std::string& name) {
        call(DISPID_SetJpegQuality, {i4(quality)});
        const Bstr file(dir_.file(name));
        EXPECT_TRUE(callForSuccess(id, {arrayRef(&slot.array), bstrArg(file)}));
        return dir_.file(name);
    };
    // Quality 5 must give a smaller JPEG than quality 95 for the same 64 x 48 pattern.
    EXPECT_LT(fs::file_size(save(DISPID_SaveJpeg, 5, "low.jpg")),
              fs::file_size(save(DISPID_SaveJpeg, 95, "high.jpg")));
    // Quality 100 is lossless JPEG 2000; larger values count as 100.
    for (LONG quality : {LONG{100}, LONG{1000}}) {
        ArraySlot back;
        ASSERT_TRUE(loadFile(save(DISPID_SaveJ2k, quality, "lossless.j2k"), back));
        EXPECT_EQ(fromArray(back.array).bgra, image.bgra) << quality;
    }
}

TEST_F(CodecComponent, TiffCompressionZeroWritesUncompressed) {
    codec::Image flat = codec::testing::testPattern(64, 64);
    std::fill(flat.bgra.begin(), flat.bgra.end(), uint8_t{200});
    ArraySlot slot(toArray(flat));
    auto save = [&](LONG compression, const std::string& name) {
        EXPECT_EQ(codec_->SetTiffCompression(compression), S_OK);
        const Bstr file(dir_.file(name));
        EXPECT_TRUE(callForSuccess(DISPID_SaveTiff, {arrayRef(&slot.array), bstrArg(file)}));
        return fs::file_size(dir_.file(name));
    };
    // Uncompressed, 64 x 64 pixels of 3 bytes each need at least 12288 bytes.
    EXPECT_GE(save(0, "plain.tif"), 64u * 64u * 3u);
    // With compression 1, the single-valued image must fit in under 4096 bytes, which is less than
    // one byte per pixel.
    EXPECT_LT(save(1, "lzw.tif"), 64u * 64u);
}

TEST_F(CodecComponent, WrongShapedArraysAreRefused) {
    struct Case {
        const char* name;
        SAFEARRAY* array;
    };
    const Case cases[] = {
        {"no array", nullptr},
        {"two dimensions", createArray(VT_UI1, {4, 16})},
        {"four dimensions", createArray(VT_UI1, {4, 2, 2, 2})},
        {"three channels", createArray(VT_UI1, {3, 2, 2})},
        {"long elements", createArray(VT_I4, {4, 2, 2})},
        {"zero width", createArray(VT_UI1, {4, 0, 2})},
        {"above the pixel cap", createArray(VT_UI1, {4, 1, (ULONG{1} << 25) + 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The slot takes each case's array, so it is destroyed after the case whatever the save
        // did.
        ArraySlot slot(c.array);
        const std::string path = dir_.file("refused.png");
        const Bstr file(path);
        VARIANT_BOOL ok = VARIANT_TRUE;
        EXPECT_EQ(codec_->SavePng(&slot.array, file.get(), &ok), S_OK);
        EXPECT_EQ(ok, VARIANT_FALSE);
        // A refused array must not leave even a partly written file.
        EXPECT_FALSE(fs::exists(path));
    }
    const Bstr file(dir_.file("refused.png"));
    VARIANT_BOOL ok = VARIANT_TRUE;
    // A null pointer in place of the array pointer is also just a false flag, not a failed call.
    EXPECT_EQ(codec_->SavePng(nullptr, file.get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    ArraySlot wrong(createArray(VT_UI1, {3, 4, 4}));
    EXPECT_FALSE(callForSuccess(DISPID_SaveBmp, {arrayRef(&wrong.array), bstrArg(file)}));
}

// An unwritable destination gives False and leaves nothing behind, not even a temporary.
TEST_F(CodecComponent, UnwritableDestinationsGiveFalseAndNoFile) {
    const fs::path folder = dir_.path() / "out";
    fs::create_directory(folder);
    fs::create_directory(folder / "sub");
    writeBytes((folder / "plain").string(), {'x'});
    const std::u16string base = com::utf8ToUtf16((folder / "picture.bmp").string());
    // Each path with the reason the codec gives: the system's for a file that cannot be
    // made, its own for a name that is no file name.
    const std::string invalidName = "the file name is empty or not valid";
    // A folder, a path under a missing folder, a path under a regular file, a name with a NUL, an
    // unpaired surrogate and an empty name. The first three expect the system's message; the rest
    // expect the codec's own.
    const std::pair<std::u16string, std::string> cases[] = {
        {com::utf8ToUtf16((folder / "sub").string()), "Is a directory"},
        {com::utf8ToUtf16((folder / "missing" / "a.bmp").string()), "No such file or directory"},
        {com::utf8ToUtf16((folder / "plain" / "a.bmp").string()), "Not a directory"},
        {base + u'\0' + u".txt", invalidName},  // would write picture.bmp
        {base.substr(0, base.size() - 4) + u'\xD800' + u".bmp", invalidName},  // unpaired surrogate
        {u"", invalidName},
    };
    // Listed before the saves, so that any leftover file, temporary ones included, changes the
    // listing.
    const auto before = folderEntries(folder);
    ArraySlot slot(toArray(codec::testing::testPattern(5, 5)));
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(com::utf16ToUtf8(path));
        const Bstr file(path);
        // Every writer must refuse every case and leave the same reason in LastSaveError.
        for (const Writer& writer : kWriters) {
            EXPECT_FALSE(callForSuccess(writer.id, {arrayRef(&slot.array), bstrArg(file)}))
                << writer.name;
            EXPECT_EQ(lastSaveError(), reason) << writer.name;
        }
    }
    VARIANT_BOOL ok = VARIANT_TRUE;
    // A null file name is reported as an invalid name, like the empty one.
    EXPECT_EQ(codec_->SaveGif(&slot.array, nullptr, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(lastSaveError(), invalidName);
    EXPECT_EQ(folderEntries(folder), before);
    EXPECT_TRUE(fs::is_directory(folder / "sub"));
    EXPECT_TRUE(fs::is_empty(folder / "sub"));

    ArraySlot wrong(createArray(VT_UI1, {3, 4, 4}));
    const Bstr written((folder / "written.bmp").string());
    EXPECT_FALSE(callForSuccess(DISPID_SaveBmp, {arrayRef(&wrong.array), bstrArg(written)}));
    // An array that is not an ImageArray has its own reason, distinct from the file reasons.
    EXPECT_EQ(lastSaveError(), "the picture is not an image array");
    EXPECT_TRUE(callForSuccess(DISPID_SaveBmp, {arrayRef(&slot.array), bstrArg(written)}));
    EXPECT_EQ(lastSaveError(), "") << "a save that writes its file leaves no reason";
}

// A queued save takes the caller's array and writes what a direct save writes; a bad writer
// identifier queues nothing and leaves the array with the caller.
TEST_F(CodecComponent, QueuedSavesTakeTheArrayAndWriteWhatSaveWrites) {
    TempDir dir;
    const codec::Image image = codec::testing::testPattern(40, 30);
    ASSERT_TRUE(saveBmp(image, dir.file("direct.bmp")));
    ArraySlot slot(toArray(image));
    const Bstr file(dir.file("queued.bmp"));
    VARIANT_BOOL ok = VARIANT_FALSE;
    // DISPID_GetFrameCount names no writer, so the save is refused and the array stays with the
    // caller.
    EXPECT_EQ(codec_->QueueSave(&slot.array, file.get(), DISPID_GetFrameCount, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    ASSERT_NE(slot.array, nullptr);
    // Accepted, the queue takes the array and the slot becomes null, so the slot no longer
    // destroys it.
    EXPECT_EQ(codec_->QueueSave(&slot.array, file.get(), DISPID_SaveBmp, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(slot.array, nullptr);
    // The file is compared only after the wait reports success.
    EXPECT_EQ(codec_->WaitForSaves(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(fileBytes(dir.file("queued.bmp")), fileBytes(dir.file("direct.bmp")));
}

// A queued save that fails is told after the wait by the file it was for and the system's
// reason, not by a file queued after it, which is never written; the next wait that finds
// every file written clears both.
TEST_F(CodecComponent, FailedQueuedSaveNamesItsFileAndReason) {
    TempDir dir;
    const codec::Image image = codec::testing::testPattern(8, 6);
    // Its folder does not exist, so the queued save of this file fails when it is written.
    const std::string missing = dir.file("missing/1.png");
    const std::string after = dir.file("2.png");
    for (const std::string& path : {missing, after}) {
        ArraySlot slot(toArray(image));
        const Bstr file(path);
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(codec_->QueueSave(&slot.array, file.get(), DISPID_SavePng, &ok), S_OK);
        // The second save may be refused outright if the first has already failed by then; either
        // way the failure names the first file.
        if (ok == VARIANT_FALSE) {
            // Refused as the first one has failed already: it names that one.
            EXPECT_EQ(textProperty(DISPID_LastFailedSave), missing);
        }
    }
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(codec_->WaitForSaves(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(textProperty(DISPID_LastFailedSave), missing);
    EXPECT_EQ(lastSaveError(), "No such file or directory");
    // The file queued after the failure is never written.
    EXPECT_FALSE(fs::exists(after));

    ArraySlot slot(toArray(image));
    const Bstr file(after);
    // A save queued after the failed wait succeeds, and this wait clears both the reason and the
    // failed file name.
    EXPECT_EQ(codec_->QueueSave(&slot.array, file.get(), DISPID_SavePng, &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(codec_->WaitForSaves(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(lastSaveError(), "");
    EXPECT_EQ(textProperty(DISPID_LastFailedSave), "");
    EXPECT_TRUE(fs::exists(after));
}

// ---- the object ------------------------------------------------------------------------------

TEST_F(CodecComponent, NamesMapToTheNumberedDispatchIdentifiers) {
    const char16_t* names[] = {
        u"LoadFile",      u"LoadFrame", u"GetFrameCount",  u"SaveBmp",
        u"SaveGif",       u"SaveJpeg",  u"SavePng",        u"SaveTiff",
        u"SaveWmf",       u"SaveEmf",   u"SavePcx",        u"SaveTga",
        u"SaveRas",       u"SaveJ2k",   u"SetJpegQuality", u"SetTiffCompression",
        u"LastSaveError", u"QueueSave", u"WaitForSaves",   u"LastFailedSave"};
    // The names are listed in identifier order, so the expected identifier starts at 1 and rises
    // by one per name.
    DISPID expected = 1;
    for (const char16_t* name : names) {
        LPOLESTR text = const_cast<LPOLESTR>(name);
        DISPID id = 0;
        EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, &text, 1, LOCALE_USER_DEFAULT, &id), S_OK);
        EXPECT_EQ(id, expected++) << com::utf16ToUtf8(name);
    }
}

TEST_F(CodecComponent, RefusesAggregationAndCountsItsObjects) {
    // S_FALSE while the fixture's object is alive.
    EXPECT_EQ(lib_.canUnloadNow(), S_FALSE);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(lib_.getClassObject(CLSID_ImageCodec, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory)),
              S_OK);
    // Preset to a non-null value, so the test can see that CreateInstance clears it on refusal.
    void* object = reinterpret_cast<void*>(1);
    // Passing the existing object as the outer unknown asks for aggregation, which must be
    // refused.
    EXPECT_EQ(factory->CreateInstance(codec_, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    factory->Release();

    IUnknown* identity = nullptr;
    ASSERT_EQ(dispatch_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // IUnknown from IDispatch must be the same pointer as the IImageCodec interface.
    EXPECT_EQ(identity, static_cast<IUnknown*>(codec_));
    identity->Release();

    // Released here and set to null, so that TearDown does not release them again. Once the
    // factory is also gone, nothing is left and unloading is allowed.
    dispatch_->Release();
    dispatch_ = nullptr;
    codec_->Release();
    codec_ = nullptr;
    EXPECT_EQ(lib_.canUnloadNow(), S_OK);
}

// As an installer and the program do: the registration tool, then ProgID and class
// identifier lookups through the runtime.
TEST(CodecComponentRegistration, RegistrationToolMakesTheClassCreatable) {
    // Its own library handle, not the fixture's, because this test registers and unregisters the
    // class.
    testing_support::ServerLibrary lib("ImageCodec");
    // The registration tool is expected in the same folder as the library.
    const fs::path tool = fs::path(lib.path).parent_path() / "quarvo-regsvr";
    ASSERT_EQ(codec::testing::runTool({tool.string(), lib.path}), 0);

    CLSID clsid = GUID_NULL;
    ASSERT_EQ(CLSIDFromProgID(u"ImageCodec.ImageCodec", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ImageCodec);
    constexpr DWORD kAllContexts = 23;
    IUnknown* unknown = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ImageCodec, nullptr, kAllContexts, IID_IUnknown,
                               reinterpret_cast<void**>(&unknown)),
              S_OK);
    // OleRun on the created object must report S_OK.
    EXPECT_EQ(OleRun(unknown), S_OK);
    IImageCodec* codec = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IImageCodec, reinterpret_cast<void**>(&codec)), S_OK);
    unknown->Release();
    const Bstr gif(gifPath("dispose_prev.gif"));
    LONG count = 0;
    EXPECT_EQ(codec->GetFrameCount(gif.get(), &count), S_OK);
    EXPECT_GT(count, 1);
    codec->Release();

    // -u unregisters. The ProgID lookup then fails and creation reports that the class is not
    // registered.
    ASSERT_EQ(codec::testing::runTool({tool.string(), "-u", lib.path}), 0);
    EXPECT_NE(CLSIDFromProgID(u"ImageCodec.ImageCodec", &clsid), S_OK);
    EXPECT_EQ(CoCreateInstance(CLSID_ImageCodec, nullptr, kAllContexts, IID_IUnknown,
                               reinterpret_cast<void**>(&unknown)),
              REGDB_E_CLASSNOTREG);
}

}  // namespace
}  // namespace quarvo::imagecodec
