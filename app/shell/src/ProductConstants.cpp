/*
 * Keeps one program-wide ProductConstants, filled from build configuration macros by
 * LoadAppConstants, which must run before readers need the values. AppConstants reads it and
 * MutableAppConstants allows changes.
 */
#include "shell/ProductConstants.hpp"

#include "product_config.hpp"

namespace shell {

namespace {
ProductConstants& Storage() {
    static ProductConstants constants;
    return constants;
}
}  // namespace

void LoadAppConstants() {
    ProductConstants& c = Storage();
    c.AppName = QStringLiteral(PLUMROSE_APP_NAME);
    c.SettingsKey = QStringLiteral(PLUMROSE_SETTINGS_KEY);
    c.UpdateUrlTemplate = QStringLiteral(PLUMROSE_UPDATE_URL_TEMPLATE);
    c.SendReportUrl = QStringLiteral(PLUMROSE_REPORT_URL);
    c.SiteAddress = QStringLiteral(PLUMROSE_SITE_ADDRESS);
    c.VersionMajor = PLUMROSE_VERSION_MAJOR;
    c.VersionMinor = PLUMROSE_VERSION_MINOR;
    // Major 3 and minor 12 give "3.12".
    c.Version = QStringLiteral("%1.%2").arg(c.VersionMajor).arg(c.VersionMinor);
}

const ProductConstants& AppConstants() {
    return Storage();
}

ProductConstants& MutableAppConstants() {
    return Storage();
}

}  // namespace shell
