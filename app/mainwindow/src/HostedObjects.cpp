/*
 * Creates the window's hosted COM objects through IDispatch and stores each in its public slot. It
 * styles the image view and embeds it in a control site over a placeholder widget, then connects
 * event sinks to the encoder and logger. create stops at the first failure and returns a message
 * for the user. Objects made before the failure stay in their slots for a later retry or for
 * releaseAll. releaseAll tears everything down in the reverse order, and the destructor calls it.
 */
#include "mainwindow/HostedObjects.hpp"

#include <QWidget>

#include "EventSinks.hpp"
#include "codec/ImageCodecLib.hpp"
#include "comlite-qt/control_site.hpp"
#include "comlite/utf.hpp"
#include "encoder/ActiveFFmpegControls.hpp"
#include "quarvo/ImageConvertLib.hpp"
#include "quarvo/ImagePaintLib.hpp"
#include "quarvo/ImageTransformLib.hpp"
#include "quarvo/ImageUtilityLib.hpp"
#include "quarvo/ImageViewLib.hpp"

namespace mainwindow {

namespace {

// A class the window creates: its class identifier, or the class name that the registry
// maps to one, and the library that serves it.
struct HostedClass {
    // Used only to name the missing object in the error message.
    const char* formName;
    const CLSID* clsid;   // null: found by progId
    const char* progId;   // the class name, for the message and the look-up
    const char* library;  // file name in the program folder, without ".so"
};

const HostedClass kImageView{"ImageView1", &quarvo::view::CLSID_ImageView,
                             "QuarvoImageView.ImageView", "QuarvoImageView"};
const HostedClass kImageTransform{"ImageTransform1", &quarvo::transform::CLSID_ImageTransform,
                                  "QuarvoImageTransform.ImageTransform", "QuarvoImageTransform"};
const HostedClass kImageUtility{"ImageUtility1", &quarvo::utility::CLSID_ImageUtility,
                                "QuarvoImageUtility.ImageUtility", "QuarvoImageUtility"};
const HostedClass kImagePaint{"ImagePaint1", &quarvo::paint::CLSID_ImagePaint,
                              "QuarvoImagePaint.ImagePaint", "QuarvoImagePaint"};
const HostedClass kImageConvert{"ImageConvert1", &quarvo::convert::CLSID_ImageConvert,
                                "QuarvoImageConvert.ImageConvert", "QuarvoImageConvert"};
const HostedClass kImageCodec{"ImageCodec", &quarvo::imagecodec::CLSID_ImageCodec,
                              "ImageCodec.ImageCodec", "ImageCodec"};
// The three video classes carry no fixed class id and are looked up by progId. All three come from
// one library.
const HostedClass kEncoder{"FFEncoder1", nullptr, activeffmpeg::kEncoderProgId,
                           "ActiveFFmpegControls"};
const HostedClass kDecoder{"FFDecoder1", nullptr, activeffmpeg::kDecoderProgId,
                           "ActiveFFmpegControls"};
const HostedClass kLogger{"FFLogger1", nullptr, activeffmpeg::kLoggerProgId,
                          "ActiveFFmpegControls"};

// The error code is written as eight zero-padded hex digits, so 0x1A appears as "0000001A".
QString MissingClassMessage(const HostedClass& hosted, HRESULT hr) {
    return QStringLiteral(
               "The class %1 (library %2.so) is not registered or cannot be loaded "
               "(error 0x%3), so %4 cannot be created.\n\n"
               "Register the program's libraries with the command\n"
               "    scripts/register.sh build/bin\n"
               "(or scripts/register.sh with the folder that holds the program), then start "
               "the program again.")
        .arg(QString::fromUtf8(hosted.progId), QString::fromUtf8(hosted.library))
        .arg(static_cast<uint32_t>(hr), 8, 16, QLatin1Char('0'))
        .arg(QString::fromUtf8(hosted.formName));
}

// The object asked for IDispatch, or the failure's message.
std::optional<QString> Create(const HostedClass& hosted, IDispatch*& object) {
    CLSID clsid{};
    HRESULT hr = S_OK;
    // A fixed class id skips the registry lookup entirely.
    if (hosted.clsid != nullptr) {
        clsid = *hosted.clsid;
    } else {
        const std::u16string progId = com::utf8ToUtf16(hosted.progId);
        hr = CLSIDFromProgID(progId.c_str(), &clsid);
    }
    // If the progId lookup failed, no creation is attempted and its error is reported.
    if (SUCCEEDED(hr)) {
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&object));
    }
    // A success that still hands back no object is reported as E_NOINTERFACE, and the slot is
    // reset to null.
    if (FAILED(hr) || object == nullptr) {
        object = nullptr;
        return MissingClassMessage(hosted, FAILED(hr) ? hr : E_NOINTERFACE);
    }
    return std::nullopt;
}

