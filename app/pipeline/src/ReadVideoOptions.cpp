/*
 * Reads the output panel's widgets and the GIF's size into VideoOptionValues, then builds the
 * video option string from them. The format word from that build is kept in a function-local
 * static that OutputFormatWord returns to later callers.
 */
#include <QComboBox>
#include <QLineEdit>

#include "pipeline/GIF_Mods.hpp"
#include "pipeline/OutputControls.hpp"
#include "pipeline/RunTimeError.hpp"
#include "pipeline/VideoArguments.hpp"
#include "shell/UpDown.hpp"

namespace pipeline {
namespace {

template <class Widget>
Widget* Required(Widget* widget) {
    if (widget == nullptr) {
        // Any missing control stops the read at once with error 91.
        throw RunTimeError(91, QStringLiteral("Object variable or With block variable not set"));
    }
    return widget;
}

}  // namespace

VideoOptionValues ReadVideoOptions(const OutputControls& c) {
    VideoOptionValues values;
    values.width = Required(c.UpDown_OutputVideoWidth)->value();
    values.height = Required(c.UpDown_OutputVideoHeight)->value();
    values.bitrateText = Required(c.Txt_OutputVideoBitrate)->text();
    // Combo indices used here: 0 codec, 3 file type, 9 aspect, 2 frame rate.
    values.codecName = Required(c.Combo_OutputFile[0])->currentText();
    values.fileTypeText = Required(c.Combo_OutputFile[3])->currentText();
    values.aspectText = Required(c.Combo_OutputFile[9])->currentText();
    values.frameRateText = Required(c.Combo_OutputFile[2])->currentText();
    values.gifWidth = Gif().GifWidth;
    values.gifHeight = Gif().GifHeight;
    return values;
}

QString BuildVideoArguments(const OutputControls& controls) {
    const VideoArguments arguments = BuildVideoArguments(ReadVideoOptions(controls));
    // A problem throws inside BuildVideoArguments before this line, leaving the stored word as it
    // was.
    OutputFormatWord() = arguments.formatWord;
    return arguments.options;
}

QString& OutputFormatWord() {
    static QString word;
    return word;
}

}  // namespace pipeline
