/*
 * Fills and sets the output page's combo boxes and up-downs from preset text and from rows of the
 * video and audio detail lists. Cells hold ";"-ended item lists, and a value marked with "#" is
 * shown without the mark and disables its control. ApplyPresetRow turns one detail row into combo
 * items and up-down bounds, the other helpers put preset values into the controls within bounds,
 * and SyncFrameSizeCombo matches the size combo to the width and height up-downs.
 */
#include "pipeline/OutputOptions.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "shell/NumberInput.hpp"
#include "shell/UpDown.hpp"

namespace pipeline {
namespace {

// Columns of the video and audio detail lists.
enum VideoColumn : int {
    // Column 0 holds the row's name, which RowTexts gathers; the detail columns start at 1.
    kFramePreset = 1,
    kFPSPreset = 2,
    kFileExtention = 3,
    kFrameMinWidth = 4,
    kFrameMaxWidth = 5,
    kFrameMinHeight = 6,
    kFrameMaxHeight = 7,
    kVideoMinBitrate = 8,
    kVideoMaxBitrate = 9,
};
enum AudioColumn : int { kSampleRate = 1, kChannels = 2 };

enum OptionCombo : size_t {
    kVideoCodecCombo = 0,
    kFrameRateCombo = 2,
    kFileTypeCombo = 3,
    kAudioCodecCombo = 4,
    kSampleRateCombo = 5,
    kChannelsCombo = 7,
};
enum SizeLabel : size_t { kWidthLabel = 9, kHeightLabel = 13, kTimesLabel = 16 };

// Cell `column` of row `row` (from 1); nothing when the row or column does not exist.
std::optional<QString> Cell(const QTreeWidget* list, int row, int column) {
    // Rows count from 1 and columns from 0, so Cell(list, 1, kSampleRate) is the first row's
    // second column.
    if (list == nullptr || row < 1 || row > list->topLevelItemCount() || column < 0 ||
        column >= list->columnCount()) {
        return std::nullopt;
    }
    return list->topLevelItem(row - 1)->text(column);
}

// Every row's text followed by ";".
QString RowTexts(const QTreeWidget* list) {
    QString texts;
    for (int i = 0; list != nullptr && i < list->topLevelItemCount(); ++i) {
        texts += list->topLevelItem(i)->text(0) + u';';
    }
    return texts;
}

void FillFromCell(const QTreeWidget* list, int row, int column, QComboBox* combo) {
    if (const auto cell = Cell(list, row, column); cell && combo != nullptr) {
        FillComboFromList(*cell, combo);
    }
}

template <class Convert, class Apply>
void BoundFromCell(const QTreeWidget* list, int row, int column, Convert convert, Apply apply) {
    // A missing cell, or one that convert cannot read, leaves the bound unchanged.
    if (const auto cell = Cell(list, row, column)) {
        if (const auto number = convert(*cell)) {
            apply(*number);
        }
    }
}

void ApplyVideoRow(const OutputControls& c, int row) {
    const QTreeWidget* list = c.ListView_VideoFormatDetails;
    shell::UpDown* width = c.UpDown_OutputVideoWidth;
    shell::UpDown* height = c.UpDown_OutputVideoHeight;
    shell::UpDown* bitrate = c.UpDown_OutputVideoBitrate;
    // Each call sets one minimum or maximum from one cell; a null up-down is skipped before the
    // cell is read.
    const auto bound = [&](int column, shell::UpDown* upDown, auto convert, bool minimum) {
        if (upDown == nullptr) {
            return;
        }
        BoundFromCell(list, row, column, convert, [&](int value) {
            minimum ? upDown->setMinimum(value) : upDown->setMaximum(value);
        });
    };
    // Sizes are read through shell::ToInteger16 and the bitrate through shell::ToInteger32; a cell
    // either one rejects leaves that bound as it was.
    bound(kFrameMinWidth, width, shell::ToInteger16, true);
    bound(kFrameMaxWidth, width, shell::ToInteger16, false);
    bound(kFrameMinHeight, height, shell::ToInteger16, true);
    bound(kFrameMaxHeight, height, shell::ToInteger16, false);
    FillFromCell(list, row, kFramePreset, c.Combo_OutputFile[1]);
    FillFromCell(list, row, kFPSPreset, c.Combo_OutputFile[kFrameRateCombo]);
    FillFromCell(list, row, kFileExtention, c.Combo_OutputFile[kFileTypeCombo]);
    bound(kVideoMinBitrate, bitrate, shell::ToInteger32, true);
    bound(kVideoMaxBitrate, bitrate, shell::ToInteger32, false);
}

void ApplyAudioRow(const OutputControls& c, int row) {
    FillFromCell(c.ListView_AudioFormatDetails, row, kSampleRate,
                 c.Combo_OutputFile[kSampleRateCombo]);
    FillFromCell(c.ListView_AudioFormatDetails, row, kChannels, c.Combo_OutputFile[kChannelsCombo]);
}

// Reads the widget's own disabled flag, not isEnabled, so a widget disabled only through a
// disabled parent still counts as enabled.
bool OwnEnabled(const QWidget* widget) {
    return !widget->testAttribute(Qt::WA_Disabled);
}

void SetVisible(QWidget* widget, bool visible) {
    if (widget != nullptr) {
        widget->setVisible(visible);
    }
}

}  // namespace

void FillComboFromList(const QString& list, QComboBox* combo) {
    if (combo == nullptr) {
        return;
    }
    // Signals are blocked while the items are replaced, so the combo's handlers do not run for the
    // clear or the reset selection.
    const QSignalBlocker quiet(combo);
    combo->clear();
    QStringList parts = list.split(u';');
    // The list ends with ";", so the last split part is the empty text after it:
    // "720x480;#640x480;" gives the items "720 x 480" and "640 x 480". A list without the closing
    // ";" loses its last item, and an empty list gives no items.
    parts.removeLast();
    for (QString& part : parts) {
        combo->addItem(part.replace(u'x', QStringLiteral(" x ")).remove(u'#'));
    }
    combo->setCurrentIndex(-1);
}

void SetComboTextValue(QComboBox* combo, const QString& text) {
    // An editable combo takes any text; a fixed one selects the exactly matching item, or nothing
    // when none matches, as findText then gives -1.
    if (combo->isEditable()) {
        combo->setEditText(text);
    } else {
        combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
    }
}

void SetComboText(const QString& value, QComboBox* combo) {
    if (combo == nullptr) {
        return;
    }
    // A "#" anywhere in the value disables the combo; the mark itself is never shown.
    const bool locked = value.contains(u'#');
    SetComboTextValue(combo, QString(value).remove(u'#'));
    combo->setEnabled(!locked);
    // When nothing is shown, the last item is selected; with no items that index is -1.
    if (combo->currentText().trimmed().isEmpty()) {
        combo->setCurrentIndex(combo->count() - 1);
    }
}

// Returns the combo's own spelling of a value written differently: when the value is not an item
// but valueOf reads it, the first item with an equal Fraction replaces it, keeping a "#" in front
// if the value had one. Otherwise the value comes back as it is.
QString ItemOfSameValue(const QString& value, const QComboBox* combo,
                        std::optional<Fraction> (*valueOf)(const QString&)) {
    const QString shown = QString(value).remove(u'#');
    const std::optional<Fraction> fraction = valueOf(shown);
    if (combo == nullptr || !fraction || combo->findText(shown, Qt::MatchExactly) >= 0) {
        return value;
    }
    for (int i = 0; i < combo->count(); ++i) {
        if (valueOf(combo->itemText(i)) == fraction) {
            return (value.contains(u'#') ? QStringLiteral("#") : QString()) + combo->itemText(i);
        }
    }
    return value;
}

void SetSpinValue(const QString& value, shell::UpDown* upDown, QLineEdit* box) {
    const bool locked = value.contains(u'#');
    if (upDown != nullptr) {
        if (const auto number = shell::ToInteger32(QString(value).remove(u'#'))) {
            upDown->setValue(*number);
        }
        upDown->setEnabled(!locked);
    }
    if (box != nullptr) {
        box->setEnabled(!locked);
    }
}

// Keeps a preset number within an up-down's range: it is always held to the maximum, and to the
// minimum only for MinimumAndMaximum or when it lies below what an int32 holds. Text that is not a
// number, or rounds to 0, comes back unchanged.
QString WithinBounds(const QString& value, const shell::UpDown* upDown, PresetBounds bounds) {
    const std::optional<double> number = shell::ToNumber(QString(value).remove(u'#'));
    if (upDown == nullptr || !number || std::nearbyint(*number) == 0) {
        return value;
    }
    const double whole = std::nearbyint(*number);
    const double low = std::min(upDown->minimum(), upDown->maximum());
    const double high = std::max(upDown->minimum(), upDown->maximum());
    double bounded = std::min(whole, high);
    // Only a number the up-down can hold may stay below the minimum.
    if (bounds == PresetBounds::MinimumAndMaximum ||
        bounded < std::numeric_limits<int32_t>::min()) {
        bounded = std::max(bounded, low);
    }
    // With a range of 16 to 4096, "#5000" gives "#4096", "8" gives "16" only under
    // MinimumAndMaximum, and "4096.4" rounds to 4096 and comes back as written.
    if (bounded == whole) {
        return value;
    }
    return (value.contains(u'#') ? QStringLiteral("#") : QString()) +
           QString::number(static_cast<int32_t>(bounded));
}

void ApplyPresetRow(const OutputControls& controls, int32_t mode, int16_t row) {
    // Mode 0 applies the video row, 1 the audio row, and 2 both, first refilling the two codec
    // combos from the rows' names; any other mode does nothing.
    if (mode == 0 || mode == 2) {
        if (mode == 2 && controls.Combo_OutputFile[kVideoCodecCombo] != nullptr) {
            FillComboFromList(RowTexts(controls.ListView_VideoFormatDetails),
                              controls.Combo_OutputFile[kVideoCodecCombo]);
        }
        ApplyVideoRow(controls, row);
    }
    if (mode == 1 || mode == 2) {
        if (mode == 2 && controls.Combo_OutputFile[kAudioCodecCombo] != nullptr) {
            FillComboFromList(RowTexts(controls.ListView_AudioFormatDetails),
                              controls.Combo_OutputFile[kAudioCodecCombo]);
        }
        ApplyAudioRow(controls, row);
    }
}

void SyncFrameSizeCombo(const OutputControls& controls, shell::UpDown* widthUpDown,
                        shell::UpDown* heightUpDown, QComboBox* sizeCombo) {
    // The width and height boxes, their up-downs and labels are shown only when the size combo has
    // a Custom item.
    const bool hasCustom = sizeCombo != nullptr &&
                           sizeCombo->findText(QStringLiteral("Custom"), Qt::MatchExactly) >= 0;
    for (QWidget* widget : {static_cast<QWidget*>(widthUpDown), static_cast<QWidget*>(heightUpDown),
                            static_cast<QWidget*>(controls.Txt_OutputVideoWidth),
                            static_cast<QWidget*>(controls.Txt_OutputVideoHeight),
                            static_cast<QWidget*>(controls.lbl_OutputFileTitle[kWidthLabel]),
                            static_cast<QWidget*>(controls.lbl_OutputFileTitle[kHeightLabel]),
                            static_cast<QWidget*>(controls.lbl_OutputFileTitle[kTimesLabel])}) {
        SetVisible(widget, hasCustom);
    }
    if (sizeCombo == nullptr) {
        return;
    }
    QString size;
    if (widthUpDown != nullptr && heightUpDown != nullptr) {
        // The size is written as the combo items are, e.g. "720 x 480", and compared with each
        // item trimmed.
        size = (QString::number(widthUpDown->value()) + QStringLiteral(" x ") +
                QString::number(heightUpDown->value()))
                   .trimmed();
    }
    bool matched = false;
    for (int i = 0; i < sizeCombo->count() && !size.isEmpty(); ++i) {
        if (sizeCombo->itemText(i).trimmed() == size) {
            sizeCombo->setCurrentIndex(i);
            matched = true;
            break;
        }
    }
    bool showsOriginal = false;
    // A size of 0 by 0 selects or shows Original when the combo allows it, even after a match.
    if (size == QStringLiteral("0 x 0")) {
        SetComboTextValue(sizeCombo, QStringLiteral("Original"));
        showsOriginal = sizeCombo->currentText().trimmed() == QStringLiteral("Original");
    }
    // A size neither matched nor shown as Original selects Custom, or the first item when there is
    // no Custom.
    if (!matched && !showsOriginal) {
        if (hasCustom) {
            SetComboTextValue(sizeCombo, QStringLiteral("Custom"));
        } else {
            sizeCombo->setCurrentIndex(0);
        }
    }
    if (widthUpDown != nullptr) {
        // The combo follows the width up-down's own enabled flag, so a preset-locked width also
        // locks the size choice.
        sizeCombo->setEnabled(OwnEnabled(widthUpDown));
    }
}

}  // namespace pipeline
