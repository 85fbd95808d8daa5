// The ImagePaint control object, invisible at run time: records drawing calls into a
// picture of a given size, hands the picture out as an image array and prints it.
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "comlite-server/byte_array.hpp"
#include "comlite-server/safearray_out.hpp"
#include "comlite/utf.hpp"
#include "controls/control_base.hpp"
#include "controls/control_server.hpp"
#include "image_drawing.hpp"
#include "paint_settings.hpp"
#include "picture.hpp"
#include "primitives.hpp"
#include "printing.hpp"
#include "quarvo/ImagePaintLib.hpp"
#include "text_drawing.hpp"

namespace quarvo::paint {

namespace {

// Writes field through the out pointer; a null pointer gives E_POINTER and writes nothing.
template <class T>
HRESULT readField(T field, T* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = field;
    return S_OK;
}

// Properties held as bool are returned as VARIANT_BOOL through the same null check.
HRESULT readFlag(bool field, VARIANT_BOOL* value) {
    return readField(comserver::toVariantBool(field), value);
}

// A null Success is allowed; the value is then dropped.
void setSuccess(VARIANT_BOOL* success, bool value) {
    if (success != nullptr) {
        *success = comserver::toVariantBool(value);
    }
}

// Copies a rendered layout into a new image array (rows bottom-up, blue, green, red, 255).
SAFEARRAY* imageArrayOf(const QImage& raster) {
    // The dimensions are channel (4), column and row, all from 0. The copy below writes each
    // layout row as one block of width * 4 bytes.
    SAFEARRAYBOUND bounds[3] = {
        {4, 0}, {static_cast<ULONG>(raster.width()), 0}, {static_cast<ULONG>(raster.height()), 0}};
    // A failed creation returns null, which GetImage reports as failure.
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 3, bounds);
    if (array == nullptr) {
        return nullptr;
    }
    auto* out = static_cast<uint8_t*>(array->pvData);
    const auto rowBytes = static_cast<size_t>(raster.width()) * 4;
    for (int row = 0; row < raster.height(); ++row) {
        // Layout row 0 (the top) goes to the last array row: with height 3, row 0 lands at array
        // row 2 and row 2 at array row 0.
        std::memcpy(out + rowBytes * static_cast<size_t>(raster.height() - 1 - row),
                    raster.constScanLine(row), rowBytes);
    }
    return array;
}

}  // namespace

// Recording has two steps: BeginPaint opens a picture that the draw calls add to, and EndPaint
// closes it. Only after that can GetImage, Print and PrintEx use the picture. A draw call made
// with no open recording, or with an argument it refuses, is ignored and still returns S_OK.
// Property setters change settings_ at any time, and each draw call reads the current settings
// when it records. A later BeginPaint drops both pictures and resets most settings.
class ImagePaint final : public controls::Control<ImagePaint, IImagePaint> {
  public:
    explicit ImagePaint(IUnknown* outer) : Control(outer) {}

    // Built once as a function-local constant, so every call returns the same object.
    static const controls::ControlClassInfo& classInfo() {
        static constexpr controls::ControlClassInfo info{
            "QuarvoImagePaint",
            "ImagePaint",
            CLSID_ImagePaint,
            LIBID_QuarvoImagePaintLib,
            APPID_QuarvoImagePaint,
            &kImagePaintInterface,
            nullptr,
            "Quarvo ImagePaint",
            controls::kOleMiscInvisible,
            true,
            {},
        };
        return info;
    }

    // ---- recording ----------------------------------------------------------------------
    HRESULT BeginPaint(LONG Width, LONG Height) override {
        // The old state is dropped first, so nothing recorded earlier reaches the new picture.
        // Properties set before BeginPaint, other than those carried over, do not apply to it.
        resetPaintState();
        recording_.emplace(Width, Height);
        return S_OK;
    }
    HRESULT EndPaint() override {
        // Moves the recording into the finished picture. A second EndPaint, or one without
        // BeginPaint, finds no recording and changes nothing.
        if (recording_ && !picture_) {
            picture_ = std::make_unique<Picture>(std::move(*recording_));
            recording_.reset();
        }
        return S_OK;
    }

