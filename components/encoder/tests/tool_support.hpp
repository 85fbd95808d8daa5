// Test helpers that use only outside tools: ffmpeg writes numbered bitmaps, ffprobe reads
// written videos back.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace encoder::testing {

struct ProgramRun {
    int exitCode = -1;
    std::string output;  // standard output
};

// Starts the program with an argument list (no shell) and waits for it.
ProgramRun RunProgram(const std::vector<std::string>& args);

// A fresh folder below the test process's private temporary folder.
std::filesystem::path MakeTempFolder(const std::string& name);

// Writes 1.bmp ... count.bmp (24-bit) of a moving test picture into `folder`.
void WriteBitmaps(const std::filesystem::path& folder, int width, int height, int count);

// Writes 1.bmp ... count.bmp (24-bit), bitmap n flat grey of level (n - 1) x step.
void WriteGreyBitmaps(const std::filesystem::path& folder, int width, int height, int count,
                      int step);

// The mean luma (limited range, 16 for black) of every frame of the file's video, in order,
// as ffmpeg decodes it without adding or dropping frames.
std::vector<int> FrameLumas(const std::filesystem::path& file);

struct StreamInfo {
    std::map<std::string, std::string> fields;  // ffprobe's key=value lines
    const std::string& operator[](const std::string& key) const;
};

// Every stream of the file, read by ffprobe with its frames counted.
std::vector<StreamInfo> Probe(const std::filesystem::path& file);

}  // namespace encoder::testing
