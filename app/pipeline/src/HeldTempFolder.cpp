/*
 * Holds the program's temp folder open below its data home and clears what earlier runs left in
 * it, working through the folder's descriptor rather than paths.
 */
#include "pipeline/HeldTempFolder.hpp"

#include <string>

#include "FolderEntries.hpp"
#include "pipeline/RunFolder.hpp"
#include "shell/Folders.hpp"
#include "shell/PrivateFolder.hpp"

namespace pipeline {
namespace {

// The frame bitmaps that runs once wrote straight into Temp: 1.bmp to this number.
constexpr int kLeftoverFrames = 5000;

}  // namespace

HeldTempFolder::HeldTempFolder(const QString& path, const QString& anchor) {
    if (!path.isEmpty()) {
        folder_ = shell::OpenPrivateFolderBelow(anchor, path).folder;
    }
}

HeldTempFolder HeldTempFolder::ProgramTemp() {
    return HeldTempFolder(shell::Folders().TempFolder, shell::Folders().DataHome);
}

void HeldTempFolder::removeLeftovers() const {
    if (!isOpen()) {
        return;
    }
    // Only regular files named 1.bmp to 5000.bmp are removed, then finished run folders; a missing
    // name, or a folder of that name, is left alone.
    for (int n = 1; n <= kLeftoverFrames; ++n) {
        DeleteIfPlainFile(folder_.get(), (std::to_string(n) + ".bmp").c_str());
    }
    RunFolder::RemoveFinishedRuns(folder_.get());
}

}  // namespace pipeline
