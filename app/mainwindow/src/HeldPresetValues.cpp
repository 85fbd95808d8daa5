#include "mainwindow/HeldPresetValues.hpp"

#include <QStringList>

namespace mainwindow {

void HeldPresetValues::holdFor(const QString& presetName,
                               std::vector<std::pair<const QObject*, QString>> problems) {
    presetName_ = presetName;
    problems_ = std::move(problems);
}

void HeldPresetValues::drop(const QObject* control) {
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
    lines << QStringLiteral("Set that option in the panel or choose another preset.");
    return lines.join(QLatin1String("\r\n"));
}

}  // namespace mainwindow
