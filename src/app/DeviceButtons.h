#pragma once

#include <QStringList>

namespace corvex {

// The object names the enabling rules work on. Controls with these names are enabled or
// disabled wherever they sit in the window, including those added by later pages.
class DeviceButtons {
public:
    // Enabled only while allowed and neither the firmware nor the script page is active.
    static const QStringList& PageDependent();
    // Enabled exactly while allowed.
    static const QStringList& PageIndependent();
    // The configuration panel's buttons, enabled while a link is up.
    static const QStringList& Maintenance();
};

}  // namespace corvex
