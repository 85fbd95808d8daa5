// The files of an image-sequence run: frame n goes into the output folder under its number
// and the file type, "/out/" 7 "." "PNG" giving "/out/7.PNG". A run replaces files of these
// names, but never the GIF it converts.
#pragma once

#include <QString>
#include <cstdint>

namespace pipeline {

// The file frame `frameNumber` is written to; `folder` ends in its separator.
QString SequenceFilePath(const QString& folder, int32_t frameNumber, const QString& typeText);

// The first file of frames `first` to `last` whose writing would replace the GIF at
// `gifPath`: its own name, or the same file under another name (a hard link, or a name that a
// case-insensitive file system takes for the GIF's). Compared by device and inode, not by
// name. Empty when the sequence leaves the GIF alone.
QString SequenceFileOverGif(const QString& folder, int32_t first, int32_t last,
                            const QString& typeText, const QString& gifPath);

}  // namespace pipeline
