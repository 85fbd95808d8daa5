// Text values in the registry: the program's remembered folders live under the settings
// key of HKEY_CURRENT_USER.
#pragma once

#include <comlite/comlite.h>

#include <QString>

namespace shell {

// Stores Text as a string value (with its terminating NUL). True once the key was opened
// and the value handed to the registry; the registry's own result is not reported.
bool RegWriteString(HKEY root, const QString& subKey, const QString& valueName,
                    const QString& text);
// The characters before the first NUL of the stored value; the empty string when the key
// or value is missing. The default text is accepted for the callers' sake and not used.
QString RegReadString(HKEY root, const QString& subKey, const QString& valueName,
                      const QString& defaultText = QString());

// The two values under the product's settings key.
QString ReadSetting(const QString& valueName);
bool WriteSetting(const QString& valueName, const QString& text);

}  // namespace shell
