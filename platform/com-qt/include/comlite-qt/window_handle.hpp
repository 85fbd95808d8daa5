// Window handles and device contexts of the object model, for a Qt host: a window handle
// is a QWidget pointer and a device context draws with a QPainter.
#pragma once

#include <QPainter>
#include <QWidget>

#include "comlite/comlite.h"

namespace comqt {

inline QWidget* widgetFromHandle(HWND window) {
    return reinterpret_cast<QWidget*>(window);
}
inline HWND handleFromWidget(QWidget* widget) {
    return reinterpret_cast<HWND>(widget);
}

// A device context drawing on `painter` for as long as it lives.
class PainterDeviceContext {
  public:
    explicit PainterDeviceContext(QPainter& painter);
    ~PainterDeviceContext();
    PainterDeviceContext(const PainterDeviceContext&) = delete;
    PainterDeviceContext& operator=(const PainterDeviceContext&) = delete;

    HDC handle() const { return dc_; }

  private:
    HDC dc_;
};

// The painter behind a device context made by PainterDeviceContext; null for any other.
QPainter* painterFromDeviceContext(HDC dc);

}  // namespace comqt
