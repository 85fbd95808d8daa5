// The look the shell's small forms share: the program's light background, dark text and
// the accent colour on the button that acts.
#pragma once

#include <QString>

class QWidget;

namespace shell {

// Marks the button as the form's main action, drawn in the accent colour.
void MarkMainAction(QWidget* button);
// Gives the form the program's colours.
void ApplyFormStyle(QWidget* form);

}  // namespace shell
