/*
 * Turns user text into numbers and keeps line edits to integer keystrokes. ToNumber parses with
 * the C locale and refuses infinities and NaN. The integer forms round its result to nearest and
 * refuse values outside the type's range. NumericKeyFilter decides one character at a time: it
 * allows digits, Backspace and a single leading minus. NumericKeyGuard applies that rule to key
 * presses on one QLineEdit and swallows the ones it refuses.
 */
#include "shell/NumberInput.hpp"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include <cmath>
#include <limits>

namespace shell {

namespace {

// Character codes as NumericKeyFilter receives them: 8 for Backspace and 45 for '-'.
constexpr int kKeyBackspace = 8;
constexpr int kKeyMinus = 45;

class NumericKeyGuard final : public QObject {
  public:
    // The guard is the box's child, so it is deleted together with the box.
    explicit NumericKeyGuard(QLineEdit* box) : QObject(box), box_(box) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_ || event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        // Backspace is let through by its Qt key, before its text is looked at.
        if (key->key() == Qt::Key_Backspace) {
            return false;
        }
        const QString typed = key->text();
        const bool shortcut =
            key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (typed.size() != 1 || !typed[0].isPrint() || shortcut) {
            return false;  // editing keys and shortcuts are not typed characters
        }
        // NumericKeyFilter answers 0 for a refused character, and returning true then drops the
        // key press.
        return NumericKeyFilter(typed[0].unicode(), box_) == 0;
    }

  private:
    QLineEdit* box_;
};

}  // namespace

namespace {

template <class Integer>
std::optional<Integer> ToInteger(const QString& text) {
    const std::optional<double> value = ToNumber(text);
    if (!value) {
        return std::nullopt;
    }
    const double rounded = std::nearbyint(*value);  // half to even; an infinity stays one
    // "2.5" rounds to 2 and "3.5" to 4. For 16 bits, "32767.6" rounds to 32768, which lies above
    // the maximum and gives nullopt.
    if (rounded < std::numeric_limits<Integer>::min() ||
        rounded > std::numeric_limits<Integer>::max()) {
        return std::nullopt;
    }
    return static_cast<Integer>(rounded);
}

}  // namespace

std::optional<double> ToNumber(const QString& text) {
    bool ok = false;
    // The C locale reads a dot as the decimal mark and ignores the user's locale. Surrounding
    // whitespace is trimmed first.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // The C locale answers digits beyond a double's range with an infinity and no ok; the
    // words "inf" and "nan" are no numbers.
    if (ok ? std::isfinite(value) : std::isinf(value)) {
        return value;
    }
    return std::nullopt;
}

std::optional<int16_t> ToInteger16(const QString& text) {
    return ToInteger<int16_t>(text);
}

std::optional<int32_t> ToInteger32(const QString& text) {
    return ToInteger<int32_t>(text);
}

qint16 ParseIntOr(const QString& text, qint16 fallback) {
    // For example, "abc" gives the fallback and "12.5" gives 12.
    return ToInteger16(text).value_or(fallback);
}

bool IsUnfinishedNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    // An empty field, or a lone minus, counts as a number still being typed rather than a wrong
    // one.
    return trimmed.isEmpty() || trimmed == QLatin1String("-");
}

int NumericKeyFilter(int keyCode, const QLineEdit* box) {
    // The return value is the key code to keep, and 0 refuses the key. A code of 0 passes through
    // unchanged.
    if (keyCode == 0 || keyCode == kKeyBackspace || (keyCode >= '0' && keyCode <= '9')) {
        return keyCode;
    }
    if (keyCode == kKeyMinus && box != nullptr) {
        // A selection counts from its start. Typing '-' before "12" with the caret at 0 gives
        // "-12". A text that already holds a minus refuses another anywhere, and so does a null
        // box.
        const int caret = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
        if (!box->text().contains('-') && caret == 0) {
            return keyCode;
        }
    }
    return 0;
}

void InstallNumericKeyFilter(QLineEdit* box) {
    // The box owns the guard, so no separate cleanup is needed.
    box->installEventFilter(new NumericKeyGuard(box));
}

}  // namespace shell
