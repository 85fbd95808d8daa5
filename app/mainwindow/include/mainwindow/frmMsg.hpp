// The conversion-completed dialog: "Conversion is completed !", with a button that opens the
// output folder (the written video selected) and one that closes it.
#pragma once

#include <QDialog>

#include <array>

class QAbstractButton;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace mainwindow {

class frmMsg : public QDialog {
  public:
    // outputFolder: the text of the window's output folder box; writtenVideo: the video the
    // run wrote, empty when it wrote none (an image sequence).
    frmMsg(QWidget* owner, const QString& outputFolder, const QString& writtenVideo);

    void Form_Load();
    void Cmd_Msg_Click(int index);  // 0 open the output folder, 1 close

    QGroupBox* GroupBox1 = nullptr;
    QLabel* lbl_ConversionCompleted = nullptr;
    std::array<QAbstractButton*, 3> Cmd_Msg{};  // 2 holds the icon

  private:
    QString outputFolder_;
    QString writtenVideo_;
};

}  // namespace mainwindow
