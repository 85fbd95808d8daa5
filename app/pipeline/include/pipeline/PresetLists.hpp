// The preset table, the format-detail tables and the preset combo, filled from the files of
// the Preset folder through the process-wide XMLLib. The files are only read.
#pragma once

#include <QString>
#include <cstdint>

class QComboBox;
class QTreeWidget;

namespace pipeline {

// Section of a format-detail file.
enum FormatSection : int32_t { kVideoSection = 0, kAudioSection = 1 };

// One row per selection of "preset.xml" before the one named "Preset"; cell k of a row is
// the selection's element named by column header k ("" when missing, " " when empty). Stops
// quietly at the first error: a file that cannot be read leaves the list empty.
void LoadPresetList(QTreeWidget* listView, const QString& filePath);

// The video rows (selections before "Video") or the audio rows (after "Video", before
// "Audio") of a format-detail file; any other section only clears the list.
void LoadFormatDetails(QTreeWidget* listView, const QString& filePath, int32_t section);

// Whether a preset file can be used whole: it can be read, and its name list ends its
// sections where the format says, each after at least one row of its own: "preset.xml"
// holds "Preset" after its presets; a format-detail file holds "Video" after its video rows
// and "Audio" after its audio rows. Each of those rows and sections is a block that opens
// under the name it closes with. A missing, cut or garbled file is not sound.
bool PresetListIsSound(const QString& filePath);
bool FormatDetailsAreSound(const QString& filePath);

// The message that names a preset file that is missing or damaged.
QString DamagedPresetFileMessage(const QString& filePath);

// Clears the combo and fills it with the presets of the format whose word this is;
// "Some files are missing! ..." when that fails.
void LoadFormatPresets(const QString& word, QComboBox* combo, const QTreeWidget* presetList);

// The preset list's entry for the format's custom preset.
inline constexpr char kCustomPresetEntry[] = "[Custom]";

// Appends the rows of the preset table whose file is presetFile: the format's custom row as
// "[Custom]", rows naming another format's custom preset left out; each entry's data is its
// row number (from 1).
void FillPresetCombo(const QString& presetFile, const QString& customEntry, QComboBox* combo,
                     const QTreeWidget* presetList);

}  // namespace pipeline
