// The audio bitrates offered for an audio codec, sample rate, channel layout and sample size.
// They are shown and kept with the preset; the encoder never receives an audio option.
#pragma once

#include <QString>

class QComboBox;

namespace pipeline {

// The list of bitrates ("128 kbps;160 kbps;") for the settings; "" when none fits.
QString AudioBitrateList(const QString& codec, const QString& sampleRate, const QString& channels,
                         const QString& bitDepth);

// Fills the audio bitrate combo with the list and selects its last entry. "No Audio" keeps
// the entries the combo had, unless its sample rate is "-", which lists "-".
void FillAudioBitrateList(const QString& codec, const QString& sampleRate, QComboBox* combo,
                          const QString& channels, const QString& bitDepth);

}  // namespace pipeline