// A property put needs its single argument named DISPID_PROPERTYPUT; without that named argument
// the call would not be a valid property put. The value is passed by copy and not cleared, which
// suits the plain VT_BOOL, VT_I4 and VT_UI4 values used here.
HRESULT PutProperty(IDispatch* object, DISPID id, VARIANT value) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                          nullptr, nullptr);
}

// The view's look on the form: flat, without border or sunken frame, the preview stage's
// colour around the picture.
void SetViewLook(IDispatch* view) {
    constexpr OLE_COLOR kStageColor = 0x00F2EAEF;  // #EFEAF2 as 0x00BBGGRR
    VARIANT border;
    VariantInit(&border);
    border.vt = VT_BOOL;
    border.boolVal = VARIANT_FALSE;
    // Results of the three puts are ignored, so a view lacking a property still gets created.
    PutProperty(view, quarvo::view::DISPID_ShowBorder, border);
    VARIANT style;
    VariantInit(&style);
    style.vt = VT_I4;
    style.lVal = quarvo::view::WindowStyleNormal;
    PutProperty(view, quarvo::view::DISPID_WindowStyle, style);
    VARIANT color;
    VariantInit(&color);
    color.vt = VT_UI4;
    color.ulVal = kStageColor;
    PutProperty(view, quarvo::view::DISPID_BackColor, color);
}

// Nulls the slot after releasing, so a second release of the same slot does nothing.
void ReleaseObject(IDispatch*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

}  // namespace

HostedObjects::HostedObjects() = default;

HostedObjects::~HostedObjects() {
    releaseAll();
}

std::optional<QString> HostedObjects::create(QWidget* viewPlaceholder,
                                             HostedEventHandler& handler) {
    // Creation order here; releaseAll walks the same objects backwards.
    const std::pair<const HostedClass*, IDispatch**> order[] = {
        {&kImageView, &ImageView1},       {&kImageTransform, &ImageTransform1},
        {&kImageUtility, &ImageUtility1}, {&kImagePaint, &ImagePaint1},
        {&kImageConvert, &ImageConvert1}, {&kImageCodec, &ImageCodec},
        {&kEncoder, &FFEncoder1},         {&kDecoder, &FFDecoder1},
        {&kLogger, &FFLogger1},
    };
    for (const auto& [hosted, slot] : order) {
        // Slots already filled are skipped, so calling create again after a failure creates only
        // the missing objects.
        if (*slot != nullptr) {
            continue;
        }
        if (std::optional<QString> failure = Create(*hosted, *slot)) {
            return failure;
        }
    }
    // The look is set before the view is attached to its site.
    SetViewLook(ImageView1);
    viewSite_ = std::make_unique<comqt::ControlSite>(viewPlaceholder);
    if (const HRESULT hr = viewSite_->attach(ImageView1); FAILED(hr)) {
        return QStringLiteral("The image view control cannot be shown in the window (error 0x%1).")
            .arg(static_cast<uint32_t>(hr), 8, 16, QLatin1Char('0'));
    }
    encoderSink_ = std::make_unique<EncoderEventSink>(handler);
    loggerSink_ = std::make_unique<LoggerEventSink>(handler);
    // The logger is connected only if the encoder connected. Either failure gives the same
    // message.
    if (!encoderSink_->connect(FFEncoder1) || !loggerSink_->connect(FFLogger1)) {
        return QStringLiteral("The events of the video encoder cannot be received.");
    }
    return std::nullopt;
}

void HostedObjects::releaseAll() {
    // Sinks go first, so they unadvise while their sources are still alive. The view site goes
    // next, before the view object it holds is released.
    encoderSink_.reset();
    loggerSink_.reset();
    viewSite_.reset();
    // Objects are released in the reverse of their creation order.
    for (IDispatch** slot : {&FFLogger1, &FFDecoder1, &FFEncoder1, &ImageCodec, &ImageConvert1,
                             &ImagePaint1, &ImageUtility1, &ImageTransform1, &ImageView1}) {
        ReleaseObject(*slot);
    }
}

}  // namespace mainwindow
