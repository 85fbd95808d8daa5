// Identifiers of the standard interfaces, with their published values.
#include "comlite/comlite.h"
#include "comlite/interfaces.hpp"

namespace {

// Builds identifiers that differ only in Data1 and share the Data2, Data3 and Data4 given here.
// Each constant made with it supplies just its Data1.
constexpr GUID oleGuid(uint32_t data1) {
    return GUID{data1, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
}

// The same scheme for a second family, whose members share this Data2, Data3 and Data4 among
// themselves.
constexpr GUID controlGuid(uint32_t data1) {
    return GUID{data1, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
}

}  // namespace

extern "C" {
// Both null identifiers are all zero. GUID_NULL is also what CLSIDFromString and IIDFromString
// return for a null text.
const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = oleGuid(0x00000000);
const IID IID_IClassFactory = oleGuid(0x00000001);
const IID IID_IDispatch = oleGuid(0x00020400);
const IID IID_ITypeInfo = oleGuid(0x00020401);
// A class identifier from the oleGuid family, defined alongside the interface identifiers.
const CLSID CLSID_PSOAInterface = oleGuid(0x00020424);
const IID IID_IStorage = oleGuid(0x0000000B);
const IID IID_IStream = oleGuid(0x0000000C);
// Identifiers that fit neither shared pattern are written out in full.
const IID IID_ISequentialStream = {
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IPersistStream = oleGuid(0x00000109);
const IID IID_IPersistStorage = oleGuid(0x0000010A);
const IID IID_IPersist = oleGuid(0x0000010C);
const IID IID_IViewObject = oleGuid(0x0000010D);
const IID IID_IDataObject = oleGuid(0x0000010E);
const IID IID_IAdviseSink = oleGuid(0x0000010F);
const IID IID_IOleObject = oleGuid(0x00000112);
const IID IID_IOleInPlaceObject = oleGuid(0x00000113);
const IID IID_IOleWindow = oleGuid(0x00000114);
const IID IID_IOleInPlaceActiveObject = oleGuid(0x00000117);
const IID IID_IOleClientSite = oleGuid(0x00000118);
const IID IID_IViewObject2 = oleGuid(0x00000127);
const IID IID_IPersistStreamInit = {
    0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
const IID IID_IPersistPropertyBag = {
    0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
const IID IID_IOleInPlaceObjectWindowless = {
    0x1C2056CC, 0x5EF4, 0x101B, {0x8B, 0xC8, 0x00, 0xAA, 0x00, 0x3E, 0x3B, 0x29}};
const IID IID_IViewObjectEx = {
    0x3AF24292, 0x0C96, 0x11CE, {0xA0, 0xCF, 0x00, 0xAA, 0x00, 0x60, 0x0A, 0xB8}};
const IID IID_IQuickActivate = {
    0xCF51ED10, 0x62FE, 0x11CF, {0xBF, 0x86, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0x36}};
const IID IID_IProvideClassInfo2 = {
    0xA6BC3AC0, 0xDBAA, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
const IID IID_ISupportErrorInfo = {
    0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
// From here on the identifiers share controlGuid's tail. Their Data1 values run in sequence with
// gaps, not all consecutive.
const IID IID_IProvideClassInfo = controlGuid(0xB196B283);
const IID IID_IConnectionPointContainer = controlGuid(0xB196B284);
const IID IID_IEnumConnectionPoints = controlGuid(0xB196B285);
const IID IID_IConnectionPoint = controlGuid(0xB196B286);
const IID IID_IEnumConnections = controlGuid(0xB196B287);
const IID IID_IOleControl = controlGuid(0xB196B288);
const IID IID_ISpecifyPropertyPages = controlGuid(0xB196B28B);
}
