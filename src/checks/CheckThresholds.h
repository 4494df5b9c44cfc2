#pragma once

#include <QString>

class QSettings;

namespace corvex {

// The limits the checks hold a unit to. Kept in the [Checks] section of "QVTool.ini"; a key
// that is absent or not a sensible value keeps its default:
//   TestIntervalHours=72     the longest interval of the automatic test call (EN 81-28: 3 days)
//   MinSignal=30             the weakest GSM signal accepted, percent
//   SupplyMin=8.0            supply voltage range, volts (the status panel's red limits)
//   SupplyMax=90.0
//   BatteryMin=2.4           battery voltage range, volts (the status panel's red limits)
//   BatteryMax=4.4
//   MaxClockDrift=60         seconds the unit's clock may differ from the PC's
//   TestCallWindowHours=72   how far before the visit a logged test call still counts
struct CheckThresholds {
    int testIntervalHours = 72;
    int minSignal = 30;
    double supplyMin = 8.0;
    double supplyMax = 90.0;
    double batteryMin = 2.4;
    double batteryMax = 4.4;
    int maxClockDrift = 60;
    int testCallWindowHours = 72;

    static constexpr const char* kGroup = "Checks";
    static CheckThresholds Read(QSettings& settings);
    // From an INI file; the defaults when it does not exist.
    static CheckThresholds ReadIni(const QString& iniPath);
};

}  // namespace corvex
