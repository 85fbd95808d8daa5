#include "shell/FormStyle.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace shell {

bool ApplySkinStyle(const QString& skinFolder) {
    QFile sheet(skinFolder + QLatin1String(kSkinStyleSheet));
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    const QString styleSheet = QString::fromUtf8(sheet.readAll());
    if (sheet.error() != QFileDevice::NoError) {
        return false;
    }
    QDir::setSearchPaths(QStringLiteral("skin"), {skinFolder});
    // Setting a sheet restyles every widget of the program: skip it when nothing changes.
    if (qApp->styleSheet() != styleSheet) {
        qApp->setStyleSheet(styleSheet);
    }
    return true;
}

void DropSkinStyle() {
    qApp->setStyleSheet(QString());
}

}  // namespace shell
