/*
 * Turns the firmware and hardware versions into one Gating value. Compute derives each flag, range
 * and text identifier from version tests. ControlVisibility maps those flags onto named window
 * controls in a fixed order. Several flags build on others: generation 4 hides the
 * read-first-five, input-name and restore buttons, and inputs 3 and 4 double the incoming-call
 * actions.
 */
#include "protocol/Gating.h"

namespace corvex {

Gating Gating::Compute(const Versions& v) {
    Gating g;
    const qint64 f3 = v.F3();
    // legacy(from) holds from that value up to but not including 2000, so legacy(1170) is true for
    // 1170 and 1999 but false for 2040.
    const auto legacy = [f3](qint64 from) { return f3 >= from && f3 < 2000; };  // 1.x branch below 2
    g.extraParams = v.FwAtLeast(2.04) || legacy(1170);
    g.inputNames = v.FwAtLeast(2.02) || legacy(1170);
    g.powerSupply = v.FwAtLeast(2.04);
    g.acknowledgeCaptionId = (v.FwAtLeast(2.07) || legacy(1200)) ? 44 : 43;
    g.generation4 = v.Generation4();
    g.acknowledgeSmsButtons = v.FwAtLeast(2.05) || legacy(1180);
    // Generation 4 keeps the acknowledge buttons but drops the selector, so the selector needs
    // both conditions.
    g.acknowledgeSms = g.acknowledgeSmsButtons && !g.generation4;
    g.dialingMode = v.FwAtLeast(2.04) || legacy(1170);
    g.restoreSms = v.FwAtLeast(2.08) || legacy(1210);
    // Generation 4 raises the input-filter maximum from 60 to 6000 and switches the hint text with
    // it.
    g.inputFilterMax = g.generation4 ? 6000 : 60;
    g.inputFilterHintId = g.generation4 ? 627 : 626;
    g.stepupVoltage = v.StepupVoltage();
    g.onboardVoltage = v.OnboardVoltage();
    g.readFirstFive = !g.generation4;
    g.inputNameButtons = g.inputNames && !g.generation4;
    g.restoreButtons = g.restoreSms && !g.generation4;
    g.mobileNetwork = v.FwAtLeast(4.1);
    g.voiceFile = v.FwAtLeast(4.11);
    g.deviceClock = v.FwAtLeast(4.14);
    // Besides firmware 5.03 and later, the report type exists for f3 strictly between 4150 and
    // 5000.
    g.reportType = v.FwAtLeast(5.03) || (f3 > 4150 && f3 < 5000);
    g.automaticReportLabelId = g.reportType ? 32 : 631;
    g.autoReportGroupTitleId = g.reportType ? 631 : 0;
    g.inputDependency = v.InputDependencySupport();
    g.inputs34 = v.HasInputs34();
    g.incomingCallActions = g.inputs34 ? 16 : 8;
    const qint64 h3 = v.H3();
    // Both values must lie in their 4.x ranges: f3 from 4210 and h3 from 4300, each below 5000. f3
    // 4210 with h3 4200 gives false.
    g.networkType = f3 >= 4210 && f3 < 5000 && h3 >= 4300 && h3 < 5000;
    g.outputTriggerItems = v.OutputTriggerInputItems() ? 11 : 9;
    return g;
}

QList<QPair<QString, bool>> Gating::ControlVisibility() const {
    QList<QPair<QString, bool>> c;
    // Each name in one call gets that call's flag, appended in call order, which is the order the
    // window applies them in.
    const auto set = [&c](std::initializer_list<const char*> names, bool visible) {
        for (const char* n : names) c.append({QString::fromLatin1(n), visible});
    };
    set({"ExtraParamsGB"}, extraParams);
    set({"InTxtLbl", "In1TxtEdit", "In2TxtEdit"}, inputNames);
    set({"ReadIn1TxtBtn", "UploadIn1TxtBtn", "ReadIn2TxtBtn", "UploadIn2TxtBtn"}, inputNameButtons);
    set({"SendSMSOnLossExtPowerLbl", "PowerSupplyFilterSE", "ReadPowerFaultSMSBtn", "UploadPowerFaultSMSBtn"},
        powerSupply);
    set({"AcknowledgeSMSLbl", "AcknowledgeSMSCBox"}, acknowledgeSms);
    set({"ReadAcknowledgeSMSBtn", "UploadAcknowledgeSMSBtn"}, acknowledgeSmsButtons);
    set({"DialingModeLbl", "DialingModeCBox", "ReadDialingModeBtn", "UploadDialingModeBtn"}, dialingMode);
    set({"InformAtRestoreInL", "In1RestoreCB", "In2RestoreCB"}, restoreSms);
    set({"ReadIn1RestoreBtn", "UploadIn1RestoreBtn", "ReadIn2RestoreBtn", "UploadIn2RestoreBtn"}, restoreButtons);
    set({"SmsReplyToUnknown", "SoundSettingsGB", "OutTxtLbl", "Out1TxtEdit", "Out2TxtEdit", "InformAtRestoreOutL",
         "Out1RestoreCB", "Out2RestoreCB", "OFI_GroupBox"},
        generation4);
    set({"StepupVoltageL", "StepupVoltageSE"}, stepupVoltage);
    set({"OnboardVoltageL", "OnboardVoltageSE"}, onboardVoltage);
    set({"ReadFirstFiveBtn", "ReadStatusBtn"}, readFirstFive);
    set({"GprsGB"}, mobileNetwork);
    set({"SoundFilesGB"}, voiceFile);
    set({"DeviceTimeL", "DeviceDateE", "SetDeviceRtcBtn", "EditDeviceRtcBtn", "DeviceDateNowBtn", "SetDevicePcTimeBtn",
         "DeviceClockDriftL"},
        deviceClock);
    set({"ReportTypeGB"}, reportType);
    set({"InFromInGB", "PatternBtn", "DevSetupPatternBtn"}, inputDependency);
    set({"Inputs34P", "In3StatL", "In4StatL", "StatusIn3P", "StatusIn4P", "Out3StatL", "StatusOut3P",
         "SetActionOut3Btn", "Out3P"},
        inputs34);
    set({"GprsTypeNetL", "GprsTypeNetworkCBox", "NetworkLTELbl"}, networkType);
    // Generation 4 shows its own controls here and also hides ReadFirstFiveBtn and ReadStatusBtn
    // through readFirstFive.
    return c;
}

}  // namespace corvex
