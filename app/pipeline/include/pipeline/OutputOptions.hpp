// Preset values and format-detail lists put into the output panel's option controls.
//
// List form: a cell offering choices holds items each followed by ";" ("320x240;640x480;").
// Lock mark: a value holding "#" is set without its "#" and disables its control; a value
// without "#" enables it. Every routine goes step by step: a step that cannot run (a value
// that is not a number, a missing row, column or control) is skipped and the next one runs.
#pragma once

#include <QString>
#include <cstdint>

#include "pipeline/OutputControls.hpp"
#include "pipeline/VideoOptionForms.hpp"

class QComboBox;
class QLineEdit;

namespace pipeline {

// Replaces the combo's items by the list's items, each with "x" written " x " and "#"
// removed; the text after the last ";" is dropped. The filled combo has no selection.
void FillComboFromList(const QString& list, QComboBox* combo);

// Sets the combo's text by the lock rule; a text left empty (a value a drop-down list does
// not hold, or an empty value) selects the last item.
void SetComboText(const QString& value, QComboBox* combo);

// A preset value given in another form than the combo's item of the same value, "25" for
// "25 fps" say, as that item, with the value's lock mark; `valueOf` reads both as the encoder
// will. A value that an item shows as it stands, or that no item has, is returned unchanged.
QString ItemOfSameValue(const QString& value, const QComboBox* combo,
                        std::optional<Fraction> (*valueOf)(const QString&));

// Sets the up-down's value by the lock rule and enables or disables it and its box; a value
// that is not a number leaves the value as it was.
void SetSpinValue(const QString& value, shell::UpDown* upDown, QLineEdit* box);

// Which bounds a preset's number is kept within: a preset of the list is held to both; the
// format's custom preset holds what the panel held, where a typed number may lie below the
// minimum (the source's own small size, say), so only to the maximum, as a typed one is.
enum class PresetBounds { MinimumAndMaximum, MaximumOnly };

// A preset's number for an up-down, within the up-down's bounds: a number outside them, of
// any size, becomes the nearer bound, with its lock mark; 0 (the source's own size, the
// codec's own bitrate) and a text that is not a number stay as they are.
QString WithinBounds(const QString& value, const shell::UpDown* upDown,
                     PresetBounds bounds = PresetBounds::MinimumAndMaximum);

// Loads row `row` (from 1) of the format-detail lists into the option lists and the up-down
// bounds: mode 0 the video row, 1 the audio row, 2 both, after refilling both codec lists
// with every row of their lists. Any other mode does nothing.
void ApplyPresetRow(const OutputControls& controls, int32_t mode, int16_t row);

// Shows the size boxes while the frame-size list holds "Custom", selects the item
// "width x height", else "Original" for 0 x 0 when the list holds it, else "Custom", else the
// first item; the combo is enabled as the width up-down is.
void SyncFrameSizeCombo(const OutputControls& controls, shell::UpDown* widthUpDown,
                        shell::UpDown* heightUpDown, QComboBox* sizeCombo);

// Sets a combo's text as a user's choice would: an editable combo shows any text, a
// drop-down list selects the item with exactly that text or, when it has none, nothing.
void SetComboTextValue(QComboBox* combo, const QString& text);

}  // namespace pipeline
