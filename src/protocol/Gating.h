#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "protocol/Versions.h"

namespace corvex {

// What the firmware and hardware versions switch on or off, computed in one place from the
// identity. The window applies it to its controls; the core uses it for ranges and layouts.
struct Gating {
    bool extraParams = false;         // ExtraParamsGB
    bool inputNames = false;          // input names of inputs 1 and 2
    bool powerSupply = false;         // power-supply notification
    int acknowledgeCaptionId = 43;    // 44 "Disable unauthorized SMS response" or 43
    bool acknowledgeSms = false;      // the selector (generation 4 uses a check box instead)
    bool acknowledgeSmsButtons = false;
    bool dialingMode = false;
    bool restoreSms = false;          // SMS on input restore
    bool generation4 = false;         // firmware 4.00 and later
    int inputFilterMax = 60;          // In1FilterSE, In2FilterSE
    int inputFilterHintId = 626;
    bool stepupVoltage = false;
    bool onboardVoltage = false;
    bool readFirstFive = true;        // ReadFirstFiveBtn, ReadStatusBtn
    bool inputNameButtons = false;    // per-field read/upload of the input names
    bool restoreButtons = false;      // per-field read/upload of the restore flags
    bool mobileNetwork = false;       // GprsGB and the events tab
    bool voiceFile = false;
    bool deviceClock = false;
    bool reportType = false;          // report type selector
    int automaticReportLabelId = 631; // 32 "Period" when the report type exists
    int autoReportGroupTitleId = 0;   // 631 when the report type exists, else no title
    bool inputDependency = false;
    bool inputs34 = false;            // inputs 3, 4 and output 3
    int incomingCallActions = 8;      // 16 with inputs 3 and 4
    bool networkType = false;         // network type selector, sent with 602
    int outputTriggerItems = 9;       // 11 with the two "Trigger" items

    static Gating Compute(const Versions& v);

    // Object name and visibility of every version-dependent control, in application order.
    QList<QPair<QString, bool>> ControlVisibility() const;

    bool operator==(const Gating&) const = default;
};

}  // namespace corvex
