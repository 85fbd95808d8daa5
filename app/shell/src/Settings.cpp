/*
 * Stores the program's settings as UTF-8 strings in the Windows registry, under the product's
 * settings key in the current user's hive. Writing creates the key as needed and reports success
 * whatever happens. Reading returns an empty string when the key or value is missing.
 */
#include "shell/Settings.hpp"

#include "shell/ProductConstants.hpp"

#include <vector>

namespace shell {

bool RegWriteString(HKEY root, const QString& subKey, const QString& valueName,
                    const QString& text) {
    HKEY key = nullptr;
    if (RegCreateKeyA(root, subKey.toUtf8().constData(), &key) != ERROR_SUCCESS) {
        return true;  // a failed write goes unreported, like the registry's own results
    }
    const QByteArray data = text.toUtf8();
    // The length is one more than the text so that the terminating NUL is stored too. The result
    // of this call is not checked either.
    RegSetValueExA(key, valueName.toUtf8().constData(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(data.constData()),
                   static_cast<DWORD>(data.size() + 1));
    RegCloseKey(key);
    return true;
}

QString RegReadString(HKEY root, const QString& subKey, const QString& valueName,
                      const QString& /*defaultText*/) {
    HKEY key = nullptr;
    if (RegOpenKeyA(root, subKey.toUtf8().constData(), &key) != ERROR_SUCCESS) {
        // A missing key reads as an empty string.
        return {};
    }
    const QByteArray name = valueName.toUtf8();
    DWORD size = 0;
    DWORD type = 0;
    QString result;
    // The first query asks only for the size, and the second fills a buffer of that size.
    if (RegQueryValueExA(key, name.constData(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        size > 0) {
        std::vector<BYTE> buffer(size);
        if (RegQueryValueExA(key, name.constData(), nullptr, &type, buffer.data(), &size) ==
            ERROR_SUCCESS) {
            const char* text = reinterpret_cast<const char*>(buffer.data());
            // qstrnlen stops at the first NUL within size, so the value is read correctly with or
            // without a stored terminator.
            result = QString::fromUtf8(text, static_cast<qsizetype>(qstrnlen(text, size)));
        }
    }
    RegCloseKey(key);
    return result;
}

QString ReadSetting(const QString& valueName) {
    // Every setting lives under the product's SettingsKey in HKEY_CURRENT_USER.
    return RegReadString(HKEY_CURRENT_USER, AppConstants().SettingsKey, valueName);
}

bool WriteSetting(const QString& valueName, const QString& text) {
    return RegWriteString(HKEY_CURRENT_USER, AppConstants().SettingsKey, valueName, text);
}

}  // namespace shell
