/*
 * GDI-lite: the few drawing calls that the control libraries make on a container's device
 * context. The device context carries GDI's state (selected pen and brush, text colour,
 * background colour and mode) and forwards the drawing to a backend that the host
 * provides (for a Qt host, a QPainter; see platform/com-qt).
 */
#ifndef COMLITE_GDI_H
#define COMLITE_GDI_H

#include "comlite/comlite.h"

COMLITE_EXTERN_C_BEGIN

#define PS_SOLID 0
#define PS_NULL 5
#define TRANSPARENT 1
#define OPAQUE 2
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
#define NULL_BRUSH_INDEX (-1)

/* What a backend draws. Rectangles are GDI's: right and bottom edges excluded. `kind` names
 * the backend's type, so that a library can recognise a backend that another library made
 * (each library may hold its own copy of the same backend's code). */
typedef struct DeviceContextOps {
    uint32_t kind;
    void (*fillRect)(void* backend, const RECT* rect, COLORREF color);
    /* A frame of `width` pixels drawn inside rect. */
    void (*frameRect)(void* backend, const RECT* rect, COLORREF color, int width);
    /* UTF-8 text laid out in rect by DT_ flags; background filled when opaque. */
    void (*drawText)(void* backend, const char* text, int length, const RECT* rect, UINT format,
                     COLORREF textColor, int backgroundMode, COLORREF backgroundColor);
} DeviceContextOps;

COMLITE_API HDC CreateDeviceContext(const DeviceContextOps* ops, void* backend);
COMLITE_API BOOL DeleteDC(HDC dc);
/* The backend of a device context whose backend is of type `kind`, or null for any other. */
COMLITE_API void* GetDeviceContextBackend(HDC dc, uint32_t kind);

COMLITE_API HPEN CreatePen(int style, int width, COLORREF color);
COMLITE_API HBRUSH CreateSolidBrush(COLORREF color);
COMLITE_API HBRUSH GetSysColorBrush(int index);
COMLITE_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
/* System brushes and selected objects are not deleted (FALSE). */
COMLITE_API BOOL DeleteObject(HGDIOBJ object);
COMLITE_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
COMLITE_API int DrawTextA(HDC dc, const char* text, int length, RECT* rect, UINT format);
COMLITE_API COLORREF SetTextColor(HDC dc, COLORREF color);
COMLITE_API COLORREF SetBkColor(HDC dc, COLORREF color);
COMLITE_API int SetBkMode(HDC dc, int mode);
COMLITE_API int GetDeviceCaps(HDC dc, int index);

COMLITE_EXTERN_C_END

#endif /* COMLITE_GDI_H */
