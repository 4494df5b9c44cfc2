/*
 * Loads the check limits from the [Checks] group of an INI file. Each key replaces its default
 * only when its trimmed text is a number inside the key's range and, for an integer field, a whole
 * number. A supply or battery range read upside down falls back to both defaults.
 */
#include "checks/CheckThresholds.h"

#include <QFileInfo>
#include <QSettings>

namespace corvex {

namespace {

// A value that is present and a number within [low, high]; otherwise the default stays.
template <typename T>
void ReadValue(QSettings& s, const char* key, T low, T high, T& value) {
    const QVariant v = s.value(QLatin1String(key));
    if (!v.isValid()) return;
    bool ok = false;
    // " 72 " reads as 72; "72h" or an empty value leaves the default.
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok || d < double(low) || d > double(high)) return;
    if constexpr (std::is_integral_v<T>) {
        // For integer fields "48.0" reads as 48, while "48.5" keeps the default.
        if (d != double(qint64(d))) return;
    }
    value = T(d);
}

}  // namespace

CheckThresholds CheckThresholds::Read(QSettings& settings) {
    CheckThresholds t;
    settings.beginGroup(QLatin1String(kGroup));
    ReadValue(settings, "TestIntervalHours", 1, 720, t.testIntervalHours);
    ReadValue(settings, "MinSignal", 0, 100, t.minSignal);
    ReadValue(settings, "SupplyMin", 0.0, 100.0, t.supplyMin);
    ReadValue(settings, "SupplyMax", 0.0, 100.0, t.supplyMax);
    ReadValue(settings, "BatteryMin", 0.0, 100.0, t.batteryMin);
    ReadValue(settings, "BatteryMax", 0.0, 100.0, t.batteryMax);
    ReadValue(settings, "MaxClockDrift", 0, 86400 * 366, t.maxClockDrift);
    ReadValue(settings, "TestCallWindowHours", 1, 24 * 366, t.testCallWindowHours);
    settings.endGroup();
    // A range given upside down would fail every unit: both ends keep their defaults then.
    const CheckThresholds d;
    // SupplyMin=50 with SupplyMax=20 gives 8.0 and 90.0; a range inverted by one stored value
    // against the other's default, such as SupplyMin=95, is reset as well.
    if (t.supplyMin > t.supplyMax) t.supplyMin = d.supplyMin, t.supplyMax = d.supplyMax;
    if (t.batteryMin > t.batteryMax) t.batteryMin = d.batteryMin, t.batteryMax = d.batteryMax;
    return t;
}

CheckThresholds CheckThresholds::ReadIni(const QString& iniPath) {
    // A missing file or an empty path gives the defaults without opening settings.
    if (iniPath.isEmpty() || !QFileInfo::exists(iniPath)) return {};
    QSettings settings(iniPath, QSettings::IniFormat);
    return Read(settings);
}

}  // namespace corvex
