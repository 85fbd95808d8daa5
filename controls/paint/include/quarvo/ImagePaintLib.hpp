// Type library of QuarvoImagePaint: identifiers, enumerations, the dual interface
// IImagePaint in table order and its member table.
//
// Printing goes to the default printer, or to the printer or PDF file chosen in the print
// dialog. Text and printing need the host's QGuiApplication (the dialog a QApplication);
// without one, text draws nothing and printing reports failure.
#pragma once

#include "comlite/typeinfo.hpp"

namespace quarvo::paint {

// Class identifier of the paint object; hosts create the object by this value, so it must not
// change once it has been registered.
inline constexpr CLSID CLSID_ImagePaint = {
    0x8A0B4883, 0x176C, 0x4654, {0x9D, 0xC7, 0x73, 0xB3, 0x1C, 0x3E, 0x9A, 0x9B}};
// Interface identifier of IImagePaint, carried by kImagePaintInterface; a client that binds to the
// vtable declared below asks for the interface by this value.
inline constexpr IID IID_IImagePaint = {
    0x83CA1934, 0x932E, 0x422C, {0xBB, 0x3A, 0x30, 0x60, 0x02, 0xDE, 0x09, 0xDD}};
// Identifier of the type library that describes the enumerations and the interface in this header.
inline constexpr GUID LIBID_QuarvoImagePaintLib = {
    0x70F0300E, 0x0844, 0x4DB5, {0xB2, 0xCA, 0x74, 0x0C, 0x7F, 0x3E, 0x10, 0x37}};
// Application identifier for the server's registration; nothing else in this header reads it.
inline constexpr GUID APPID_QuarvoImagePaint = {
    0x43D1E816, 0x3CCA, 0x4CFC, {0xB6, 0xD4, 0xCC, 0x84, 0xF0, 0x22, 0x7B, 0x32}};

// Pen styles for PenStyle, 0 to 8. enums::kPen repeats these names and numbers by hand, so a value
// added here needs an entry there too.
enum Pen : int32_t {
    PenHidden = 0,
    PenSolid = 1,
    PenSolid2 = 2,
    PenSolid4 = 3,
    PenSolid8 = 4,
    PenDash = 5,
    PenDot = 6,
    PenDashDot = 7,
    PenDashDotDot = 8,
};

// Brush styles for BrushStyle, 0 to 19 with no gaps. enums::kBrush repeats every name and number,
// so the two lists must change together.
enum Brush : int32_t {
    BrushHidden = 0,
    BrushSolid = 1,
    BrushVertical = 2,
    BrushHorizontal = 3,
    BrushCross = 4,
    BrushCrossRotated = 5,
    BrushDiagonal = 6,
    BrushDiagonalRotated = 7,
    BrushDots = 8,
    BrushDotsDense = 9,
    BrushGrid = 10,
    BrushGridRotated = 11,
    BrushLineVertical = 12,
    BrushLineHorizontal = 13,
    BrushLineDiagonal = 14,
    BrushLineDiagonalRotated = 15,
    BrushChessBoard = 16,
    BrushDashes = 17,
    BrushSpiner = 18,
    BrushThatches = 19,
};

// Layout for images and printing. In recordImage, LayoutShrink (1) narrows the target rectangle to
// the image's aspect ratio through shrinkToImageRatio; any other value, LayoutStretch included,
// uses the caller's rectangle as given.
enum Layout : int32_t {
    LayoutStretch = 0,
    LayoutShrink = 1,
};

// Resampling for drawn images. samplingOf maps 0 to Sampling::Fast and 2 to Sampling::Bilinear; 1
// and any out-of-range number give Sampling::Nearest, so an unknown value behaves like
// ResizeNormal.
enum Resize : int32_t {
    ResizeFast = 0,
    ResizeNormal = 1,
    ResizeSmooth = 2,
};

// Raster operations for drawn images, 0 to 14. In recordImage the blit type goes through
// rasterOpCode and is applied once to the sampled layer before the layer is recorded.
enum Blit : int32_t {
    BlitBlackness = 0,
    BlitWhiteness = 1,
    BlitInvertDestination = 2,
    BlitMergeCopy = 3,
    BlitMergePaint = 4,
    BlitCopyInvertedSource = 5,
    BlitEraseInvertedSource = 6,
    BlitCopyPattern = 7,
    BlitXorPattern = 8,
    BlitOrPattern = 9,
    BlitAndSource = 10,
    BlitCopySource = 11,
    BlitEraseSource = 12,
    BlitXorSource = 13,
    BlitOrSource = 14,
};

// Transparency for drawn images. TransparencyNone (0) skips applyTransparency and copies only
// colour bytes onto the raster; every other value alters the pixels first and then blends them
// with straight alpha.
enum Transparency : int32_t {
    TransparencyNone = 0,
    TransparencyAlpha = 1,
    TransparencyColor = 2,
    TransparencyChannel = 3,
};

// Dispatch identifiers of IImagePaint.
enum ImagePaintDispid : DISPID {
    // Late-bound callers invoke members by these numbers, so renumbering one sends existing calls
    // to a different member. The numbers are not one run: most members fill 1 to 0x23, PrintEx
    // sits apart and the transparency properties start later.
    DISPID_BeginPaint = 1,
    DISPID_EndPaint = 2,
    DISPID_GetImage = 3,
    DISPID_Print = 4,
    // PrintEx keeps 0x64 (100) although it follows Print in the vtable; dispatch numbers and
    // vtable slots are independent of each other.
    DISPID_PrintEx = 0x64,
    DISPID_Clear = 5,
    DISPID_DrawRect = 6,
    DISPID_DrawRoundRect = 7,
    DISPID_DrawEllipse = 8,
    DISPID_DrawCircle = 9,
    DISPID_DrawLine = 0xa,
    DISPID_DrawTriangle = 0xb,
    DISPID_DrawPolyline = 0xc,
    DISPID_DrawPolygon = 0xd,
    DISPID_DrawImage = 0xe,
    DISPID_FloodFill = 0xf,
    DISPID_DrawText = 0x10,
    DISPID_DrawPoint = 0x11,
    DISPID_DrawPoints = 0x12,
    DISPID_PenColor = 0x13,
    DISPID_PenStyle = 0x14,
    DISPID_BrushColor = 0x15,
    DISPID_BrushStyle = 0x16,
    DISPID_LayoutType = 0x17,
    DISPID_ResizeType = 0x18,
    DISPID_BlitType = 0x19,
    DISPID_TextColor = 0x1a,
    DISPID_TextSize = 0x1b,
    DISPID_TextBold = 0x1c,
    DISPID_TextItalic = 0x1d,
    DISPID_TextUnderline = 0x1e,
    DISPID_TextStrikeout = 0x1f,
    DISPID_TextSmooth = 0x20,
    DISPID_TextFont = 0x21,
    DISPID_TextEscapement = 0x22,
    DISPID_TextOrientation = 0x23,
    // 0x24 to 0x27 are unused; the three transparency properties begin at 0x28.
    DISPID_ImageTransparencyType = 0x28,
    DISPID_ImageTransparencyAlpha = 0x29,
    DISPID_ImageTransparencyColor = 0x2a,
};

// The declaration order is the vtable order that early-bound clients call through, so inserting or
// reordering a member shifts every later slot. Each property is a get_ then put_ pair, the same
// pair QUARVO_PAINT_PROPERTY adds to the member table.
struct IImagePaint : IDispatch {
    virtual HRESULT BeginPaint(LONG Width, LONG Height) = 0;
    virtual HRESULT EndPaint() = 0;
    // Both parameters are outputs: Image receives a byte array (VT_ARRAY | VT_UI1) and Success the
    // outcome, as params::kGetImage declares.
    virtual HRESULT GetImage(SAFEARRAY** Image, VARIANT_BOOL* Success) = 0;
    virtual HRESULT Print(VARIANT_BOOL ShowPrintDialog, VARIANT_BOOL* Success) = 0;
    virtual HRESULT PrintEx(VARIANT_BOOL PrintAsRaster, VARIANT_BOOL ShowPrintDialog,
                            VARIANT_BOOL* Success) = 0;
    virtual HRESULT Clear() = 0;
    virtual HRESULT DrawRect(LONG Left, LONG Top, LONG Right, LONG Bottom) = 0;
    virtual HRESULT DrawRoundRect(LONG Left, LONG Top, LONG Right, LONG Bottom, LONG EllipseWidth,
                                  LONG EllipseHeight) = 0;
    virtual HRESULT DrawEllipse(LONG Left, LONG Top, LONG Right, LONG Bottom) = 0;
    virtual HRESULT DrawCircle(LONG X, LONG Y, LONG Radius) = 0;
    virtual HRESULT DrawLine(LONG X1, LONG Y1, LONG X2, LONG Y2) = 0;
    virtual HRESULT DrawTriangle(LONG X1, LONG Y1, LONG X2, LONG Y2, LONG X3, LONG Y3) = 0;
    // Points is a two-dimensional VT_I4 array passed by reference; readPointArray accepts it only
    // when the first dimension holds exactly 2 values, the X and Y of each point.
    virtual HRESULT DrawPolyline(SAFEARRAY** Points) = 0;
    virtual HRESULT DrawPolygon(SAFEARRAY** Points) = 0;
    // Image is a byte array passed by reference; viewImageArray accepts only 4-channel data of at
    // least 2 by 2 pixels that rasterFits allows.
    virtual HRESULT DrawImage(SAFEARRAY** Image, LONG Left, LONG Top, LONG Right, LONG Bottom) = 0;
    virtual HRESULT FloodFill(LONG X, LONG Y, OLE_COLOR Boundary) = 0;
    virtual HRESULT DrawText(LONG X, LONG Y, BSTR Text) = 0;
    virtual HRESULT DrawPoint(LONG X, LONG Y, LONG Style) = 0;
    virtual HRESULT DrawPoints(SAFEARRAY** Points, LONG Style) = 0;
    // Colours travel as VT_UI4 in the member table, the variant type used for every OLE_COLOR in
    // this interface.
    virtual HRESULT get_PenColor(OLE_COLOR* value) = 0;
    virtual HRESULT put_PenColor(OLE_COLOR value) = 0;
    // Enum-typed properties are declared with their enum here but as VT_I4 in the member table, so
    // dispatch callers are not held to the listed values.
    virtual HRESULT get_PenStyle(Pen* value) = 0;
    virtual HRESULT put_PenStyle(Pen value) = 0;
    virtual HRESULT get_BrushColor(OLE_COLOR* value) = 0;
    virtual HRESULT put_BrushColor(OLE_COLOR value) = 0;
    virtual HRESULT get_BrushStyle(Brush* value) = 0;
    virtual HRESULT put_BrushStyle(Brush value) = 0;
    virtual HRESULT get_LayoutType(Layout* value) = 0;
    virtual HRESULT put_LayoutType(Layout value) = 0;
    virtual HRESULT get_ResizeType(Resize* value) = 0;
    virtual HRESULT put_ResizeType(Resize value) = 0;
    virtual HRESULT get_BlitType(Blit* value) = 0;
    virtual HRESULT put_BlitType(Blit value) = 0;
    virtual HRESULT get_TextColor(OLE_COLOR* value) = 0;
    virtual HRESULT put_TextColor(OLE_COLOR value) = 0;
    virtual HRESULT get_TextSize(LONG* value) = 0;
    virtual HRESULT put_TextSize(LONG value) = 0;
    virtual HRESULT get_TextBold(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_TextBold(VARIANT_BOOL value) = 0;
    virtual HRESULT get_TextItalic(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_TextItalic(VARIANT_BOOL value) = 0;
    virtual HRESULT get_TextUnderline(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_TextUnderline(VARIANT_BOOL value) = 0;
    virtual HRESULT get_TextStrikeout(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_TextStrikeout(VARIANT_BOOL value) = 0;
    virtual HRESULT get_TextSmooth(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_TextSmooth(VARIANT_BOOL value) = 0;
    virtual HRESULT get_TextFont(BSTR* value) = 0;
    virtual HRESULT put_TextFont(BSTR value) = 0;
    // Both angles are doubles (VT_R8), given in degrees by the member table's help text.
    virtual HRESULT get_TextEscapement(double* value) = 0;
    virtual HRESULT put_TextEscapement(double value) = 0;
    virtual HRESULT get_TextOrientation(double* value) = 0;
    virtual HRESULT put_TextOrientation(double value) = 0;
    virtual HRESULT get_ImageTransparencyType(Transparency* value) = 0;
    virtual HRESULT put_ImageTransparencyType(Transparency value) = 0;
    virtual HRESULT get_ImageTransparencyAlpha(LONG* value) = 0;
    virtual HRESULT put_ImageTransparencyAlpha(LONG value) = 0;
    virtual HRESULT get_ImageTransparencyColor(OLE_COLOR* value) = 0;
    virtual HRESULT put_ImageTransparencyColor(OLE_COLOR value) = 0;
};

namespace params {
// Parameter lists for the member table, each giving names and variant types in argument order.
// Methods that share a list, such as DrawRect and DrawEllipse with kBox, share one signature, so
// changing a list changes all of them.
inline constexpr com::ParamInfo kSize[] = {com::in("Width", VT_I4), com::in("Height", VT_I4)};
// Both entries are outputs, unlike every other list here, which starts with inputs.
inline constexpr com::ParamInfo kGetImage[] = {com::out("Image", VT_ARRAY | VT_UI1),
                                               com::out("Success", VT_BOOL)};
inline constexpr com::ParamInfo kPrint[] = {com::in("ShowPrintDialog", VT_BOOL),
                                            com::out("Success", VT_BOOL)};
// PrintAsRaster comes before ShowPrintDialog, as in PrintEx's arguments; arguments bind by
// position, so swapping these would swap the two flags.
inline constexpr com::ParamInfo kPrintEx[] = {com::in("PrintAsRaster", VT_BOOL),
                                              com::in("ShowPrintDialog", VT_BOOL),
                                              com::out("Success", VT_BOOL)};
inline constexpr com::ParamInfo kBox[] = {com::in("Left", VT_I4), com::in("Top", VT_I4),
                                          com::in("Right", VT_I4), com::in("Bottom", VT_I4)};
inline constexpr com::ParamInfo kRoundBox[] = {
    com::in("Left", VT_I4),   com::in("Top", VT_I4),          com::in("Right", VT_I4),
    com::in("Bottom", VT_I4), com::in("EllipseWidth", VT_I4), com::in("EllipseHeight", VT_I4)};
inline constexpr com::ParamInfo kCircle[] = {com::in("X", VT_I4), com::in("Y", VT_I4),
                                             com::in("Radius", VT_I4)};
inline constexpr com::ParamInfo kLine[] = {com::in("X1", VT_I4), com::in("Y1", VT_I4),
                                           com::in("X2", VT_I4), com::in("Y2", VT_I4)};
inline constexpr com::ParamInfo kTriangle[] = {com::in("X1", VT_I4), com::in("Y1", VT_I4),
                                               com::in("X2", VT_I4), com::in("Y2", VT_I4),
                                               com::in("X3", VT_I4), com::in("Y3", VT_I4)};
// By reference because the interface takes SAFEARRAY**; DrawPolyline and DrawPolygon both use this
// one-entry list.
inline constexpr com::ParamInfo kPoints[] = {com::inRef("Points", VT_ARRAY | VT_I4)};
inline constexpr com::ParamInfo kImage[] = {com::inRef("Image", VT_ARRAY | VT_UI1),
                                            com::in("Left", VT_I4), com::in("Top", VT_I4),
                                            com::in("Right", VT_I4), com::in("Bottom", VT_I4)};
// Boundary is VT_UI4, the variant type of an OLE_COLOR.
inline constexpr com::ParamInfo kFloodFill[] = {com::in("X", VT_I4), com::in("Y", VT_I4),
                                                com::in("Boundary", VT_UI4)};
inline constexpr com::ParamInfo kText[] = {com::in("X", VT_I4), com::in("Y", VT_I4),
                                           com::in("Text", VT_BSTR)};
inline constexpr com::ParamInfo kPoint[] = {com::in("X", VT_I4), com::in("Y", VT_I4),
                                            com::in("Style", VT_I4)};
// The same points array as kPoints, followed by the marker style.
inline constexpr com::ParamInfo kStyledPoints[] = {com::inRef("Points", VT_ARRAY | VT_I4),
                                                   com::in("Style", VT_I4)};
}  // namespace params

// Expands to two member-table entries, getter then setter, that share one dispatch identifier,
// variant type and help text; it is undefined after the table so the name does not reach files
// that include this header.
#define QUARVO_PAINT_PROPERTY(id, Name, type, help) \
    COM_PROPGET(id, IImagePaint, Name, type, help), COM_PROPPUT(id, IImagePaint, Name, type, help)

// Binds each dispatch identifier to its vtable method, help text and parameter list. The entries
// follow the interface's declaration order, and methods without arguments use com::noParams.
inline constexpr com::MemberInfo kImagePaintMembers[] = {
    COM_METHOD(DISPID_BeginPaint, IImagePaint, BeginPaint,
               "Starts a new picture of the given size.", params::kSize),
    COM_METHOD(DISPID_EndPaint, IImagePaint, EndPaint, "Finishes the picture.", com::noParams),
    COM_METHOD(DISPID_GetImage, IImagePaint, GetImage, "Renders the picture into an image.",
               params::kGetImage),
    COM_METHOD(DISPID_Print, IImagePaint, Print, "Prints the picture.", params::kPrint),
    COM_METHOD(DISPID_PrintEx, IImagePaint, PrintEx, "Prints the picture, optionally as raster.",
               params::kPrintEx),
    COM_METHOD(DISPID_Clear, IImagePaint, Clear, "Fills the picture with the brush.",
               com::noParams),
    COM_METHOD(DISPID_DrawRect, IImagePaint, DrawRect, "Draws a rectangle.", params::kBox),
    COM_METHOD(DISPID_DrawRoundRect, IImagePaint, DrawRoundRect,
               "Draws a rectangle with rounded corners.", params::kRoundBox),
    COM_METHOD(DISPID_DrawEllipse, IImagePaint, DrawEllipse, "Draws an ellipse.", params::kBox),
    COM_METHOD(DISPID_DrawCircle, IImagePaint, DrawCircle, "Draws a circle.", params::kCircle),
    COM_METHOD(DISPID_DrawLine, IImagePaint, DrawLine, "Draws a line.", params::kLine),
    COM_METHOD(DISPID_DrawTriangle, IImagePaint, DrawTriangle, "Draws a triangle.",
               params::kTriangle),
    COM_METHOD(DISPID_DrawPolyline, IImagePaint, DrawPolyline, "Draws a polyline.",
               params::kPoints),
    COM_METHOD(DISPID_DrawPolygon, IImagePaint, DrawPolygon, "Draws a polygon.", params::kPoints),
    COM_METHOD(DISPID_DrawImage, IImagePaint, DrawImage, "Draws an image.", params::kImage),
    COM_METHOD(DISPID_FloodFill, IImagePaint, FloodFill, "Fills an area up to a boundary colour.",
               params::kFloodFill),
    COM_METHOD(DISPID_DrawText, IImagePaint, DrawText, "Draws text.", params::kText),
    COM_METHOD(DISPID_DrawPoint, IImagePaint, DrawPoint, "Draws a point marker.", params::kPoint),
    COM_METHOD(DISPID_DrawPoints, IImagePaint, DrawPoints, "Draws point markers.",
               params::kStyledPoints),
    QUARVO_PAINT_PROPERTY(DISPID_PenColor, PenColor, VT_UI4, "Pen color."),
    QUARVO_PAINT_PROPERTY(DISPID_PenStyle, PenStyle, VT_I4, "Pen style."),
    QUARVO_PAINT_PROPERTY(DISPID_BrushColor, BrushColor, VT_UI4, "Brush color."),
    QUARVO_PAINT_PROPERTY(DISPID_BrushStyle, BrushStyle, VT_I4, "Brush style."),
    QUARVO_PAINT_PROPERTY(DISPID_LayoutType, LayoutType, VT_I4, "Image and print layout."),
    QUARVO_PAINT_PROPERTY(DISPID_ResizeType, ResizeType, VT_I4, "Image resizing method."),
    QUARVO_PAINT_PROPERTY(DISPID_BlitType, BlitType, VT_I4, "Raster operation for images."),
    QUARVO_PAINT_PROPERTY(DISPID_TextColor, TextColor, VT_UI4, "Text color."),
    QUARVO_PAINT_PROPERTY(DISPID_TextSize, TextSize, VT_I4, "Text size in points."),
    QUARVO_PAINT_PROPERTY(DISPID_TextBold, TextBold, VT_BOOL, "Bold text."),
    QUARVO_PAINT_PROPERTY(DISPID_TextItalic, TextItalic, VT_BOOL, "Italic text."),
    QUARVO_PAINT_PROPERTY(DISPID_TextUnderline, TextUnderline, VT_BOOL, "Underlined text."),
    QUARVO_PAINT_PROPERTY(DISPID_TextStrikeout, TextStrikeout, VT_BOOL, "Struck-out text."),
    QUARVO_PAINT_PROPERTY(DISPID_TextSmooth, TextSmooth, VT_BOOL, "Antialiased text."),
    QUARVO_PAINT_PROPERTY(DISPID_TextFont, TextFont, VT_BSTR, "Text font name."),
    QUARVO_PAINT_PROPERTY(DISPID_TextEscapement, TextEscapement, VT_R8,
                          "Text escapement in degrees."),
    QUARVO_PAINT_PROPERTY(DISPID_TextOrientation, TextOrientation, VT_R8,
                          "Text orientation in degrees."),
    QUARVO_PAINT_PROPERTY(DISPID_ImageTransparencyType, ImageTransparencyType, VT_I4,
                          "Image transparency type."),
    QUARVO_PAINT_PROPERTY(DISPID_ImageTransparencyAlpha, ImageTransparencyAlpha, VT_I4,
                          "Image transparency alpha."),
    QUARVO_PAINT_PROPERTY(DISPID_ImageTransparencyColor, ImageTransparencyColor, VT_UI4,
                          "Image transparency color."),
};

#undef QUARVO_PAINT_PROPERTY

// Enumerations of the type library.
namespace enums {
// Names and numbers listed for Pen, copied by hand from the C++ enum.
inline constexpr com::EnumValueInfo kPen[] = {
    {"PenHidden", 0}, {"PenSolid", 1}, {"PenSolid2", 2},  {"PenSolid4", 3},     {"PenSolid8", 4},
    {"PenDash", 5},   {"PenDot", 6},   {"PenDashDot", 7}, {"PenDashDotDot", 8},
};
// Brush values 0 to 19, in the enum's order.
inline constexpr com::EnumValueInfo kBrush[] = {
    {"BrushHidden", 0},        {"BrushSolid", 1},
    {"BrushVertical", 2},      {"BrushHorizontal", 3},
    {"BrushCross", 4},         {"BrushCrossRotated", 5},
    {"BrushDiagonal", 6},      {"BrushDiagonalRotated", 7},
    {"BrushDots", 8},          {"BrushDotsDense", 9},
    {"BrushGrid", 10},         {"BrushGridRotated", 11},
    {"BrushLineVertical", 12}, {"BrushLineHorizontal", 13},
    {"BrushLineDiagonal", 14}, {"BrushLineDiagonalRotated", 15},
    {"BrushChessBoard", 16},   {"BrushDashes", 17},
    {"BrushSpiner", 18},       {"BrushThatches", 19},
};
// Layout values, matching the enum.
inline constexpr com::EnumValueInfo kLayout[] = {{"LayoutStretch", 0}, {"LayoutShrink", 1}};
inline constexpr com::EnumValueInfo kResize[] = {
    {"ResizeFast", 0}, {"ResizeNormal", 1}, {"ResizeSmooth", 2}};
// Blit values 0 to 14, matching the enum.
inline constexpr com::EnumValueInfo kBlit[] = {
    {"BlitBlackness", 0},           {"BlitWhiteness", 1},   {"BlitInvertDestination", 2},
    {"BlitMergeCopy", 3},           {"BlitMergePaint", 4},  {"BlitCopyInvertedSource", 5},
    {"BlitEraseInvertedSource", 6}, {"BlitCopyPattern", 7}, {"BlitXorPattern", 8},
    {"BlitOrPattern", 9},           {"BlitAndSource", 10},  {"BlitCopySource", 11},
    {"BlitEraseSource", 12},        {"BlitXorSource", 13},  {"BlitOrSource", 14},
};
// Transparency values, matching the enum.
inline constexpr com::EnumValueInfo kTransparency[] = {
    {"TransparencyNone", 0},
    {"TransparencyAlpha", 1},
    {"TransparencyColor", 2},
    {"TransparencyChannel", 3},
};
}  // namespace enums

// Pairs each enumeration's type-library name with its value table: six entries, one for each enum
// declared above.
inline constexpr com::EnumInfo kImagePaintEnums[] = {
    {"Pen", enums::kPen},       {"Brush", enums::kBrush}, {"Layout", enums::kLayout},
    {"Resize", enums::kResize}, {"Blit", enums::kBlit},   {"Transparency", enums::kTransparency},
};

// Joins the interface name, IID_IImagePaint and the member table into one description of the
// interface.
inline constexpr com::InterfaceInfo kImagePaintInterface{"IImagePaint", IID_IImagePaint,
                                                         kImagePaintMembers};

}  // namespace quarvo::paint
