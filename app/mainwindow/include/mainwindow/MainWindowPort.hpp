// The main window as the shell's start-up, hand-over and drop services see it.
#pragma once

#include "shell/MainWindowPort.hpp"

namespace mainwindow {

class frmMain;

class FormPort : public shell::MainWindowPort {
  public:
    explicit FormPort(frmMain& form) : form_(form) {}

    QWidget* widget() const override;
    bool isConverting() const override;
    void openGif(const QString& path) override;
    void closeHint() override;
    void clearAbortRequest() override;

  private:
    frmMain& form_;
};

}  // namespace mainwindow
