// Where a conversion run writes: the output folder made sure of, the video file's name from
// the GIF's name and the file-type word, and a name that overwrites nothing.
#pragma once

#include <QString>

#include <optional>

class QLineEdit;

namespace pipeline {

// An empty folder (blanks only) becomes the user's documents folder, shown in
// Txt_OutputPath. A missing folder is created (its parent must exist). On failure shows the
// folder and the system's reason and returns false.
bool EnsureOutputFolder(QString& folder, QLineEdit* Txt_OutputPath);

// The path's folder & "/" & its base name & "." & extension: "/out/clip.gif" and "MP4" give
// "/out/clip.MP4".
QString BuildOutputPath(const QString& path, const QString& extension);

// True when anything at all is at `path`: a file, a folder or a link (dangling or not); false
// for a name too long for its folder.
bool PathIsTaken(const QString& path);

// The path itself when nothing exists there (or its folder is missing); otherwise the first
// free name of name_(new).ext, name_(new_1).ext, ... name_(new_9999).ext, the names the
// encoder also moves on to (encoder/output_names.hpp); "" when all are taken. Any directory
// entry counts as taken, a folder or a dangling link included.
QString MakeUniqueFileName(const QString& path);

// Why no video can be written at `chosen`, what MakeUniqueFileName gave for `path`: every name
// is taken (`chosen` is empty), or the name is longer than its folder's file system takes.
// None when it can be written.
std::optional<QString> VideoNameProblem(const QString& path, const QString& chosen);

}  // namespace pipeline
