// Widget tests need one QApplication for the whole process; the first call makes it.
#pragma once

#include <QApplication>

namespace quarvo_test {

inline QApplication& EnsureApplication() {
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "quarvo-test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives as long as the process
    }
    return *static_cast<QApplication*>(QApplication::instance());
}

}  // namespace quarvo_test
