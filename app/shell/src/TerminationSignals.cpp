#include "shell/TerminationSignals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>

namespace shell {
namespace {

// A signal handler may do little: it writes a byte that the window's event loop reads. The
// bytes of signals taken before the window exists wait in the pipe.
int signalPipe[2] = {-1, -1};

void TakeSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t wrote = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void DrainSignalPipe() {
    char bytes[64];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
}

bool IsIgnored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void TakeTerminationSignals() {
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;  // the system's default stays
    }
    struct sigaction action {};
    action.sa_handler = TakeSignal;
    sigemptyset(&action.sa_mask);
    // Once taken, the signal has its default again: a second one ends the program at once.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        if (!IsIgnored(signal)) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}

void CloseOnTerminationSignals(QWidget& window) {
    if (signalPipe[0] < 0) {
        return;  // no signal is taken
    }
    // A byte already in the pipe makes the notifier fire as soon as the event loop runs.
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        DrainSignalPipe();
        window.close();
    });
}

}  // namespace shell
