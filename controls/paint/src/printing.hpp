// Printing the finished picture through Qt's print support: as the recorded drawing scaled
// onto the page, or as its raster.
#pragma once

#include <QRect>

#include <cstdint>

#include "picture.hpp"

namespace quarvo::paint {

// The page area the picture's layout is printed into: the whole page, or with the shrink
// layout the largest centred area of the layout's width-to-height ratio. Integer arithmetic
// truncating toward zero; the ratios are compared exactly (integer quotients would compare
// 0 with 0 for any layout smaller than the page and let a wide layout overflow the page).
QRect pageTarget(int64_t pageWidth, int64_t pageHeight, int64_t layoutWidth, int64_t layoutHeight,
                 bool shrink);

struct PrintRequest {
    bool showDialog = false;
    bool asRaster = false;
    bool shrink = false;
};

// Prints the picture as one page of a document named "ImagePaint". False when there is no
// printer (no default printer, the dialog cancelled, no GUI application), when the picture
// cannot be rendered as a raster for raster printing, or when the printer refuses to start.
bool printPicture(const Picture& picture, const PrintRequest& request);

}  // namespace quarvo::paint
