/*
 * A modal completion dialog with a message, an icon and two buttons. The constructor builds the
 * layout, stores the buttons and the icon in Cmd_Msg, connects each button to Cmd_Msg_Click with
 * its index, and then calls Form_Load to set the icon. Either button accepts the dialog. The open
 * button also asks the shell to open the output folder, or the written video when there is one.
 */
#include "mainwindow/frmMsg.hpp"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "mainwindow/SkinSetup.hpp"
#include "shell/Desktop.hpp"
#include "shell/IconSet.hpp"

namespace mainwindow {

frmMsg::frmMsg(QWidget* owner, const QString& outputFolder, const QString& writtenVideo)
    : QDialog(owner), outputFolder_(outputFolder), writtenVideo_(writtenVideo) {
    setObjectName(QStringLiteral("frmMsg"));
    setWindowTitle(QStringLiteral("Done"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* message = new QHBoxLayout(GroupBox1);
    message->setContentsMargins(16, 16, 24, 16);
    message->setSpacing(14);
    auto* icon = new QToolButton(GroupBox1);
    icon->setObjectName(QStringLiteral("Cmd_Msg_2"));
    icon->setAutoRaise(true);
    icon->setFocusPolicy(Qt::NoFocus);
    icon->setIconSize({48, 48});
    // The icon button takes no mouse clicks, so it serves only as a picture.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    lbl_ConversionCompleted = new QLabel(QStringLiteral("Conversion is completed !"), GroupBox1);
    lbl_ConversionCompleted->setObjectName(QStringLiteral("lbl_ConversionCompleted"));
    message->addWidget(icon);
    message->addWidget(lbl_ConversionCompleted, 1);
    layout->addWidget(GroupBox1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* open = new QPushButton(QStringLiteral("Open output folder"), this);
    open->setObjectName(QStringLiteral("Cmd_Msg_0"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Cmd_Msg_1"));
    // Close is the default button, so Return dismisses the dialog without opening anything.
    close->setDefault(true);
    buttons->addWidget(open);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // This order fixes the indices that Cmd_Msg_Click and Form_Load rely on: 0 is open, 1 is
    // close, 2 is the icon.
    Cmd_Msg = {open, close, icon};
    connect(open, &QPushButton::clicked, this, [this] { Cmd_Msg_Click(0); });
    connect(close, &QPushButton::clicked, this, [this] { Cmd_Msg_Click(1); });
    Form_Load();
}

void frmMsg::Form_Load() {
    Cmd_Msg[2]->setIcon(shell::SharedIcons().icon(kIconCompleted));
}

void frmMsg::Cmd_Msg_Click(int index) {
    if (index == 0) {
        accept();
        // An empty or whitespace-only video path opens the output folder itself. Otherwise the
        // video's own path is passed, with the first flag set.
        if (writtenVideo_.trimmed().isEmpty()) {
            shell::OpenFolder(outputFolder_, false, false);
        } else {
            shell::OpenFolder(writtenVideo_, true, false);
        }
    } else if (index == 1) {
        accept();
    }
}

}  // namespace mainwindow
