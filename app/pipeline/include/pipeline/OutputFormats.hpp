// The eighteen output formats of the format list, by their position in it.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace pipeline {

struct OutputFormat {
    const char* listText;     // text in the format list
    const char* word;         // file-type word, upper case
    const char* presetFile;   // format-detail file in the Preset folder
    const char* customEntry;  // the format's custom preset in "preset.xml"
    int32_t imageCode;        // image-sequence writer code; -1 for a video format
};

inline constexpr std::array<OutputFormat, 18> kOutputFormats = {{
    {"AVI", "AVI", "avi.xml", "Custom %To AVI%", -1},
    {"SWF", "SWF", "swf.xml", "Custom %To SWF%", -1},
    {"FLV", "FLV", "flv.xml", "Custom %To FLV%", -1},
    {"MOV", "MOV", "mov.xml", "Custom %To MOV%", -1},
    {"WMV", "WMV", "wmv.xml", "Custom %To WMV%", -1},
    {"MP4", "MP4", "mp4.xml", "Custom %To MP4%", -1},
    {"3GP", "3GP", "3gp.xml", "Custom %To 3GP%", -1},
    {"Image Sequence - BMP", "BMP", "bmp.xml", "Custom %To BMP%", 0},
    {"Image Sequence - GIF", "GIF", "gif.xml", "Custom %To GIF%", 2},
    {"Image Sequence - PNG", "PNG", "png.xml", "Custom %To PNG%", 6},
    {"Image Sequence - JPG", "JPG", "jpg.xml", "Custom %To JPG%", 1},
    {"Image Sequence - TIF", "TIF", "tif.xml", "Custom %To TIF%", 9},
    {"Image Sequence - WMF", "WMF", "wmf.xml", "Custom %To WMF%", 10},
    {"Image Sequence - EMF", "EMF", "emf.xml", "Custom %To EMF%", 4},
    {"Image Sequence - J2K", "J2K", "j2k.xml", "Custom %To J2K%", 3},
    {"Image Sequence - TGA", "TGA", "tga.xml", "Custom %To TGA%", 7},
    {"Image Sequence - PCX", "PCX", "pcx.xml", "Custom %To PCX%", 5},
    {"Image Sequence - RAS", "RAS", "ras.xml", "Custom %To RAS%", 8},
}};

// The format of a file-type word (exact, upper case); null when no format has it.
const OutputFormat* FindOutputFormat(const QString& word);

}  // namespace pipeline
