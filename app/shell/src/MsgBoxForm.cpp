/*
 * Builds a fixed-size message dialog with an optional icon, a plain-text label and either an OK
 * panel or a Yes/No panel. prepare() sizes the label to its text, derives the form size from it
 * and centres the chosen panel at the bottom. The buttons and reject() store the answer in one
 * global that lastResult() reads after the dialog closes, so every form shares that one result.
 */
#include "shell/MsgBoxForm.hpp"

#include "shell/IconSet.hpp"
#include "shell/Messages.hpp"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace shell {

namespace {

// The form's layout is measured in twips, 15 to a pixel at 96 dots per inch.
constexpr int Twips(int twips) {
    // Adding 7 rounds to the nearest pixel. 200 twips is 13.33 pixels and gives 207/15 = 13, while
    // 1200 gives 1207/15 = 80, 300 gives 20, 1100 gives 73 and 150 gives 10.
    return (twips + 7) / 15;
}

constexpr int kMessageLeftPlain = Twips(200);
constexpr int kMessageLeftWithIcon = Twips(1200);
constexpr int kMessageTop = 28;
constexpr int kRightMargin = Twips(300);
constexpr int kExtraHeight = Twips(1100);
constexpr int kPanelBottomMargin = Twips(150);
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 28;
constexpr int kPanelPadding = 4;
// 28 + 2 * 4 = 36 pixels.
constexpr int kPanelHeight = kButtonHeight + 2 * kPanelPadding;

int g_messageBoxResult = 0;

QPushButton* PanelButton(const QString& name, const QString& caption, QWidget* panel, int index) {
    auto* button = new QPushButton(caption, panel);
    button->setObjectName(name);
    // Each button takes a 92-pixel slot, its width plus padding on both sides. Index 0 sits at x =
    // 4 and index 1 at x = 96.
    button->setGeometry(kPanelPadding + index * (kButtonWidth + 2 * kPanelPadding), kPanelPadding,
                        kButtonWidth, kButtonHeight);
    return button;
}

QWidget* Panel(const QString& name, int buttonCount, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    // One button makes the panel 92 wide and two make it 184 wide, always 36 high. The panel
    // starts hidden until PlacePanel shows it.
    panel->resize(buttonCount * (kButtonWidth + 2 * kPanelPadding), kPanelHeight);
    panel->hide();
    return panel;
}

// The panel centred at the bottom of the form.
void PlacePanel(QWidget* panel, QSize form) {
    // For a 300x200 form and a 184-wide panel, x = 150 - 92 = 58 and y = 200 - 36 - 10 = 154.
    panel->move(form.width() / 2 - panel->width() / 2,
                form.height() - panel->height() - kPanelBottomMargin);
    panel->show();
}

}  // namespace

int MessageIconId(int iconIndex) {
    static constexpr int kIds[] = {0, 35, 36, 37, 38, 39, 40, 41, 42, 34};
    // Indices 1 to 9 select an IconSet id. Index 0, and any index outside 0 to 9, give 0, which
    // means no icon.
    return iconIndex >= 0 && iconIndex <= 9 ? kIds[iconIndex] : 0;
}

