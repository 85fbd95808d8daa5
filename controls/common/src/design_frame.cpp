/*
 * Draws the placeholder frame and centred name shown by controls that have no picture of their
 * own.
 */
#include "controls/design_frame.hpp"

#include "comlite/gdi.h"

namespace controls {

void DrawControlFrame(HDC dc, const RECT& bounds, const char* name) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_APPWORKSPACE));
    HGDIOBJ previousPen = SelectObject(dc, pen);
    SelectObject(dc, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    Rectangle(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
    // The created pen is deselected before it is deleted; the system brush stays selected and is
    // not freed.
    SelectObject(dc, previousPen);
    DeleteObject(pen);
    // DrawTextA needs a writable rectangle, hence the copy; -1 makes it measure the
    // null-terminated name.
    RECT textBounds = bounds;
    DrawTextA(dc, name, -1, &textBounds, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

HRESULT DrawDesignTimeView(HDC dc, const RECT& bounds, const char* designName) {
    DrawControlFrame(dc, bounds, designName);
    return S_OK;
}

}  // namespace controls
