// The values of the chosen preset that are not in their form. The panel cannot take such a
// value and keeps what it showed before, which no run may take for the preset's value: each
// is held, under the control it was meant for, until that control is set in the panel or
// another preset is chosen. A control that the preset fixes (disables) cannot be set, so
// while it holds a value the message offers only another preset.
#pragma once

#include <QString>

#include <utility>
#include <vector>

class QObject;
class QWidget;

namespace mainwindow {

class HeldPresetValues {
  public:
    // Holds the problems of the preset just chosen, dropping those of the one before.
    void holdFor(const QString& presetName,
                 std::vector<std::pair<const QWidget*, QString>> problems);
    // The control has been set in the panel: its problem is let go.
    void drop(const QObject* control);
    // The message naming every value held, as the panel tells it; empty when none is held.
    QString message() const;

  private:
    QString presetName_;
    std::vector<std::pair<const QWidget*, QString>> problems_;
};

}  // namespace mainwindow
