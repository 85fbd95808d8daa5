/*
 * A dialog telling the user a newer version exists, with the release notes from WhatsNewText and
 * buttons to postpone or update. "Update Now" sets UpdateChosen, starts the launcher with the
 * update argument and closes the dialog as accepted; "Remind Me Later" closes it as rejected. The
 * notes are read once, while the dialog is built, so WhatsNewText must be filled before it is
 * made.
 */
#include "shell/frmUpdates.hpp"

#include "shell/Desktop.hpp"
#include "shell/IconSet.hpp"
#include "shell/ProductConstants.hpp"
#include "shell/UpdateCheck.hpp"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

namespace {

constexpr int kIconUpdate = 10;
constexpr int kIconSize = 48;

QPushButton* MakeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

frmUpdates::frmUpdates(QWidget* owner) : QDialog(owner) {
    const QString appName = AppConstants().AppName;
    setObjectName(QStringLiteral("frmUpdates"));
    setWindowTitle(appName + QStringLiteral(" Update"));

    // A flat button that takes no focus serves only to show the update icon.
    auto* icon = MakeButton(QStringLiteral("Cmd_Msg_2"), QString(), this);
    icon->setIcon(SharedIcons().icon(kIconUpdate));
    icon->setIconSize(QSize(kIconSize, kIconSize));
    icon->setFlat(true);
    icon->setFocusPolicy(Qt::NoFocus);

    auto* message = new QLabel(
        QStringLiteral("There is a new version of ") + appName + QStringLiteral(" available !"),
        this);
    message->setObjectName(QStringLiteral("lbl_UpdateMsg"));
    message->setWordWrap(true);

    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* notes = new QPlainTextEdit(group);
    notes->setObjectName(QStringLiteral("Txt_UpdateMsg"));
    notes->setReadOnly(true);
    // The notes are built with CRLF line ends; each becomes one newline before being shown.
    notes->setPlainText(
        QString(WhatsNewText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(notes);

    auto* later = MakeButton(QStringLiteral("Cmd_Msg_0"), QStringLiteral("Remind Me Later"), this);
    auto* update = MakeButton(QStringLiteral("Cmd_Msg_1"), QStringLiteral("Update Now"), this);
    // As the default button, Enter chooses the update.
    update->setDefault(true);
    connect(later, &QPushButton::clicked, this, &frmUpdates::remindLater);
    connect(update, &QPushButton::clicked, this, &frmUpdates::updateNow);

    auto* header = new QHBoxLayout;
    header->addWidget(icon);
    header->addWidget(message, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(later);
    buttons->addWidget(update);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("Resizer1"));
    layout->addLayout(header);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);

    resize(480, 340);
}

void frmUpdates::remindLater() {
    reject();
}

void frmUpdates::updateNow() {
    // Set before the launcher starts and the dialog closes, so code reading it after exec returns
    // sees the choice.
    UpdateChosen = true;
    ShellOpen(LauncherPath(QStringLiteral("Harrowmere")), QStringLiteral("Update_Tessaly"));
    accept();
}

}  // namespace shell