MsgBoxForm::MsgBoxForm(QWidget* parent)
    : QDialog(parent),
      iconFrame_(new QGroupBox(this)),
      icon_(new QPushButton(iconFrame_)),
      message_(new QLabel(this)),
      okPanel_(Panel(QStringLiteral("Pic_OKOnly"), 1, this)),
      yesNoPanel_(Panel(QStringLiteral("Pic_YesNo"), 2, this)),
      ok_(PanelButton(QStringLiteral("PushButton_OKOnly"), QStringLiteral("OK"), okPanel_, 0)),
      yes_(
          PanelButton(QStringLiteral("PushButton_YesNo_0"), QStringLiteral("Yes"), yesNoPanel_, 0)),
      no_(PanelButton(QStringLiteral("PushButton_YesNo_1"), QStringLiteral("No"), yesNoPanel_, 1)) {
    setObjectName(QStringLiteral("frmMsgBox"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    iconFrame_->setObjectName(QStringLiteral("ImgBack"));
    iconFrame_->setGeometry(Twips(200), 14, 56, 56);
    icon_->setObjectName(QStringLiteral("MsgImg"));
    icon_->setFlat(true);
    icon_->setFocusPolicy(Qt::NoFocus);
    icon_->setGeometry(4, 4, 48, 48);
    icon_->setIconSize(QSize(48, 48));
    message_->setObjectName(QStringLiteral("lbl_Msg"));
    message_->setTextFormat(Qt::PlainText);
    // The default position leaves room for the icon frame; prepare() moves the label left when
    // there is no icon.
    message_->move(kMessageLeftWithIcon, kMessageTop);

    connect(ok_, &QPushButton::clicked, this, [this] { answer(kResultOk); });
    connect(yes_, &QPushButton::clicked, this, [this] { answer(kResultYes); });
    connect(no_, &QPushButton::clicked, this, [this] { answer(kResultNo); });
}

void MsgBoxForm::prepare(const QString& message, int buttons, const QString& title, int iconIndex) {
    // Index 0 hides the icon. An index that maps to id 0, such as 10 or -1, leaves the icon frame
    // and label where they were from construction or an earlier prepare().
    if (iconIndex == 0) {
        iconFrame_->hide();
        message_->move(kMessageLeftPlain, message_->y());
    } else if (const int id = MessageIconId(iconIndex); id != 0) {
        iconFrame_->show();
        icon_->setIcon(SharedIcons().icon(id));
        message_->move(kMessageLeftWithIcon, message_->y());
    }

    QString text = message;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    message_->setText(text);
    QPalette textColours = message_->palette();
    textColours.setColor(QPalette::WindowText, MessageBoxTextColor());
    message_->setPalette(textColours);
    // The label must take its text size before the form size is worked out from it.
    message_->adjustSize();

    // The width always leaves room for the wider button panel, so no button is ever cut.
    const int width = std::max(message_->x() + message_->width() + kRightMargin,
                               yesNoPanel_->width() + 2 * kPanelBottomMargin);
    // With an icon, a 200x40 label gives width max(80 + 200 + 20, 184 + 20) = 300 and height 28 +
    // 40 + 36 + 73 = 177.
    const int height = message_->y() + message_->height() + yesNoPanel_->height() + kExtraHeight;
    setFixedSize(width, height);

    QPalette back = palette();
    back.setColor(QPalette::Window, MessageBoxBackColor());
    back.setColor(QPalette::Button, MessageBoxBackColor());
    setPalette(back);
    // Both panels are hidden first, so a reused form never shows two panels. A buttons value that
    // is neither kButtonsYesNo nor kButtonsOk shows no panel at all.
    okPanel_->hide();
    yesNoPanel_->hide();
    if (buttons == kButtonsYesNo) {
        PlacePanel(yesNoPanel_, size());
        yes_->setDefault(true);
    } else if (buttons == kButtonsOk) {
        PlacePanel(okPanel_, size());
        ok_->setDefault(true);
    }
    setWindowTitle(title);
}

int MsgBoxForm::lastResult() {
    return g_messageBoxResult;
}

void MsgBoxForm::answer(int result) {
    // The result is stored before accept(), so lastResult() holds it by the time exec returns.
    g_messageBoxResult = result;
    QCoreApplication::processEvents();
    accept();
}

void MsgBoxForm::reject() {
    // Escape or the close button records the answer of the panel on show: No for Yes/No, Ok for
    // OK. With no panel shown, the previous result stays.
    if (yesNoPanel_->isVisibleTo(this)) {
        g_messageBoxResult = kResultNo;
    } else if (okPanel_->isVisibleTo(this)) {
        g_messageBoxResult = kResultOk;
    }
    QDialog::reject();
}

}  // namespace shell
