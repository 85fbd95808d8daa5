#include "shell/NumberInput.hpp"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include <cmath>
#include <limits>

namespace shell {

namespace {

constexpr int kKeyBackspace = 8;
constexpr int kKeyMinus = 45;

class NumericKeyGuard final : public QObject {
  public:
    explicit NumericKeyGuard(QLineEdit* box) : QObject(box), box_(box) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_ || event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace) {
            return false;
        }
        const QString typed = key->text();
        const bool shortcut =
            key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (typed.size() != 1 || !typed[0].isPrint() || shortcut) {
            return false;  // editing keys and shortcuts are not typed characters
        }
        return NumericKeyFilter(typed[0].unicode(), box_) == 0;
    }

  private:
    QLineEdit* box_;
};

}  // namespace

qint16 ParseIntOr(const QString& text, qint16 fallback) {
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) {
        return fallback;
    }
    const double rounded = std::nearbyint(value);
    if (rounded < std::numeric_limits<qint16>::min() ||
        rounded > std::numeric_limits<qint16>::max()) {
        return fallback;
    }
    return static_cast<qint16>(rounded);
}

int NumericKeyFilter(int keyCode, const QLineEdit* box) {
    if (keyCode == 0 || keyCode == kKeyBackspace || (keyCode >= '0' && keyCode <= '9')) {
        return keyCode;
    }
    if (keyCode == kKeyMinus && box != nullptr) {
        const int caret = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
        if (!box->text().contains('-') && caret == 0) {
            return keyCode;
        }
    }
    return 0;
}

void InstallNumericKeyFilter(QLineEdit* box) {
    box->installEventFilter(new NumericKeyGuard(box));
}

}  // namespace shell
