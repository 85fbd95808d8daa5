// The signals that end a program from outside: SIGTERM (a logout, a shutdown, kill), SIGHUP
// (its terminal gone) and SIGINT (Ctrl+C in its terminal).
#pragma once

class QWidget;

namespace shell {

// From now on such a signal closes `window`, as the user closing it does: a conversion in
// progress stops and removes what it leaves, and the program ends by the window's unload. A
// second signal while the window still closes ends the program at once, as the system's
// default does.
void CloseOnTerminationSignals(QWidget& window);

}  // namespace shell
