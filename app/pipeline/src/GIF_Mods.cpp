/*
 * Loads an animated GIF through the hosted codec, renders chosen frames with effects through the
 * transform control into the view, and saves them as image files directly or through the codec's
 * background writer. Loading copies the file into a sealed in-memory snapshot whose path the codec
 * reads, and the decoded frame lives in the shared Gif() state's FrameImage, which rendering fills
 * and each save writes. Every entry point catches what the dispatch calls raise, turns it into a
 * message and reports success as a bool.
 */
#include "pipeline/GIF_Mods.hpp"

#include <QCoreApplication>
#include <QLabel>
#include <array>
#include <limits>
#include <utility>

#include "DispatchCall.hpp"
#include "codec/ImageCodecLib.hpp"
#include "pipeline/HostedControls.hpp"
#include "pipeline/QuietFailures.hpp"
#include "quarvo/ImageUtilityLib.hpp"
#include "quarvo/ImageViewLib.hpp"
#include "shell/CommandLine.hpp"
#include "shell/Messages.hpp"
#include "shell/ReportList.hpp"

namespace pipeline {
namespace {

namespace codec = quarvo::imagecodec;
using namespace dispatch;

// Members of the transform control the pipeline calls.
enum TransformDispid : DISPID {
    kTransformSetImage = 0x1,
    kTransformGetImage = 0x2,
    kTransformBrightness = 0x8,
    kTransformContrast = 0x9,
    kTransformHue = 0xb,
    kTransformSaturation = 0xd,
    kTransformRed = 0xf,
    kTransformGreen = 0x10,
    kTransformBlue = 0x11,
    kTransformInvert = 0x15,
    kTransformFilterBlur = 0x70,
    kTransformFilterSharpen = 0x71,
    kTransformFlip = 0x12d,
    kTransformResize = 0x12f,
};

constexpr LONG kResampleMethodNone = 0;
constexpr LONG kBlackBackground = 0;
// JPEG quality set on the codec before every save, whatever image type is chosen.
constexpr LONG kSaveQuality = 90;

// The codec's writer of each image code.
constexpr std::array<DISPID, 11> kWriters = {
    codec::DISPID_SaveBmp, codec::DISPID_SaveJpeg, codec::DISPID_SaveGif, codec::DISPID_SaveJ2k,
    codec::DISPID_SaveEmf, codec::DISPID_SavePcx,  codec::DISPID_SavePng, codec::DISPID_SaveTga,
    codec::DISPID_SaveRas, codec::DISPID_SaveTiff, codec::DISPID_SaveWmf,
};

// Every message of this file passes here, so an active QuietFailures drops all of them while the
// bool results still report the failure.
void TellFailure(const QString& text, const QString& title) {
    if (!QuietFailures::Active()) {
        shell::ShowMessage(text, shell::kStyleExclamation, title);
    }
}

// A RunTimeError carries the hosted object's own description of the failure, which is shown when
// it has one; any other exception, or an empty description, falls back to ownText.
void ShowFailure(const std::exception& error, const QString& ownText, const QString& title) {
    const auto* runTime = dynamic_cast<const RunTimeError*>(&error);
    const QString text =
        runTime != nullptr && !runTime->description().isEmpty() ? runTime->description() : ownText;
    TellFailure(text, title);
}

// The adjustment calls of a render, every one made also at its neutral value.
void AdjustFrame(IDispatch* transform, SAFEARRAY** frame, FrameEffects& e) {
    // The frame is handed in first and read back last; a call that raises in between leaves the
    // adjusted image unread and goes on to the caller's catch.
    CallVoid(transform, kTransformSetImage, {ArrayRef(frame)});
    CallVoid(transform, kTransformBrightness, {Int32Ref(&e.Brightness)});
    // Contrast becomes a factor around 1: 0 gives 1.0, 50 gives 1.5, -100 gives 0.0; saturation 50
    // gives 0.5.
    CallVoid(transform, kTransformContrast, {Double((e.Contrast + 100.0) / 100.0)});
    CallVoid(transform, kTransformSaturation, {Double(e.Saturation / 100.0)});
    CallVoid(transform, kTransformHue, {Double(e.Hue)});
    CallVoid(transform, kTransformRed, {Int32Ref(&e.Red)});
    CallVoid(transform, kTransformGreen, {Int32Ref(&e.Green)});
    CallVoid(transform, kTransformBlue, {Int32Ref(&e.Blue)});
    CallVoid(transform, kTransformFilterBlur, {Double(e.Blur)});
    CallVoid(transform, kTransformFilterSharpen, {Double(e.Sharpen)});
    // Horizontal flip passes false and vertical flip true; with both set the frame is flipped
    // twice, horizontal first.
    if (e.FlipH == VARIANT_TRUE) {
        CallVoid(transform, kTransformFlip, {Boolean(false)});
    }
    if (e.FlipV == VARIANT_TRUE) {
        CallVoid(transform, kTransformFlip, {Boolean(true)});
    }
    if (e.Invert == VARIANT_TRUE) {
        CallVoid(transform, kTransformInvert);
    }
    // Resize is called only when both sizes are non-zero, so a zero width or height keeps the
    // frame's own size.
    if (e.Width != 0 && e.Height != 0) {
        CallVoid(transform, kTransformResize,
                 {Int32Ref(&e.Width), Int32Ref(&e.Height), Int32(kResampleMethodNone),
                  Int32(kBlackBackground)});
    }
    CallVoid(transform, kTransformGetImage, {ArrayRef(frame)});
}

void ShowFrame(IDispatch* view, SAFEARRAY** frame) {
    // AutoRefresh is false while the image is set and shrunk to fit and true again at the end; a
    // call that raises in between leaves it false.
    PutProperty(view, quarvo::view::DISPID_AutoRefresh, Boolean(false));
    CallVoid(view, quarvo::view::DISPID_SetImage, {ArrayRef(frame)});
    CallVoid(view, quarvo::view::DISPID_ShrinkToFit);
    PutProperty(view, quarvo::view::DISPID_AutoRefresh, Boolean(true));
}

// Gives the view an array whose three dimensions run from 0 to 0, which it refuses: it then
// shows nothing.
void ClearView(IDispatch* view) {
    const SAFEARRAYBOUND bounds[3] = {{1, 0}, {1, 0}, {1, 0}};
    FrameImageArray nothing;
    *nothing.slot() = SafeArrayCreate(VT_UI1, 3, bounds);
    CallVoid(view, quarvo::view::DISPID_SetImage, {ArrayRef(nothing.slot())});
}

// Asks the utility control for one size of the frame; a result that is not a 32-bit number raises
// through ResultAsInt32.
LONG MeasureFrame(IDispatch* utility, DISPID id, SAFEARRAY** frame) {
    return ResultAsInt32(Call(utility, id, {ArrayRef(frame)}));
}

// The codec's last failed save as the user sees it: its file and the system's reason.
QString SaveFailureText() {
    return QStringLiteral("Can't save this file!\r\n") +
           TextProperty(Hosted().codec, codec::DISPID_LastFailedSave) + QStringLiteral("\r\n") +
           TextProperty(Hosted().codec, codec::DISPID_LastSaveError);
}

// Waits for the codec's background writer: true when every frame queued since the last wait
// was written.
bool WaitForQueuedFrames() {
    VARIANT_BOOL written = VARIANT_FALSE;
    CallVoid(Hosted().codec, codec::DISPID_WaitForSaves, {BooleanRef(&written)});
    return written == VARIANT_TRUE;
}

// Renders the frame and hands it to the codec's writer of imageCode, or with `queue` to its
// background writer; a code outside 0 to 10 writes nothing. A file the codec cannot write is
// told with its path and the codec's reason, unless the frame's render failure was told.
bool WriteGifFrame(const QString& path, const QString& outputPath, int32_t frameNumber,
                   FrameEffects& effects, int32_t imageCode, bool queue) {
    try {
        // A failed render does not stop the save; its result only decides below whether the
        // codec's failure is told as well.
        const bool rendered = RenderGifFrame(path, frameNumber, effects);
        CallVoid(Hosted().codec, codec::DISPID_SetJpegQuality, {Int32(kSaveQuality)});
        // Checked after the quality is set: imageCode 1 picks SaveJpeg, 6 SavePng, and -1 or 11
        // returns false with no message.
        if (imageCode < 0 || imageCode >= static_cast<int32_t>(kWriters.size())) {
            return false;
        }
        const DISPID writer = kWriters[static_cast<size_t>(imageCode)];
        const Bstr output(outputPath);
        SAFEARRAY** frame = Gif().FrameImage.slot();
        VARIANT_BOOL done = VARIANT_FALSE;
        if (queue) {
            // The queued form passes the chosen writer's id to DISPID_QueueSave, while the direct
            // form calls that writer itself; both report through done.
            CallVoid(Hosted().codec, codec::DISPID_QueueSave,
                     {ArrayRef(frame), Text(output), Int32(writer), BooleanRef(&done)});
        } else {
            CallVoid(Hosted().codec, writer, {ArrayRef(frame), Text(output), BooleanRef(&done)});
        }
        if (done == VARIANT_TRUE) {
            return true;
        }
        // The failure may be that of a frame queued before this one: the codec names its file.
        const QString failure = SaveFailureText();
        if (queue) {
            // Once the writer has dropped what followed the failure, the next wait reports
            // nothing more, so that the failure is told once.
            WaitForQueuedFrames();
        }
        if (rendered) {
            TellFailure(failure, QStringLiteral("Save"));
        }
        return false;
    } catch (const std::exception& error) {
        ShowFailure(error, QStringLiteral("Can't save this file!"), QStringLiteral("Save"));
        return false;
    }
}

// Frames count from 1 here and from 0 for the codec, so frame 1 gives 0; the lowest int32 would
// overflow on the subtraction, so it raises kErrorOverflow instead.
LONG CodecFrameIndex(int32_t frameNumber) {
    if (frameNumber == std::numeric_limits<int32_t>::min()) {
        throw RunTimeError(kErrorOverflow, QStringLiteral("Overflow"));
    }
    return frameNumber - 1;
}

}  // namespace

// The pointer is nulled after it is destroyed, so a second reset, or one on an empty array, does
// nothing.
void FrameImageArray::reset() {
    if (array_ != nullptr) {
        SafeArrayDestroy(array_);
        array_ = nullptr;
    }
}

// One GifGlobals for the program, made on the first call; every function here reads and changes
// it.
GifGlobals& Gif() {
    static GifGlobals globals;
    return globals;
}

HostedControls& Hosted() {
    static HostedControls controls;
    return controls;
}

bool LoadAnimatedGif(const QString& path) {
    GifGlobals& g = Gif();
    const HostedControls& hosted = Hosted();
    try {
        // A file that cannot be read whole (or is not a regular file) leaves nothing to read:
        // the codec counts no frames in it.
        GifSnapshot content = GifSnapshot::Take(path);
        const Bstr file(content.path());
        LONG count = 0;
        // The frame count is taken from the snapshot's path, so the codec reads the file as it was
        // when copied.
        CallVoid(hosted.codec, codec::DISPID_GetFrameCount, {Text(file), Int32Ref(&count)});
        if (count > 0) {
            FrameEffects neutral;
            // Frame 1 is rendered with default effects before the new GIF is recorded; on failure
            // the previous GIF's path, snapshot, count and range stay as they were.
            if (!RenderGifFrame(content.path(), 1, neutral)) {
                return false;
            }
            // Moving the snapshot into the shared state keeps its memory file open, so later
            // renders can still read it by its path.
            g.CurrentGifContent = std::move(content);
            g.CurrentGifPath = path;
            g.GifFrameCount = count;
            g.GifWidth =
                MeasureFrame(hosted.utility, quarvo::utility::DISPID_GetWidth, g.FrameImage.slot());
            g.GifHeight = MeasureFrame(hosted.utility, quarvo::utility::DISPID_GetHeight,
                                       g.FrameImage.slot());
            g.CustomRangeBegin = 1;
            g.CustomRangeEnd = count;
            return true;
        }
        // Reached when the codec counts no frames, a path that could not be snapshotted included;
        // the file is reported by base name and extension.
        shell::AddReportItem(shell::GetBaseName(path) + u'.' + shell::GetExtensionName(path),
                             QStringLiteral("its not Animated GIF"));
        QCoreApplication::processEvents();
        shell::ShowReportList(QStringLiteral("Failed"), QStringLiteral("Failed to import files!"));
        return false;
    } catch (const std::exception& error) {
        ShowFailure(error, QStringLiteral("Can't open this file!"), QStringLiteral("Open File"));
        return false;
    }
}

// Decodes frame frameNumber (from 1) of path into the shared FrameImage, applies effects and shows
// it; on success the label reads e.g. "3 of 12" and CurrentFrameNumber becomes the frame,
// otherwise false is returned after a message.
bool RenderGifFrame(const QString& path, int32_t frameNumber, FrameEffects& effects) {
    GifGlobals& g = Gif();
    const HostedControls& hosted = Hosted();
    try {
        // The slot is emptied before LoadFrame fills it, so a failed or raising load does not
        // leave the previous frame in it.
        g.FrameImage.reset();
        const Bstr file(path);
        VARIANT_BOOL decoded = VARIANT_FALSE;
        CallVoid(hosted.codec, codec::DISPID_LoadFrame,
                 {Text(file), Int32(CodecFrameIndex(frameNumber)), ArrayRef(g.FrameImage.slot()),
                  BooleanRef(&decoded)});
        if (decoded != VARIANT_TRUE) {
            // A failed decode empties the slot again and blanks the view, so neither keeps a stale
            // frame.
            g.FrameImage.reset();
            ClearView(hosted.view);
            TellFailure(QStringLiteral("Can't play this file!"), QStringLiteral("Play"));
            return false;
        }
        AdjustFrame(hosted.transform, g.FrameImage.slot(), effects);
        ShowFrame(hosted.view, g.FrameImage.slot());
        if (hosted.lbl_PlayTime != nullptr) {
            hosted.lbl_PlayTime->setText(QString::number(frameNumber) + QStringLiteral(" of ") +
                                         QString::number(g.GifFrameCount));
        }
        g.CurrentFrameNumber = frameNumber;
        return true;
    } catch (const std::exception& error) {
        ShowFailure(error, QStringLiteral("Can't play this file!"), QStringLiteral("Play"));
        return false;
    }
}

bool SaveGifFrame(const QString& path, const QString& outputPath, int32_t frameNumber,
                  FrameEffects& effects, int32_t imageCode) {
    return WriteGifFrame(path, outputPath, frameNumber, effects, imageCode, false);
}

bool QueueGifFrame(const QString& path, const QString& outputPath, int32_t frameNumber,
                   FrameEffects& effects, int32_t imageCode) {
    return WriteGifFrame(path, outputPath, frameNumber, effects, imageCode, true);
}

// Waits for every frame queued so far; a failure the writer reports here is told with the codec's
// file and reason.
bool FinishQueuedFrames() {
    try {
        if (WaitForQueuedFrames()) {
            return true;
        }
        TellFailure(SaveFailureText(), QStringLiteral("Save"));
        return false;
    } catch (const std::exception& error) {
        ShowFailure(error, QStringLiteral("Can't save this file!"), QStringLiteral("Save"));
        return false;
    }
}

}  // namespace pipeline
