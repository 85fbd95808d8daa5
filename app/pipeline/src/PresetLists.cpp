/*
 * Reads preset XML files into tree-widget rows and fills a preset combo box for an output format.
 * FillFromFile resets the reader that PresetReader() shares, loads a file and walks its selection
 * names between two marker names, adding one row per name with one cell per header column.
 * HasSections walks the same reader over a file to check that the markers come in order, each
 * after rows of its own. LoadFormatPresets finds the format entry by its word and hands its preset
 * file and custom entry to FillPresetCombo, which picks the preset-list rows whose file-name
 * column matches.
 */
#include "pipeline/PresetLists.hpp"

#include <QComboBox>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "pipeline/OutputFormats.hpp"
#include "pipeline/XMLLib.hpp"
#include "shell/Messages.hpp"

namespace pipeline {
namespace {

const QString kNoCell = QStringLiteral(" ");
// Column of the preset list holding each preset's file name, which FillPresetCombo matches
// against.
enum PresetColumn : int { kFileNameColumn = 1 };

// Appends a row for the selection `name`, one cell per column header.
void AddSelectionRow(QTreeWidget* listView, const XMLLib& reader, const QString& name) {
    auto* row = new QTreeWidgetItem(listView, QStringList{name});
    const QString selection = reader.GetSelection(name);
    const QTreeWidgetItem* headers = listView->headerItem();
    // Starts at 1 because column 0 already holds the selection name.
    for (int k = 1; k < listView->columnCount(); ++k) {
        row->setText(k, reader.GetSelectionValue(selection, headers->text(k),
                                                 QStringLiteral("value"), kNoCell));
    }
}

// Loads the file and adds a row for each name in [first name after `after`, `until`):
// `after` empty starts at the first name; a missing `after` adds nothing.
void FillFromFile(QTreeWidget* listView, const QString& filePath, const QString& after,
                  const QString& until) {
    if (listView == nullptr) {
        return;
    }
    // Cleared before loading, so on a load error the list keeps only the rows added before the
    // error.
    listView->clear();
    XMLLib& reader = PresetReader();
    try {
        // The reader is shared with HasSections, so it is reset before each load.
        reader.XMLReset();
        reader.XMLLoadFormFile(filePath);
        bool picking = after.isEmpty();
        const int16_t last = reader.XMLSelectionCount();
        for (int16_t i = 0; i <= last; ++i) {
            const QString name = reader.XMLSelectionName(i);
            // The `after` marker is skipped too: names [A, Video, B, Audio] with after "Video" and
            // until "Audio" skip A and Video, add B and stop at Audio.
            if (!picking) {
                picking = name == after;
                continue;
            }
            // The `until` name gets no row; if it never appears, rows run to the end of the list.
            if (name == until) {
                break;
            }
            AddSelectionRow(listView, reader, name);
        }
    } catch (const RunTimeError&) {
        // What was filled stays.
    }
}

// Whether the file loads and its name list holds each of `sectionEnds` in order, each after
// at least one name of its own, and every one of those names opens a block as it closes it.
bool HasSections(const QString& filePath, const QStringList& sectionEnds) {
    XMLLib& reader = PresetReader();
    try {
        reader.XMLReset();
        reader.XMLLoadFormFile(filePath);
        qsizetype section = 0;
        bool rowSeen = false;
        const int16_t last = reader.XMLSelectionCount();
        // Stops once every marker is found, so names after the last marker go unchecked.
        for (int16_t i = 0; i <= last && section < sectionEnds.size(); ++i) {
            const QString name = reader.XMLSelectionName(i);
            if (!reader.SelectionExists(name)) {
                return false;
            }
            // Names are compared only with the current marker: [a, Video, b, Audio] for {Video,
            // Audio} passes, while a list starting with "Video" fails for lack of a row before it.
            if (name != sectionEnds[section]) {
                rowSeen = true;
            } else if (rowSeen) {
                ++section;
                rowSeen = false;
            } else {
                return false;
            }
        }
        // A list that ends before every marker is found gives false.
        return section == sectionEnds.size();
    } catch (const RunTimeError&) {
        return false;
    }
}

}  // namespace

bool PresetListIsSound(const QString& filePath) {
    return HasSections(filePath, {QStringLiteral("Preset")});
}

bool FormatDetailsAreSound(const QString& filePath) {
    return HasSections(filePath, {QStringLiteral("Video"), QStringLiteral("Audio")});
}

QString DamagedPresetFileMessage(const QString& filePath) {
    return QStringLiteral(
               "The preset file \"%1\" is missing or damaged.\r\n"
               "Please reinstall program.")
        .arg(filePath);
}

// Exact match on the format word, in table order; null when no entry matches.
const OutputFormat* FindOutputFormat(const QString& word) {
    for (const OutputFormat& format : kOutputFormats) {
        if (word == QLatin1String(format.word)) {
            return &format;
        }
    }
    return nullptr;
}

void LoadPresetList(QTreeWidget* listView, const QString& filePath) {
    FillFromFile(listView, filePath, QString(), QStringLiteral("Preset"));
}

// Video rows are the names before "Video", audio rows those between "Video" and "Audio"; any other
// section just empties the list.
void LoadFormatDetails(QTreeWidget* listView, const QString& filePath, int32_t section) {
    if (section == kVideoSection) {
        FillFromFile(listView, filePath, QString(), QStringLiteral("Video"));
    } else if (section == kAudioSection) {
        FillFromFile(listView, filePath, QStringLiteral("Video"), QStringLiteral("Audio"));
    } else if (listView != nullptr) {
        listView->clear();
    }
}

void LoadFormatPresets(const QString& word, QComboBox* combo, const QTreeWidget* presetList) {
    if (combo == nullptr || presetList == nullptr) {
        shell::ShowMessage(QStringLiteral("Some files are missing! Please reinstall program."),
                           shell::kStyleCritical, QStringLiteral("Warning..."));
        return;
    }
    {
        // The blocker covers only the clear, so emptying the combo sends no change signals; the
        // combo stays empty when no format matches the word.
        const QSignalBlocker quiet(combo);
        combo->clear();
    }
    if (const OutputFormat* format = FindOutputFormat(word)) {
        FillPresetCombo(QLatin1String(format->presetFile), QLatin1String(format->customEntry),
                        combo, presetList);
    }
}

void FillPresetCombo(const QString& presetFile, const QString& customEntry, QComboBox* combo,
                     const QTreeWidget* presetList) {
    if (combo == nullptr || presetList == nullptr) {
        return;
    }
    const QSignalBlocker quiet(combo);
    // Saved before rows are added and restored at the end; after LoadFormatPresets has cleared the
    // combo this is -1.
    const int selected = combo->currentIndex();
    // Counts from 1, and the count is stored as item data, so the third row of the list carries
    // data 3.
    for (int i = 1; i <= presetList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = presetList->topLevelItem(i - 1);
        if (row->text(kFileNameColumn).trimmed() != presetFile) {
            continue;
        }
        const QString name = row->text(0).trimmed();
        // The custom entry row is shown under the kCustomPresetEntry text instead of its own name.
        if (name == customEntry) {
            combo->addItem(QLatin1String(kCustomPresetEntry), i);
        } else if (!name.contains(QStringLiteral("%To"))) {
            combo->addItem(row->text(0), i);
        }
    }
    combo->setCurrentIndex(selected);
}

}  // namespace pipeline
