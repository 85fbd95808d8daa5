// Type library of QuarvoImageView: identifiers, enumerations, the dual interface
// IImageView in table order and its member table.
#pragma once

#include "comlite/typeinfo.hpp"

namespace quarvo::view {

inline constexpr CLSID CLSID_ImageView = {
    0x858CB9FB, 0x21B3, 0x4557, {0x93, 0xE2, 0x3C, 0x41, 0xA4, 0x38, 0xE6, 0xCB}};
inline constexpr IID IID_IImageView = {
    0xFFB86F43, 0x7B62, 0x4AD0, {0x8C, 0xD2, 0x83, 0xB7, 0x8E, 0xEB, 0x7E, 0xA6}};
inline constexpr IID DIID_IImageViewEvents = {
    0xCBE18C26, 0xCC39, 0x428E, {0x87, 0xD8, 0x03, 0xFE, 0x8B, 0x48, 0x09, 0xF0}};
inline constexpr GUID LIBID_QuarvoImageViewLib = {
    0x2928C464, 0x0548, 0x41AE, {0xB2, 0x58, 0x0C, 0x9E, 0xBE, 0xFD, 0x78, 0x30}};
inline constexpr GUID APPID_QuarvoImageView = {
    0xF88703D4, 0x8132, 0x452C, {0x9F, 0xF0, 0x48, 0x66, 0x49, 0x62, 0x19, 0x66}};

enum WindowStyle : int32_t {
    WindowStyleNormal = 0,
    WindowStyleModal = 1,
    WindowStyleClient = 2,
    WindowStyleStatic = 3,
};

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

// Dispatch identifiers of IImageView's properties.
enum ImageViewDispid : DISPID {
    DISPID_AutoRefresh = 0xa,
    DISPID_ShowBorder = 0xb,
    DISPID_WindowStyle = 0xc,
    DISPID_MaskStyle = 0xd,
    DISPID_MaskColor = 0xe,
    DISPID_BackStyle = 0xf,
    DISPID_BackColor = 0x10,
    DISPID_CenterX = 0x12,
    DISPID_CenterY = 0x13,
    DISPID_Tracking = 0x14,
    DISPID_MousePointer = 0xcc,
};

struct IImageView : IDispatch {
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
    virtual HRESULT get_CenterX(double* value) = 0;
    virtual HRESULT put_CenterX(double value) = 0;
    virtual HRESULT get_CenterY(double* value) = 0;
    virtual HRESULT put_CenterY(double value) = 0;
    virtual HRESULT get_Tracking(TrackType* value) = 0;
    virtual HRESULT put_Tracking(TrackType value) = 0;
    virtual HRESULT get_MousePointer(MousePointer* value) = 0;
    virtual HRESULT put_MousePointer(MousePointer value) = 0;
};

#define QUARVO_VIEW_PROPERTY(id, Name, type, help) \
    COM_PROPGET(id, IImageView, Name, type, help), COM_PROPPUT(id, IImageView, Name, type, help)

inline constexpr com::MemberInfo kImageViewMembers[] = {
    QUARVO_VIEW_PROPERTY(DISPID_AutoRefresh, AutoRefresh, VT_BOOL, "Automatically refresh view."),
    QUARVO_VIEW_PROPERTY(DISPID_ShowBorder, ShowBorder, VT_BOOL, "Show image border."),
    QUARVO_VIEW_PROPERTY(DISPID_WindowStyle, WindowStyle, VT_I4, "Window style."),
    QUARVO_VIEW_PROPERTY(DISPID_MaskStyle, MaskStyle, VT_I4, "Mask style."),
    QUARVO_VIEW_PROPERTY(DISPID_MaskColor, MaskColor, VT_UI4, "Mask color."),
    QUARVO_VIEW_PROPERTY(DISPID_BackStyle, BackStyle, VT_I4, "Background style."),
    QUARVO_VIEW_PROPERTY(DISPID_BackColor, BackColor, VT_UI4, "Background color."),
    QUARVO_VIEW_PROPERTY(DISPID_CenterX, CenterX, VT_R8, "Horizontal center of view."),
    QUARVO_VIEW_PROPERTY(DISPID_CenterY, CenterY, VT_R8, "Vertical center of view."),
    QUARVO_VIEW_PROPERTY(DISPID_Tracking, Tracking, VT_I4, "Tracking type."),
    QUARVO_VIEW_PROPERTY(DISPID_MousePointer, MousePointer, VT_I4, "Mouse pointer."),
};

#undef QUARVO_VIEW_PROPERTY

inline constexpr com::InterfaceInfo kImageViewInterface{"IImageView", IID_IImageView,
                                                        kImageViewMembers};
inline constexpr com::InterfaceInfo kImageViewEventsInterface{
    "IImageViewEvents", DIID_IImageViewEvents, {}, true};

}  // namespace quarvo::view
