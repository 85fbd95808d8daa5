// Fuzz target of the preset reader: any bytes load as a text; every name, selection and value
// of it is read without a crash, errors coming back as RunTimeError only.
#include <cstddef>
#include <cstdint>

#include "pipeline/Windows1252.hpp"
#include "pipeline/XMLLib.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pipeline::XMLLib reader;
    try {
        reader.setXMLData(pipeline::DecodeWindows1252(
            QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))));
        (void)reader.XMLVersion();
        (void)reader.XMLEncoding();
        const int16_t last = reader.XMLSelectionCount();
        for (int16_t i = 0; i <= last && i < 256; ++i) {
            const QString name = reader.XMLSelectionName(i);
            (void)reader.SelectionExists(name);
            const QString selection = reader.GetSelection(name);
            for (const char* key : {"FileName", "FramePreset", "Width", "SampleRate"}) {
                (void)reader.GetSelectionValue(selection, QLatin1String(key),
                                               QStringLiteral("value"), QStringLiteral(" "));
            }
        }
    } catch (const pipeline::RunTimeError&) {
        // Errors of the reader are the callers' to handle.
    }
    return 0;
}
