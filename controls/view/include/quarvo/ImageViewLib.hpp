// Type library of QuarvoImageView: identifiers, enumerations, the dual interface
// IImageView in table order and its member table.
#pragma once

#include "comlite/typeinfo.hpp"

namespace quarvo::view {

// Class identifier handed to the server library to create the view, as the benchmark's Preview
// does.
inline constexpr CLSID CLSID_ImageView = {
    0x858CB9FB, 0x21B3, 0x4557, {0x93, 0xE2, 0x3C, 0x41, 0xA4, 0x38, 0xE6, 0xCB}};
// Names the dual interface that kImageViewInterface below describes.
inline constexpr IID IID_IImageView = {
    0xFFB86F43, 0x7B62, 0x4AD0, {0x8C, 0xD2, 0x83, 0xB7, 0x8E, 0xEB, 0x7E, 0xA6}};
// Identifies the event source interface; kImageViewEventsInterface pairs it with the event table.
inline constexpr IID DIID_IImageViewEvents = {
    0xCBE18C26, 0xCC39, 0x428E, {0x87, 0xD8, 0x03, 0xFE, 0x8B, 0x48, 0x09, 0xF0}};
inline constexpr GUID LIBID_QuarvoImageViewLib = {
    0x2928C464, 0x0548, 0x41AE, {0xB2, 0x58, 0x0C, 0x9E, 0xBE, 0xFD, 0x78, 0x30}};
inline constexpr GUID APPID_QuarvoImageView = {
    0xF88703D4, 0x8132, 0x452C, {0x9F, 0xF0, 0x48, 0x66, 0x49, 0x62, 0x19, 0x66}};

// Values of the WindowStyle property, carried through IDispatch as VT_I4 according to the member
// table.
enum WindowStyle : int32_t {
    WindowStyleNormal = 0,
    WindowStyleModal = 1,
    WindowStyleClient = 2,
    WindowStyleStatic = 3,
};

// MaskStyle and BackStyle share their pattern names, but MaskStyle also has Border at 2. From Dots
// onward a BackStyle value is therefore one less than its MaskStyle namesake: Dots is 3 as a mask
// style and 2 as a back style.
enum MaskStyle : int32_t {
    MaskStyleHidden = 0,
    MaskStyleSolid = 1,
    MaskStyleBorder = 2,
    MaskStyleDots = 3,
    MaskStyleDotsDense = 4,
    MaskStyleGrid = 5,
    MaskStyleGridRotated = 6,
    MaskStyleLineVertical = 7,
    MaskStyleLineHorizontal = 8,
    MaskStyleLineDiagonal = 9,
    MaskStyleLineDiagonalRotated = 10,
    MaskStyleChessBoard = 11,
    MaskStyleDashes = 12,
    MaskStyleSpiner = 13,
    MaskStyleThatches = 14,
};

enum BackStyle : int32_t {
    BackStyleNone = 0,
    BackStyleSolid = 1,
    BackStyleDots = 2,
    BackStyleDotsDense = 3,
    BackStyleGrid = 4,
    BackStyleGridRotated = 5,
    BackStyleLineVertical = 6,
    BackStyleLineHorizontal = 7,
    BackStyleLineDiagonal = 8,
    BackStyleLineDiagonalRotated = 9,
    BackStyleChessBoard = 10,
    BackStyleDashes = 11,
    BackStyleSpiner = 12,
    BackStyleThatches = 13,
};

// Values of the Tracking property, carried as VT_I4.
enum TrackType : int32_t {
    TrackTypeNone = 0,
    TrackTypePoint = 1,
    TrackTypeLine = 2,
    TrackTypeEllipse = 3,
    TrackTypeRectangle = 4,
    TrackTypePolyline = 5,
    TrackTypePolygon = 6,
    TrackTypeFixedRectangle = 7,
};

// Values of the MousePointer property, carried as VT_I4; 16 to 94 have no name here.
enum MousePointer : int32_t {
    ccDefault = 0,
    ccArrow = 1,
    ccCross = 2,
    ccIBeam = 3,
    ccIcon = 4,
    ccSize = 5,
    ccSizeNESW = 6,
    ccSizeNS = 7,
    ccSizeNWSE = 8,
    ccSizeWE = 9,
    ccUpArrow = 10,
    ccHourglass = 11,
    ccNoDrop = 12,
    ccArrowHourglass = 13,
    ccArrowQuestion = 14,
    ccSizeAll = 15,
    ccZoomIn = 95,
    ccZoomOut = 96,
    ccCenterView = 97,
    ccSelect = 98,
};

// Dispatch identifiers of IImageView's members.
enum ImageViewDispid : DISPID {
    // Methods take 1 to 4, properties 0xa to 0x16, the zoom methods 0x64 to 0x67, MousePointer
    // 0xcc and tracking 0x3e8 upward. A property's getter and putter share one identifier and are
    // told apart by the invoke flags, as the benchmark's DISPATCH_PROPERTYPUT call on
    // DISPID_AutoRefresh shows.
    DISPID_SetImage = 1,
    DISPID_SetMask = 2,
    DISPID_Refresh = 3,
    DISPID_GetScreen = 4,
    DISPID_AutoRefresh = 0xa,
    DISPID_ShowBorder = 0xb,
    DISPID_WindowStyle = 0xc,
    DISPID_MaskStyle = 0xd,
    DISPID_MaskColor = 0xe,
    DISPID_BackStyle = 0xf,
    DISPID_BackColor = 0x10,
    DISPID_Zoom = 0x11,
    DISPID_CenterX = 0x12,
    DISPID_CenterY = 0x13,
    DISPID_Tracking = 0x14,
    DISPID_AutoTracking = 0x15,
    DISPID_Aspect = 0x16,
    DISPID_ZoomIn = 0x64,
    DISPID_ZoomOut = 0x65,
    DISPID_ZoomToFit = 0x66,
    DISPID_ShrinkToFit = 0x67,
    DISPID_MousePointer = 0xcc,
    DISPID_EndTrack = 0x3e8,
    // 0x3e9 is 1001, the same number as DISPID_MouseDown; the two do not meet because events
    // belong to the separate event interface.
    DISPID_BeginTrackPoint = 0x3e9,
    DISPID_BeginTrackLine = 0x3ea,
    DISPID_BeginTrackEllipse = 0x3eb,
    DISPID_BeginTrackRectangle = 0x3ec,
    DISPID_BeginTrackFixedRectangle = 0x3ed,
};

// Dispatch identifiers of the events of IImageViewEvents.
enum ImageViewEventDispid : DISPID {
    // Mouse events take 1001 to 1004 and tracking events 1101 to 1107.
    DISPID_MouseDown = 1001,
    DISPID_MouseUp = 1002,
    DISPID_MouseMove = 1003,
    DISPID_MouseDblClick = 1004,
    DISPID_TrackPoint = 1101,
    DISPID_TrackLine = 1102,
    DISPID_TrackEllipse = 1103,
    DISPID_TrackRectangle = 1104,
    DISPID_TrackPolyline = 1105,
    DISPID_TrackPolygon = 1106,
    DISPID_TrackFixedRectangle = 1107,
};

// The Type argument of every tracking event.
enum TrackState : int32_t {
    // Passed as the Type argument, the VT_I4 that comes first in each tracking event's parameters.
    TrackStateButtonDown = 0,
    TrackStateDrag = 1,
    TrackStateButtonUp = 2,
    TrackStateEnded = 3,
};

// The slot order after IDispatch is the vtable that dual-interface callers use, and it must match
// kImageViewMembers entry for entry: 42 virtual functions against 42 table entries, with each
// property's get before its put.
struct IImageView : IDispatch {
    // The array is passed by reference, matching the inRef parameter in kImageIn.
    virtual HRESULT SetImage(SAFEARRAY** Image) = 0;
    virtual HRESULT SetMask(SAFEARRAY** Image) = 0;
    virtual HRESULT Refresh() = 0;
    // Both arguments are written by the control, as kScreenOut marks them out.
    virtual HRESULT GetScreen(SAFEARRAY** Image, VARIANT_BOOL* Success) = 0;
    virtual HRESULT get_AutoRefresh(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_AutoRefresh(VARIANT_BOOL value) = 0;
    virtual HRESULT get_ShowBorder(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_ShowBorder(VARIANT_BOOL value) = 0;
    virtual HRESULT get_WindowStyle(WindowStyle* value) = 0;
    virtual HRESULT put_WindowStyle(WindowStyle value) = 0;
    virtual HRESULT get_MaskStyle(MaskStyle* value) = 0;
    virtual HRESULT put_MaskStyle(MaskStyle value) = 0;
    virtual HRESULT get_MaskColor(OLE_COLOR* value) = 0;
    virtual HRESULT put_MaskColor(OLE_COLOR value) = 0;
    virtual HRESULT get_BackStyle(BackStyle* value) = 0;
    virtual HRESULT put_BackStyle(BackStyle value) = 0;
    virtual HRESULT get_BackColor(OLE_COLOR* value) = 0;
    virtual HRESULT put_BackColor(OLE_COLOR value) = 0;
    virtual HRESULT get_Zoom(double* value) = 0;
    virtual HRESULT put_Zoom(double value) = 0;
    virtual HRESULT get_CenterX(double* value) = 0;
    virtual HRESULT put_CenterX(double value) = 0;
    virtual HRESULT get_CenterY(double* value) = 0;
    virtual HRESULT put_CenterY(double value) = 0;
    virtual HRESULT get_Tracking(TrackType* value) = 0;
    virtual HRESULT put_Tracking(TrackType value) = 0;
    virtual HRESULT get_AutoTracking(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_AutoTracking(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Aspect(double* value) = 0;
    virtual HRESULT put_Aspect(double value) = 0;
    virtual HRESULT ZoomIn() = 0;
    virtual HRESULT ZoomOut() = 0;
    virtual HRESULT ZoomToFit() = 0;
    virtual HRESULT ShrinkToFit() = 0;
    virtual HRESULT get_MousePointer(MousePointer* value) = 0;
    virtual HRESULT put_MousePointer(MousePointer value) = 0;
    virtual HRESULT EndTrack() = 0;
    virtual HRESULT BeginTrackPoint(double X, double Y) = 0;
    virtual HRESULT BeginTrackLine(double X1, double Y1, double X2, double Y2) = 0;
    virtual HRESULT BeginTrackEllipse(double Left, double Top, double Right, double Bottom) = 0;
    virtual HRESULT BeginTrackRectangle(double Left, double Top, double Right, double Bottom) = 0;
    virtual HRESULT BeginTrackFixedRectangle(double Left, double Top, double Width,
                                             double Height) = 0;
};

namespace detail {

// Shared by SetImage and SetMask: one byte array passed by reference.
inline constexpr com::ParamInfo kImageIn[] = {com::inRef("Image", VT_ARRAY | VT_UI1)};
inline constexpr com::ParamInfo kScreenOut[] = {com::out("Image", VT_ARRAY | VT_UI1),
                                                com::out("Success", VT_BOOL)};
inline constexpr com::ParamInfo kPoint[] = {com::in("X", VT_R8), com::in("Y", VT_R8)};
inline constexpr com::ParamInfo kLine[] = {com::in("X1", VT_R8), com::in("Y1", VT_R8),
                                           com::in("X2", VT_R8), com::in("Y2", VT_R8)};
inline constexpr com::ParamInfo kBox[] = {com::in("Left", VT_R8), com::in("Top", VT_R8),
                                          com::in("Right", VT_R8), com::in("Bottom", VT_R8)};
// Like kBox, but the last two values are a width and height rather than a right and bottom edge.
inline constexpr com::ParamInfo kFixedBox[] = {com::in("Left", VT_R8), com::in("Top", VT_R8),
                                               com::in("Width", VT_R8), com::in("Height", VT_R8)};

// Button and Shift are integers and the position is a pair of doubles, for all four mouse events.
inline constexpr com::ParamInfo kMouseArgs[] = {com::in("Button", VT_I4), com::in("Shift", VT_I4),
                                                com::in("X", VT_R8), com::in("Y", VT_R8)};
inline constexpr com::ParamInfo kTrackPointArgs[] = {com::in("Type", VT_I4), com::in("X", VT_R8),
                                                     com::in("Y", VT_R8)};
inline constexpr com::ParamInfo kTrackLineArgs[] = {com::in("Type", VT_I4), com::in("X1", VT_R8),
                                                    com::in("Y1", VT_R8), com::in("X2", VT_R8),
                                                    com::in("Y2", VT_R8)};
inline constexpr com::ParamInfo kTrackBoxArgs[] = {com::in("Type", VT_I4), com::in("Left", VT_R8),
                                                   com::in("Top", VT_R8), com::in("Right", VT_R8),
                                                   com::in("Bottom", VT_R8)};
// Points is an array of doubles, used by the polyline and polygon events.
inline constexpr com::ParamInfo kTrackPointsArgs[] = {com::in("Type", VT_I4),
                                                      com::in("Points", VT_ARRAY | VT_R8)};

}  // namespace detail

// Expands one property into two table entries, getter then putter, under one DISPID. The 13
// properties thus give 26 of the table's 42 entries, which is how 28 identifiers map to 42
// entries.
#define QUARVO_VIEW_PROPERTY(id, Name, type, help) \
    COM_PROPGET(id, IImageView, Name, type, help), COM_PROPPUT(id, IImageView, Name, type, help)

// Entries follow the IImageView declaration order; colour properties travel as VT_UI4 and
// enumerations as VT_I4.
inline constexpr com::MemberInfo kImageViewMembers[] = {
    COM_METHOD(DISPID_SetImage, IImageView, SetImage, "Set image.", detail::kImageIn),
    COM_METHOD(DISPID_SetMask, IImageView, SetMask, "Set mask.", detail::kImageIn),
    COM_METHOD(DISPID_Refresh, IImageView, Refresh, "Refresh view.", com::noParams),
    COM_METHOD(DISPID_GetScreen, IImageView, GetScreen, "Get screen image.", detail::kScreenOut),
    QUARVO_VIEW_PROPERTY(DISPID_AutoRefresh, AutoRefresh, VT_BOOL, "Automatically refresh view."),
    QUARVO_VIEW_PROPERTY(DISPID_ShowBorder, ShowBorder, VT_BOOL, "Show image border."),
    QUARVO_VIEW_PROPERTY(DISPID_WindowStyle, WindowStyle, VT_I4, "Window style."),
    QUARVO_VIEW_PROPERTY(DISPID_MaskStyle, MaskStyle, VT_I4, "Mask style."),
    QUARVO_VIEW_PROPERTY(DISPID_MaskColor, MaskColor, VT_UI4, "Mask color."),
    QUARVO_VIEW_PROPERTY(DISPID_BackStyle, BackStyle, VT_I4, "Background style."),
    QUARVO_VIEW_PROPERTY(DISPID_BackColor, BackColor, VT_UI4, "Background color."),
    QUARVO_VIEW_PROPERTY(DISPID_Zoom, Zoom, VT_R8, "Zoom factor."),
    QUARVO_VIEW_PROPERTY(DISPID_CenterX, CenterX, VT_R8, "Horizontal center of view."),
    QUARVO_VIEW_PROPERTY(DISPID_CenterY, CenterY, VT_R8, "Vertical center of view."),
    QUARVO_VIEW_PROPERTY(DISPID_Tracking, Tracking, VT_I4, "Tracking type."),
    QUARVO_VIEW_PROPERTY(DISPID_AutoTracking, AutoTracking, VT_BOOL, "Automatic tracking."),
    QUARVO_VIEW_PROPERTY(DISPID_Aspect, Aspect, VT_R8, "Aspect ratio."),
    COM_METHOD(DISPID_ZoomIn, IImageView, ZoomIn, "Zoom in.", com::noParams),
    COM_METHOD(DISPID_ZoomOut, IImageView, ZoomOut, "Zoom out.", com::noParams),
    COM_METHOD(DISPID_ZoomToFit, IImageView, ZoomToFit, "Zoom to fit.", com::noParams),
    COM_METHOD(DISPID_ShrinkToFit, IImageView, ShrinkToFit, "Shrink to fit.", com::noParams),
    QUARVO_VIEW_PROPERTY(DISPID_MousePointer, MousePointer, VT_I4, "Mouse pointer."),
    COM_METHOD(DISPID_EndTrack, IImageView, EndTrack, "End tracking.", com::noParams),
    COM_METHOD(DISPID_BeginTrackPoint, IImageView, BeginTrackPoint, "Begin tracking a point.",
               detail::kPoint),
    COM_METHOD(DISPID_BeginTrackLine, IImageView, BeginTrackLine, "Begin tracking a line.",
               detail::kLine),
    COM_METHOD(DISPID_BeginTrackEllipse, IImageView, BeginTrackEllipse,
               "Begin tracking an ellipse.", detail::kBox),
    COM_METHOD(DISPID_BeginTrackRectangle, IImageView, BeginTrackRectangle,
               "Begin tracking a rectangle.", detail::kBox),
    COM_METHOD(DISPID_BeginTrackFixedRectangle, IImageView, BeginTrackFixedRectangle,
               "Begin tracking a fixed rectangle.", detail::kFixedBox),
};

#undef QUARVO_VIEW_PROPERTY

// An event of the source interface: sinks implement it, so it has no member to call.
#define QUARVO_VIEW_EVENT(id, Name, params)                                  \
    com::MemberInfo {                                                        \
        id, com::MemberKind::Method, #Name, params, #Name " event.", nullptr \
    }

// Event entries carry no member pointer, because the macro passes nullptr; sinks receive them by
// DISPID.
inline constexpr com::MemberInfo kImageViewEventMembers[] = {
    QUARVO_VIEW_EVENT(DISPID_MouseDown, MouseDown, detail::kMouseArgs),
    QUARVO_VIEW_EVENT(DISPID_MouseUp, MouseUp, detail::kMouseArgs),
    QUARVO_VIEW_EVENT(DISPID_MouseMove, MouseMove, detail::kMouseArgs),
    QUARVO_VIEW_EVENT(DISPID_MouseDblClick, MouseDblClick, detail::kMouseArgs),
    QUARVO_VIEW_EVENT(DISPID_TrackPoint, TrackPoint, detail::kTrackPointArgs),
    QUARVO_VIEW_EVENT(DISPID_TrackLine, TrackLine, detail::kTrackLineArgs),
    QUARVO_VIEW_EVENT(DISPID_TrackEllipse, TrackEllipse, detail::kTrackBoxArgs),
    QUARVO_VIEW_EVENT(DISPID_TrackRectangle, TrackRectangle, detail::kTrackBoxArgs),
    QUARVO_VIEW_EVENT(DISPID_TrackPolyline, TrackPolyline, detail::kTrackPointsArgs),
    QUARVO_VIEW_EVENT(DISPID_TrackPolygon, TrackPolygon, detail::kTrackPointsArgs),
    QUARVO_VIEW_EVENT(DISPID_TrackFixedRectangle, TrackFixedRectangle, detail::kTrackPointArgs),
};

#undef QUARVO_VIEW_EVENT

// Ties the interface name, its IID and the member table together.
inline constexpr com::InterfaceInfo kImageViewInterface{"IImageView", IID_IImageView,
                                                        kImageViewMembers};
// Built the same way from the event table; the extra true argument appears only here, on the
// source interface.
inline constexpr com::InterfaceInfo kImageViewEventsInterface{
    "IImageViewEvents", DIID_IImageViewEvents, kImageViewEventMembers, true};

}  // namespace quarvo::view
