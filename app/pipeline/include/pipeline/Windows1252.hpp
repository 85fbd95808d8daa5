// Text of the preset files: bytes in the Windows-1252 code page, the system code page the
// files were written in.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace pipeline {

// Every byte becomes one character: 0x80 to 0x9F by the code page's table (the five bytes the
// code page leaves open become the control characters of the same value), all others as
// Latin-1.
QString DecodeWindows1252(QByteArrayView bytes);

}  // namespace pipeline