    // ---- export and printing ------------------------------------------------------------
    HRESULT GetImage(SAFEARRAY** Image, VARIANT_BOOL* Success) override {
        // Success is reported false first, so every early return means failure.
        setSuccess(Success, false);
        // A picture still being recorded, or no picture at all, yields nothing; so does a null
        // Image slot.
        if (!finished() || Image == nullptr) {
            return S_OK;
        }
        const std::optional<QImage> raster = picture_->render();
        if (!raster) {
            return S_OK;  // an empty layout, or one above the raster cap
        }
        // Reached only once a raster exists, so on the failures above the caller's slot is left as
        // it was.
        comserver::ReleaseSafeArrayOut(Image);
        *Image = imageArrayOf(*raster);
        // Success reports whether SafeArrayCreate returned an array.
        setSuccess(Success, *Image != nullptr);
        return S_OK;
    }
    HRESULT Print(VARIANT_BOOL ShowPrintDialog, VARIANT_BOOL* Success) override {
        // Any nonzero VARIANT_BOOL counts as true here. The text flag setters take only
        // VARIANT_TRUE, so a value of 1 shows the dialog here but leaves TextBold false.
        return print(false, ShowPrintDialog != 0, Success);
    }
    HRESULT PrintEx(VARIANT_BOOL PrintAsRaster, VARIANT_BOOL ShowPrintDialog,
                    VARIANT_BOOL* Success) override {
        return print(PrintAsRaster != 0, ShowPrintDialog != 0, Success);
    }

    // ---- primitives ---------------------------------------------------------------------
    HRESULT Clear() override {
        if (recording_) {
            recordClear(*recording_, settings_);
        }
        return S_OK;
    }
    HRESULT DrawRect(LONG Left, LONG Top, LONG Right, LONG Bottom) override {
        if (recording_) {
            recordRectangle(*recording_, settings_, {Left, Top, Right, Bottom});
        }
        return S_OK;
    }
    HRESULT DrawRoundRect(LONG Left, LONG Top, LONG Right, LONG Bottom, LONG EllipseWidth,
                          LONG EllipseHeight) override {
        if (recording_) {
            recordRoundRect(*recording_, settings_, {Left, Top, Right, Bottom}, EllipseWidth,
                            EllipseHeight);
        }
        return S_OK;
    }
    HRESULT DrawEllipse(LONG Left, LONG Top, LONG Right, LONG Bottom) override {
        if (recording_) {
            recordEllipse(*recording_, settings_, {Left, Top, Right, Bottom});
        }
        return S_OK;
    }
    HRESULT DrawCircle(LONG X, LONG Y, LONG Radius) override {
        if (recording_) {
            // Values are widened before adding so that X + Radius cannot overflow LONG. The box
            // spans 2 * Radius pixels each way: X = 10 with Radius = 3 gives (7, 7, 12, 12).
            const int64_t x = X;
            const int64_t y = Y;
            const int64_t r = Radius;
            recordEllipse(*recording_, settings_, {x - r, y - r, x + r - 1, y + r - 1});
        }
        return S_OK;
    }
    HRESULT DrawLine(LONG X1, LONG Y1, LONG X2, LONG Y2) override {
        if (recording_) {
            recordLine(*recording_, settings_, {X1, Y1}, {X2, Y2});
        }
        return S_OK;
    }
    HRESULT DrawTriangle(LONG X1, LONG Y1, LONG X2, LONG Y2, LONG X3, LONG Y3) override {
        if (recording_) {
            // A triangle is recorded as a three-point polygon, through the same call as
            // DrawPolygon.
            recordPolygon(*recording_, settings_, {{X1, Y1}, {X2, Y2}, {X3, Y3}});
        }
        return S_OK;
    }
    HRESULT DrawPolyline(SAFEARRAY** Points) override {
        std::vector<Point64> points;
        // Points are read only while recording; a null slot, or an array that readPointArray
        // refuses, records nothing.
        if (recording_ && readPoints(Points, points)) {
            recordPolyline(*recording_, settings_, std::move(points));
        }
        return S_OK;
    }
    HRESULT DrawPolygon(SAFEARRAY** Points) override {
        std::vector<Point64> points;
        if (recording_ && readPoints(Points, points)) {
            recordPolygon(*recording_, settings_, std::move(points));
        }
        return S_OK;
    }
    HRESULT DrawImage(SAFEARRAY** Image, LONG Left, LONG Top, LONG Right, LONG Bottom) override {
        ImageArrayView view;
        // With a transparency type set, the array the caller passed comes back with its fourth
        // bytes changed.
        if (recording_ && Image != nullptr && viewImageArray(*Image, view)) {
            recordImage(*recording_, settings_, view, {Left, Top, Right, Bottom});
        }
        return S_OK;
    }
    HRESULT FloodFill(LONG X, LONG Y, OLE_COLOR Boundary) override {
        if (recording_) {
            recordFloodFill(*recording_, settings_, {X, Y}, Boundary);
        }
        return S_OK;
    }
    HRESULT DrawText(LONG X, LONG Y, BSTR Text) override {
        // A null BSTR draws nothing; any other text is converted to UTF-8 before recording.
        if (recording_ && Text != nullptr) {
            recordText(*recording_, settings_, {X, Y}, com::toUtf8(Text));
        }
        return S_OK;
    }
    HRESULT DrawPoint(LONG X, LONG Y, LONG Style) override {
        if (recording_) {
            // One point becomes a one-element list, so DrawPoint and DrawPoints share the marker
            // path.
            recordPointMarkers(*recording_, settings_, {{X, Y}}, Style);
        }
        return S_OK;
    }
    HRESULT DrawPoints(SAFEARRAY** Points, LONG Style) override {
        std::vector<Point64> points;
        if (recording_ && readPoints(Points, points)) {
            recordPointMarkers(*recording_, settings_, std::move(points), Style);
        }
        return S_OK;
    }

