// How a control without a picture of its own shows itself in a container: a framed
// rectangle with its name.
#pragma once

#include "comlite/comlite.h"

namespace controls {

// Draws the frame over `bounds` with a 1-pixel pen in the application-workspace colour,
// filled with the button-highlight brush (which stays selected), and the name centred on
// one line in the context's current text colour and background mode.
void DrawControlFrame(HDC dc, const RECT& bounds, const char* name);

// The draw operation of the controls without a picture of their own.
HRESULT DrawDesignTimeView(HDC dc, const RECT& bounds, const char* designName);

}  // namespace controls
