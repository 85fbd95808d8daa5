// The cursors of the view window by MousePointer: Qt's standard shapes and four of the
// view's own (zoom in, zoom out, centre view, select), drawn here.
#pragma once

#include <QCursor>
#include <optional>

#include "quarvo/ImageViewLib.hpp"

namespace quarvo::view {

// The cursor a MousePointer value asks for; nothing for ccDefault and unknown values (the
// window then shows its normal cursor). `overVertex` turns ccDefault into the hand.
std::optional<QCursor> cursorFor(int32_t pointer, bool overVertex);

// Whether a value is one of MousePointer's members.
bool isMousePointer(int32_t value);

// The view's own cursors: 32 × 32 two-colour pictures with their hot spots.
QCursor zoomInCursor();
QCursor zoomOutCursor();
QCursor centerViewCursor();
QCursor selectCursor();

}  // namespace quarvo::view
