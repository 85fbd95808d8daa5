// GDI-lite device contexts: GDI's selection state over a host-provided drawing backend.
#include "comlite/gdi.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

enum class ObjectKind { Pen, Brush };

// selections counts the device contexts currently holding the object; DeleteObject refuses it
// while that count is positive, and refuses stock objects always.
struct GdiObject {
    ObjectKind kind;
    int style;
    int width;
    COLORREF color;
    bool stock;
    int selections;
};

// The default objects every new device context starts with: a black 1-pixel pen and a
// white brush; and the system-colour brushes, which are never deleted.
GdiObject g_defaultPen{ObjectKind::Pen, PS_SOLID, 1, 0x000000, true, 0};
// A brush uses only kind and colour; its style and width are never read when drawing.
GdiObject g_defaultBrush{ObjectKind::Brush, PS_SOLID, 0, 0xFFFFFF, true, 0};
constexpr int kSysColorCount = 31;
// Static storage starts zeroed; GetSysColorBrush fills an entry the first time it is asked for.
GdiObject g_sysBrushes[kSysColorCount];

// A handle is simply the object's address: nothing checks that it names a live GdiObject.
GdiObject* asObject(HGDIOBJ handle) {
    return reinterpret_cast<GdiObject*>(handle);
}
HGDIOBJ asHandle(GdiObject* object) {
    return reinterpret_cast<HGDIOBJ>(object);
}

}  // namespace

// pen and brush start at the default objects, and SelectObject only ever swaps in non-null
// objects, so drawing can read them without null checks.
struct HDC__ {
    const DeviceContextOps* ops;
    void* backend;
    GdiObject* pen;
    GdiObject* brush;
    COLORREF textColor;
    COLORREF backgroundColor;
    int backgroundMode;
};

extern "C" {

HDC CreateDeviceContext(const DeviceContextOps* ops, void* backend) {
    if (ops == nullptr) {
        return nullptr;
    }
    return new (std::nothrow)
        HDC__{ops, backend, &g_defaultPen, &g_defaultBrush, 0x000000, 0xFFFFFF, OPAQUE};
}

BOOL DeleteDC(HDC dc) {
    if (dc == nullptr) {
        return FALSE;
    }
    // Drops this context's selections of its current objects so they can be deleted afterwards.
    dc->pen->selections--;
    dc->brush->selections--;
    delete dc;
    return TRUE;
}

void* GetDeviceContextBackend(HDC dc, uint32_t kind) {
    // The backend is returned only when the ops kind matches the one asked for, so a caller cannot
    // take one kind of backend for another.
    return dc != nullptr && dc->ops->kind == kind ? dc->backend : nullptr;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    // Widths below 1 become 1, so 0 or -3 draws 1 pixel wide; the result is null if allocation
    // fails.
    return asHandle(new (std::nothrow)
                        GdiObject{ObjectKind::Pen, style, width < 1 ? 1 : width, color, false, 0});
}

HBRUSH CreateSolidBrush(COLORREF color) {
    return asHandle(new (std::nothrow) GdiObject{ObjectKind::Brush, PS_SOLID, 0, color, false, 0});
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= kSysColorCount) {
        return nullptr;
    }
    GdiObject& brush = g_sysBrushes[index];
    // Rebuilt from GetSysColor on every call while keeping its selection count; a given index
    // always yields the same handle.
    brush = GdiObject{ObjectKind::Brush, PS_SOLID, 0, GetSysColor(index), true, brush.selections};
    return asHandle(&brush);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle) {
    GdiObject* object = asObject(handle);
    if (dc == nullptr || object == nullptr) {
        return nullptr;
    }
    // The slot is chosen by the object's kind, and the previous object is returned so the caller
    // can select it back later.
    GdiObject*& slot = object->kind == ObjectKind::Pen ? dc->pen : dc->brush;
    GdiObject* previous = slot;
    previous->selections--;
    object->selections++;
    slot = object;
    return asHandle(previous);
}

BOOL DeleteObject(HGDIOBJ handle) {
    GdiObject* object = asObject(handle);
    if (object == nullptr || object->stock || object->selections > 0) {
        return FALSE;
    }
    delete object;
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    if (dc == nullptr) {
        return FALSE;
    }
    if (right < left) {
        std::swap(left, right);
    }
    if (bottom < top) {
        std::swap(top, bottom);
    }
    const RECT rect{left, top, right, bottom};
    const bool hasPen = dc->pen->style != PS_NULL;
    // Example: with a 2-pixel pen on (0,0,10,10), the brush fills (2,2,8,8) and the frame is drawn
    // 2 wide over the outer rectangle. A PS_NULL pen fills the whole rectangle.
    const int inset = hasPen ? dc->pen->width : 0;
    const RECT inner{left + inset, top + inset, right - inset, bottom - inset};
    // The fill is skipped when the inset leaves no area, for example a 5-pixel pen on a rectangle
    // 10 wide.
    if (inner.right > inner.left && inner.bottom > inner.top) {
        dc->ops->fillRect(dc->backend, &inner, dc->brush->color);
    }
    if (hasPen) {
        dc->ops->frameRect(dc->backend, &rect, dc->pen->color, dc->pen->width);
    }
    return TRUE;
}

int DrawTextA(HDC dc, const char* text, int length, RECT* rect, UINT format) {
    if (dc == nullptr || text == nullptr || rect == nullptr) {
        return 0;
    }
    // A negative length means the text is NUL-terminated; the function returns 1 whatever the
    // backend does.
    if (length < 0) {
        length = static_cast<int>(std::strlen(text));
    }
    dc->ops->drawText(dc->backend, text, length, rect, format, dc->textColor, dc->backgroundMode,
                      dc->backgroundColor);
    return 1;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    if (dc == nullptr) {
        // 0xFFFFFFFF, which is not a COLORREF value, signals a null context; SetBkColor does the
        // same.
        return 0xFFFFFFFF;
    }
    const COLORREF previous = dc->textColor;
    dc->textColor = color;
    return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    if (dc == nullptr) {
        return 0xFFFFFFFF;
    }
    const COLORREF previous = dc->backgroundColor;
    dc->backgroundColor = color;
    return previous;
}

int SetBkMode(HDC dc, int mode) {
    // Any mode other than TRANSPARENT or OPAQUE is refused with 0 and leaves the context
    // unchanged.
    if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) {
        return 0;
    }
    const int previous = dc->backgroundMode;
    dc->backgroundMode = mode;
    return previous;
}

int GetDeviceCaps(HDC, int index) {
    // Every context reports the same fixed screen resolution, whatever its backend.
    return GetScreenLogPixels(index);
}

}  // extern "C"
