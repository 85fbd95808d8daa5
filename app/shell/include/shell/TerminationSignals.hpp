// The signals that end a program from outside: SIGTERM (a logout, a shutdown, kill), SIGHUP
// (its terminal gone) and SIGINT (Ctrl+C in its terminal).
#pragma once

class QWidget;

namespace shell {

// From now on such a signal is taken and held for the main window, unless the program was
// started with it ignored (by nohup, or as a shell's background job): that one stays ignored,
// as the starter asked. Called first thing, so that a signal during the start is not lost.
void TakeTerminationSignals();

// A signal taken, since TakeTerminationSignals or before this call, closes `window` as the
// user closing it does, once the event loop runs: a conversion in progress stops and removes
// what it leaves, and the program ends by the window's unload. A second signal before the
// window has closed ends the program at once, as the system's default does.
void CloseOnTerminationSignals(QWidget& window);

}  // namespace shell
