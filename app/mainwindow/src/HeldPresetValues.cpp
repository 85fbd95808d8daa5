/*
 * Keeps the problems found when a preset could not be applied, keyed by the control concerned.
 * drop removes them as each control is dealt with, and message builds the text for those still
 * left.
 */
#include "mainwindow/HeldPresetValues.hpp"

#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace mainwindow {

void HeldPresetValues::holdFor(const QString& presetName,
                               std::vector<std::pair<const QWidget*, QString>> problems) {
    presetName_ = presetName;
    problems_ = std::move(problems);
}

void HeldPresetValues::drop(const QObject* control) {
    // The comparison is by pointer, so only entries for that exact control are removed.
    std::erase_if(problems_, [control](const auto& problem) { return problem.first == control; });
}

QString HeldPresetValues::message() const {
    if (problems_.empty()) {
        return {};
    }
    QStringList lines{
        QStringLiteral("The preset \"%1\" cannot be used as it is:").arg(presetName_)};
    for (const auto& problem : problems_) {
        lines << problem.second;
    }
    // A disabled control cannot be changed by the user. If any listed control is disabled, the
    // text advises another preset instead of setting the option.
    const bool fixed = std::any_of(problems_.begin(), problems_.end(), [](const auto& problem) {
        return problem.first->testAttribute(Qt::WA_Disabled);
    });
    lines << (fixed ? QStringLiteral("Choose another preset.")
                    : QStringLiteral("Set that option in the panel or choose another preset."));
    // Lines are joined with CRLF, and an empty problem list yields an empty string.
    return lines.join(QLatin1String("\r\n"));
}

}  // namespace mainwindow
