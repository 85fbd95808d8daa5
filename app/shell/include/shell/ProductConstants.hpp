// The product's constants: its name, settings key, version and web addresses. They are
// fixed when the program is built and loaded once at start-up.
#pragma once

#include <QString>

namespace shell {

struct ProductConstants {
    QString AppName;
    QString SettingsKey;
    QString UpdateUrlTemplate;
    QString SendReportUrl;
    QString SiteAddress;  // the maker's web address, shown in the about box
    QString Version;      // "major.minor"
    int VersionMajor = 0;
    int VersionMinor = 0;
};

// Fills the constants from the build's configuration; safe to call more than once.
void LoadAppConstants();
const ProductConstants& AppConstants();
// Tests point the web addresses at a local server.
ProductConstants& MutableAppConstants();

}  // namespace shell
