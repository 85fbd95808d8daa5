#include "shell/frmWaitDragDrop.hpp"

#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWindow>

namespace shell {

namespace {
constexpr int kFormWidth = 420;
}

frmWaitDragDrop::frmWaitDragDrop(QWidget* owner)
    : QDialog(nullptr),
      totalFile_(new QLabel(QStringLiteral("Total File: 0"), this)),
      fileName_(new QLabel(this)),
      progress_(new QProgressBar(this)) {
    // Not a child of the owner: the owner is disabled while the form is shown, which would
    // disable its child windows too. It stays above the owner instead.
    setObjectName(QStringLiteral("frmWaitDragDrop"));
    setWindowTitle(QStringLiteral("Please wait..."));
    setModal(false);
    totalFile_->setObjectName(QStringLiteral("lbl_TotalFile"));
    fileName_->setObjectName(QStringLiteral("lbl_FileName"));
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    // Nothing measures how much is left, so the bar only shows that work goes on.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(totalFile_);
    layout->addWidget(fileName_);
    layout->addWidget(progress_);
    setFixedWidth(kFormWidth);
    if (owner != nullptr && owner->window()->windowHandle() != nullptr) {
        winId();
        windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
}

void frmWaitDragDrop::setTotalFile(int count) {
    totalFile_->setText(QStringLiteral("Total File: %1").arg(count));
}

void frmWaitDragDrop::setFileName(const QString& name) {
    ensurePolished();  // the name is cut to fit in the font that the skin gives the label
    const QMargins margins = layout()->contentsMargins();
    const int room = width() - margins.left() - margins.right();
    fileName_->setText(fileName_->fontMetrics().elidedText(name, Qt::ElideMiddle, room));
    fileName_->setToolTip(name);
}

}  // namespace shell