    // ---- properties ---------------------------------------------------------------------
    HRESULT get_PenColor(OLE_COLOR* value) override { return readField(settings_.penColor, value); }
    HRESULT put_PenColor(OLE_COLOR value) override { return store(settings_.penColor, value); }
    HRESULT get_PenStyle(Pen* value) override {
        // Getters cast the stored int32_t back to the enum type, so an out-of-range value set
        // earlier comes back unchanged.
        return readField(static_cast<Pen>(settings_.penStyle), value);
    }
    HRESULT put_PenStyle(Pen value) override { return store(settings_.penStyle, value); }
    HRESULT get_BrushColor(OLE_COLOR* value) override {
        return readField(settings_.brushColor, value);
    }
    HRESULT put_BrushColor(OLE_COLOR value) override { return store(settings_.brushColor, value); }
    HRESULT get_BrushStyle(Brush* value) override {
        return readField(static_cast<Brush>(settings_.brushStyle), value);
    }
    HRESULT put_BrushStyle(Brush value) override { return store(settings_.brushStyle, value); }
    HRESULT get_LayoutType(Layout* value) override {
        return readField(static_cast<Layout>(settings_.layoutType), value);
    }
    HRESULT put_LayoutType(Layout value) override { return store(settings_.layoutType, value); }
    HRESULT get_ResizeType(Resize* value) override {
        return readField(static_cast<Resize>(settings_.resizeType), value);
    }
    HRESULT put_ResizeType(Resize value) override { return store(settings_.resizeType, value); }
    HRESULT get_BlitType(Blit* value) override {
        return readField(static_cast<Blit>(settings_.blitType), value);
    }
    HRESULT put_BlitType(Blit value) override { return store(settings_.blitType, value); }
    HRESULT get_TextColor(OLE_COLOR* value) override {
        return readField(settings_.textColor, value);
    }
    HRESULT put_TextColor(OLE_COLOR value) override { return store(settings_.textColor, value); }
    HRESULT get_TextSize(LONG* value) override { return readField(settings_.textSize, value); }
    HRESULT put_TextSize(LONG value) override { return store(settings_.textSize, value); }
    HRESULT get_TextBold(VARIANT_BOOL* value) override {
        return readFlag(settings_.textBold, value);
    }
    HRESULT put_TextBold(VARIANT_BOOL value) override {
        return storeFlag(settings_.textBold, value);
    }
    HRESULT get_TextItalic(VARIANT_BOOL* value) override {
        return readFlag(settings_.textItalic, value);
    }
    HRESULT put_TextItalic(VARIANT_BOOL value) override {
        return storeFlag(settings_.textItalic, value);
    }
    HRESULT get_TextUnderline(VARIANT_BOOL* value) override {
        return readFlag(settings_.textUnderline, value);
    }
    HRESULT put_TextUnderline(VARIANT_BOOL value) override {
        return storeFlag(settings_.textUnderline, value);
    }
    HRESULT get_TextStrikeout(VARIANT_BOOL* value) override {
        return readFlag(settings_.textStrikeout, value);
    }
    HRESULT put_TextStrikeout(VARIANT_BOOL value) override {
        return storeFlag(settings_.textStrikeout, value);
    }
    HRESULT get_TextSmooth(VARIANT_BOOL* value) override {
        return readFlag(settings_.textSmooth, value);
    }
    HRESULT put_TextSmooth(VARIANT_BOOL value) override {
        return storeFlag(settings_.textSmooth, value);
    }
    HRESULT get_TextFont(BSTR* value) override {
        if (value == nullptr) {
            return E_POINTER;
        }
        // The stored UTF-8 name is converted back to UTF-16 for a new BSTR; a failed allocation
        // gives E_OUTOFMEMORY with *value null.
        const std::u16string text = com::utf8ToUtf16(settings_.textFont);
        *value = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
        return *value != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT put_TextFont(BSTR value) override {
        // The name is cut to kMaxFontNameBytes (1023) bytes at a character boundary, so a longer
        // name is stored shortened and is read back shortened.
        settings_.textFont = cutUtf8(com::toUtf8(value), kMaxFontNameBytes);
        return S_OK;
    }
    HRESULT get_TextEscapement(double* value) override {
        return readField(settings_.textEscapement, value);
    }
    HRESULT put_TextEscapement(double value) override {
        return storeFinite(settings_.textEscapement, value);
    }
    HRESULT get_TextOrientation(double* value) override {
        return readField(settings_.textOrientation, value);
    }
    HRESULT put_TextOrientation(double value) override {
        return storeFinite(settings_.textOrientation, value);
    }
    HRESULT get_ImageTransparencyType(Transparency* value) override {
        return readField(static_cast<Transparency>(settings_.imageTransparencyType), value);
    }
    HRESULT put_ImageTransparencyType(Transparency value) override {
        return store(settings_.imageTransparencyType, value);
    }
    HRESULT get_ImageTransparencyAlpha(LONG* value) override {
        return readField(settings_.imageTransparencyAlpha, value);
    }
    HRESULT put_ImageTransparencyAlpha(LONG value) override {
        return store(settings_.imageTransparencyAlpha, value);
    }
    HRESULT get_ImageTransparencyColor(OLE_COLOR* value) override {
        return readField(settings_.imageTransparencyColor, value);
    }
    HRESULT put_ImageTransparencyColor(OLE_COLOR value) override {
        return store(settings_.imageTransparencyColor, value);
    }

  private:
    // The value is cast to the field type with no range check, so any enum or colour value is kept
    // and read back as given.
    template <class Field, class Value>
    static HRESULT store(Field& field, Value value) {
        field = static_cast<Field>(value);
        return S_OK;
    }
    // Only VARIANT_TRUE (-1) sets the flag; 1 or any other nonzero value clears it.
    static HRESULT storeFlag(bool& field, VARIANT_BOOL value) {
        field = value == VARIANT_TRUE;
        return S_OK;
    }
    // Angles that are not finite change nothing.
    static HRESULT storeFinite(double& field, double value) {
        if (std::isfinite(value)) {
            field = value;
        }
        return S_OK;
    }
    // A null slot counts as an unreadable array.
    static bool readPoints(SAFEARRAY** slot, std::vector<Point64>& points) {
        return slot != nullptr && readPointArray(*slot, points);
    }

    // True only after EndPaint with no newer BeginPaint; export and printing require it.
    bool finished() const { return !recording_ && picture_ != nullptr; }

    // A new picture: the open recording and the finished picture are dropped, and the
    // settings go back to a new picture's defaults.
    void resetPaintState() {
        recording_.reset();
        picture_.reset();
        settings_ = settingsForNewPicture(settings_);
    }

    // Follows the same pattern as GetImage: Success starts false and stays false unless a finished
    // picture exists and printPicture reports success.
    HRESULT print(bool asRaster, bool showDialog, VARIANT_BOOL* Success) {
        setSuccess(Success, false);
        if (!finished()) {
            return S_OK;
        }
        // The third field is true only for the LayoutShrink layout type; any other layout value
        // gives false.
        const PrintRequest request{showDialog, asRaster, settings_.layoutType == LayoutShrink};
        setSuccess(Success, printPicture(*picture_, request));
        return S_OK;
    }

    // Read by every draw call when it records and by print; reset by BeginPaint.
    PaintSettings settings_;
    // The open recording. At most one of recording_ and picture_ is set, since BeginPaint clears
    // picture_ before opening and EndPaint clears recording_ after moving it.
    std::optional<Picture> recording_;
    // The finished picture, owned by the control until the next BeginPaint.
    std::unique_ptr<Picture> picture_;
};

}  // namespace quarvo::paint

QUARVO_CONTROL_SERVER(quarvo::paint::ImagePaint)
