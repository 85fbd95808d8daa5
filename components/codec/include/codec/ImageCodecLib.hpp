// Type library of the ImageCodec component: identifiers, the interface IImageCodec in table
// order (the order is the binary interface) and its member table. Clients include only
// this header and create the class by its class identifier.
//
// Images cross as ImageArrays: byte arrays of extents (4, width, height), rows bottom-up,
// each pixel blue, green, red and a fourth byte.
#pragma once

#include <array>
#include <string_view>

#include "comlite/typeinfo.hpp"

namespace quarvo::imagecodec {

inline constexpr CLSID CLSID_ImageCodec = {
    0x6A10A80B, 0xD0F7, 0x4380, {0xBD, 0x8D, 0x28, 0x57, 0x28, 0xA1, 0x14, 0x2D}};
inline constexpr IID IID_IImageCodec = {
    0x0E2D0B08, 0xB91F, 0x489B, {0x95, 0x33, 0xCF, 0x84, 0xC5, 0x4D, 0xA2, 0xF4}};

inline constexpr std::string_view kImageCodecProgId = "ImageCodec.ImageCodec";

// Dispatch identifiers: the members numbered 1, 2, 3, ... in table order.
enum ImageCodecDispid : DISPID {
    DISPID_LoadFile = 1,
    DISPID_LoadFrame = 2,
    DISPID_GetFrameCount = 3,
    DISPID_SaveBmp = 4,
    DISPID_SaveGif = 5,
    DISPID_SaveJpeg = 6,
    DISPID_SavePng = 7,
    DISPID_SaveTiff = 8,
    DISPID_SaveWmf = 9,
    DISPID_SaveEmf = 10,
    DISPID_SavePcx = 11,
    DISPID_SaveTga = 12,
    DISPID_SaveRas = 13,
    DISPID_SaveJ2k = 14,
    DISPID_SetJpegQuality = 15,
    DISPID_SetTiffCompression = 16,
    DISPID_LastSaveError = 17,
    DISPID_QueueSave = 18,
    DISPID_WaitForSaves = 19,
    DISPID_LastFailedSave = 20,
};

// Readers put a new array in place of the caller's (destroying what the slot held first);
// writers only read the caller's array. A success flag is VARIANT_TRUE or VARIANT_FALSE; a
// file that cannot be read or written gives VARIANT_FALSE with S_OK.
struct IImageCodec : IDispatch {
    virtual HRESULT LoadFile(BSTR path, SAFEARRAY** image, VARIANT_BOOL* success) = 0;
    // index counts from 0.
    virtual HRESULT LoadFrame(BSTR path, LONG index, SAFEARRAY** image, VARIANT_BOOL* success) = 0;
    // Complete frames of a GIF file; 0 for anything that is not a readable GIF.
    virtual HRESULT GetFrameCount(BSTR path, LONG* count) = 0;
    virtual HRESULT SaveBmp(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) = 0;
    virtual HRESULT SaveGif(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) = 0;
    virtual HRESULT SaveJpeg(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) = 0;
    virtual HRESULT SavePng(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) = 0;
    virtual HRESULT SaveTiff(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) = 0;
    virtual HRESULT SaveWmf(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) = 0;
    virtual HRESULT SaveEmf(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) = 0;
    virtual HRESULT SavePcx(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) = 0;
    virtual HRESULT SaveTga(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) = 0;
    virtual HRESULT SaveRas(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) = 0;
    virtual HRESULT SaveJ2k(SAFEARRAY** image, BSTR path, VARIANT_BOOL* success) = 0;
    // 1 (smallest file) to 100 (best; lossless for JPEG 2000); other values are clamped.
    // Used by later SaveJpeg and SaveJ2k calls.
    virtual HRESULT SetJpegQuality(LONG quality) = 0;
    // 0 writes uncompressed TIFF, any other value LZW-compressed TIFF.
    virtual HRESULT SetTiffCompression(LONG compression) = 0;
    // Why this object's last save did not write its file: the system's reason ("Permission
    // denied") or what kept the picture from its file; empty after a save that wrote it. Set
    // by every Save call, by a QueueSave call that gives success False (for the save that
    // failed, which may be one queued before) and by WaitForSaves (for the queued save that
    // failed, or empty when all were written).
    virtual HRESULT get_LastSaveError(BSTR* reason) = 0;
    // Saves the image in the background, in the format of the Save member whose dispatch
    // identifier is writer, with the settings in force now. Unless an argument is bad, the
    // call takes the caller's array, leaving the slot empty. Files are written one at a time,
    // in the order queued, each as its Save member writes it. Success is VARIANT_FALSE, with
    // nothing queued, for a bad argument, or when a save queued before has failed since the last
    // WaitForSaves: once a save fails, the ones queued after it are not written. Waits while
    // another save waits for the writer.
    virtual HRESULT QueueSave(SAFEARRAY** image, BSTR path, LONG writer, VARIANT_BOOL* success) = 0;
    // Waits until every queued save is written or dropped. Success is VARIANT_TRUE when
    // every save queued since the last call was written.
    virtual HRESULT WaitForSaves(VARIANT_BOOL* success) = 0;
    // The file of the save LastSaveError tells of; empty when it is empty.
    virtual HRESULT get_LastFailedSave(BSTR* path) = 0;
};

namespace detail {

inline constexpr VARTYPE kImage = VT_ARRAY | VT_UI1;

// The success flag is the return value, so that a dispatch caller gets it as the result.
inline constexpr com::ParamInfo kLoadFileParams[] = {
    com::in("Path", VT_BSTR),
    com::out("Image", kImage),
    com::retval("Success", VT_BOOL),
};
inline constexpr com::ParamInfo kLoadFrameParams[] = {
    com::in("Path", VT_BSTR),
    com::in("Index", VT_I4),
    com::out("Image", kImage),
    com::retval("Success", VT_BOOL),
};
inline constexpr com::ParamInfo kGetFrameCountParams[] = {
    com::in("Path", VT_BSTR),
    com::retval("Count", VT_I4),
};
inline constexpr com::ParamInfo kSaveParams[] = {
    com::inRef("Image", kImage),
    com::in("Path", VT_BSTR),
    com::retval("Success", VT_BOOL),
};
inline constexpr com::ParamInfo kQueueSaveParams[] = {
    com::inRef("Image", kImage),
    com::in("Path", VT_BSTR),
    com::in("Writer", VT_I4),
    com::retval("Success", VT_BOOL),
};
inline constexpr com::ParamInfo kWaitForSavesParams[] = {com::retval("Success", VT_BOOL)};
inline constexpr com::ParamInfo kQualityParams[] = {com::in("Quality", VT_I4)};
inline constexpr com::ParamInfo kCompressionParams[] = {com::in("Compression", VT_I4)};

}  // namespace detail

inline constexpr com::MemberInfo kImageCodecMembers[] = {
    COM_METHOD(DISPID_LoadFile, IImageCodec, LoadFile, "Load image from file.",
               detail::kLoadFileParams),
    COM_METHOD(DISPID_LoadFrame, IImageCodec, LoadFrame,
               "Load frame of animated GIF file (index counts from 0).", detail::kLoadFrameParams),
    COM_METHOD(DISPID_GetFrameCount, IImageCodec, GetFrameCount,
               "Returns number of frames of GIF file (0 when not a GIF file).",
               detail::kGetFrameCountParams),
    COM_METHOD(DISPID_SaveBmp, IImageCodec, SaveBmp, "Save image as BMP file.",
               detail::kSaveParams),
    COM_METHOD(DISPID_SaveGif, IImageCodec, SaveGif, "Save image as GIF file.",
               detail::kSaveParams),
    COM_METHOD(DISPID_SaveJpeg, IImageCodec, SaveJpeg, "Save image as JPEG file.",
               detail::kSaveParams),
    COM_METHOD(DISPID_SavePng, IImageCodec, SavePng, "Save image as PNG file.",
               detail::kSaveParams),
    COM_METHOD(DISPID_SaveTiff, IImageCodec, SaveTiff, "Save image as TIFF file.",
               detail::kSaveParams),
    COM_METHOD(DISPID_SaveWmf, IImageCodec, SaveWmf, "Save image as WMF file.",
               detail::kSaveParams),
    COM_METHOD(DISPID_SaveEmf, IImageCodec, SaveEmf, "Save image as EMF file.",
               detail::kSaveParams),
    COM_METHOD(DISPID_SavePcx, IImageCodec, SavePcx, "Save image as PCX file.",
               detail::kSaveParams),
    COM_METHOD(DISPID_SaveTga, IImageCodec, SaveTga, "Save image as TGA file.",
               detail::kSaveParams),
    COM_METHOD(DISPID_SaveRas, IImageCodec, SaveRas, "Save image as Sun raster file.",
               detail::kSaveParams),
    COM_METHOD(DISPID_SaveJ2k, IImageCodec, SaveJ2k, "Save image as JPEG 2000 file.",
               detail::kSaveParams),
    COM_METHOD(DISPID_SetJpegQuality, IImageCodec, SetJpegQuality,
               "Set quality of JPEG and JPEG 2000 files (1 to 100).", detail::kQualityParams),
    COM_METHOD(DISPID_SetTiffCompression, IImageCodec, SetTiffCompression,
               "Set compression of TIFF files (0 none, otherwise LZW).",
               detail::kCompressionParams),
    COM_PROPGET(DISPID_LastSaveError, IImageCodec, LastSaveError, VT_BSTR,
                "Why the last save gave success False."),
    COM_METHOD(DISPID_QueueSave, IImageCodec, QueueSave,
               "Save image in the background, in order, with the writer of that dispatch "
               "identifier.",
               detail::kQueueSaveParams),
    COM_METHOD(DISPID_WaitForSaves, IImageCodec, WaitForSaves,
               "Wait for the queued saves (False when one failed).", detail::kWaitForSavesParams),
    COM_PROPGET(DISPID_LastFailedSave, IImageCodec, LastFailedSave, VT_BSTR,
                "The file of the last save that gave success False."),
};

inline constexpr com::InterfaceInfo kImageCodecInterface{"IImageCodec", IID_IImageCodec,
                                                         kImageCodecMembers};

}  // namespace quarvo::imagecodec
