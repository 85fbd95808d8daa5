/*
 * Shows a fixed-size About dialog that paints a background picture and two text links near its
 * bottom corners. The form filters the links' events: while the pointer is over a link it is
 * coloured and underlined, and a left-button release starts the launcher beside the program.
 * Moving the pointer over the form itself clears both highlights, so a highlight left on after the
 * pointer leaves a link goes away once it moves over the form.
 */
#include "shell/AboutForm.hpp"

#include "shell/Desktop.hpp"
#include "shell/ProductConstants.hpp"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace shell {

namespace {
const char kLauncherName[] = "Harrowmere";
const QColor kLinkRest(0xFF, 0xFF, 0xFF);
const QColor kLinkHot(0x00, 0xFF, 0x00);
}  // namespace

AboutForm::AboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      background_(QStringLiteral(":/plumrose/about.png")),
      eula_(MakeLink(QStringLiteral("lbl_EULA"), QStringLiteral("EULA"))),
      site_(MakeLink(QStringLiteral("lbl_SiteAddress"), AppConstants().SiteAddress)) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    // The form takes the picture's size, or 450 by 300 when the picture failed to load; the links
    // are placed after this, since their positions depend on width() and height().
    setFixedSize(background_.isNull() ? QSize(450, 300) : background_.size());
    setMouseTracking(true);
    // With a 450 by 300 form the EULA link sits at (32, 256); the site link is right-aligned 32
    // pixels from the right edge, which needs its width from adjustSize in MakeLink.
    eula_->move(32, height() - 44);
    site_->move(width() - 32 - site_->width(), height() - 44);
}

// The caption is plain text, so a site address is never read as markup. Mouse tracking makes
// MouseMove arrive with no button held, which keeps the highlight on while the pointer moves over
// the link.
QLabel* AboutForm::MakeLink(const QString& name, const QString& caption) {
    auto* link = new QLabel(caption, this);
    link->setObjectName(name);
    link->setTextFormat(Qt::PlainText);
    link->setMouseTracking(true);
    link->installEventFilter(this);
    SetLinkHot(link, false);
    link->adjustSize();
    return link;
}

void AboutForm::SetLinkHot(QLabel* link, bool hot) {
    QPalette colours = link->palette();
    colours.setColor(QPalette::WindowText, hot ? kLinkHot : kLinkRest);
    link->setPalette(colours);
    QFont font = link->font();
    font.setUnderline(hot);
    link->setFont(font);
}

bool AboutForm::eventFilter(QObject* watched, QEvent* event) {
    auto* link = qobject_cast<QLabel*>(watched);
    // A watched object that is not a QLabel casts to nullptr and matches neither link. The event
    // is always passed on below, never consumed here.
    if (link == eula_ || link == site_) {
        switch (event->type()) {
            case QEvent::Enter:
            case QEvent::MouseMove:
                SetLinkHot(link, true);
                break;
            case QEvent::Leave:
                SetLinkHot(link, false);
                break;
            case QEvent::MouseButtonRelease:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                    // The EULA link passes "EULA" as the launcher's only argument; the site link
                    // starts it with no argument. ShellOpen does nothing when the launcher is not
                    // an executable file.
                    ShellOpen(LauncherPath(QString::fromLatin1(kLauncherName)),
                              link == eula_ ? QStringLiteral("EULA") : QString());
                }
                break;
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AboutForm::mouseMoveEvent(QMouseEvent* event) {
    SetLinkHot(eula_, false);
    SetLinkHot(site_, false);
    QDialog::mouseMoveEvent(event);
}

void AboutForm::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, background_);
}

}  // namespace shell
