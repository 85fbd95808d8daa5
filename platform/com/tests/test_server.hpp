// The tiny in-process server that the activation tests load: one class with one interface.
#pragma once

#include "comlite/comlite.h"

inline constexpr CLSID kTestServerClsid = {
    0x6F1C2A30, 0x5B7D, 0x4E8A, {0x9C, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD}};
inline constexpr IID kTestObjectIid = {
    0x0D3E9F14, 0x27A6, 0x4B51, {0x8E, 0x70, 0xC2, 0x19, 0x5A, 0x44, 0xF0, 0x3B}};
inline constexpr const char* kTestServerProgId = "ComliteTest.Object.1";

struct ITestObject : IUnknown {
    virtual LONG Answer() = 0;
    // References the class object holds beyond its own static one.
    virtual ULONG FactoryReferences() = 0;
};
