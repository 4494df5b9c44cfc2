#pragma once

#include <QtGlobal>

namespace corvex {

// Version numbers compared as the device firmware does: both sides rounded half away from
// zero to n decimals, compared as whole units of 10^-n so that 4.099 counts as 4.10.
qint64 RoundedUnits(double value, int decimals);

struct Versions {
    double firmware = 0;
    double hardware = 0;

    bool FwAtLeast(double x) const { return RoundedUnits(firmware, 2) >= RoundedUnits(x, 2); }
    bool HwAtLeast(double x) const { return RoundedUnits(hardware, 2) >= RoundedUnits(x, 2); }
    // Firmware rounded to three decimals, in thousandths (F3).
    qint64 F3() const { return RoundedUnits(firmware, 3); }
    qint64 H3() const { return RoundedUnits(hardware, 3); }
    // Firmware generation 4: other message layouts, the settings dump, the number list.
    bool Generation4() const { return FwAtLeast(4.0); }
    // The voltages the unit reports beside supply and battery: step-up on generation 4 below
    // hardware 4.3, onboard on every generation 4.
    bool StepupVoltage() const { return Generation4() && hardware < 4.3; }
    bool OnboardVoltage() const { return Generation4(); }
    // Hardware with inputs 3 and 4 and output 3.
    bool HasInputs34() const { return HwAtLeast(4.3) && !HwAtLeast(5.0); }
    bool InputDependencySupport() const { return HwAtLeast(5.0) ? FwAtLeast(5.05) : FwAtLeast(4.18); }
    // "Input 1 Trigger" and "Input 2 Trigger" in the output trigger lists.
    bool OutputTriggerInputItems() const { return FwAtLeast(5.05) || (FwAtLeast(4.18) && F3() < 5000); }
};

}  // namespace corvex
