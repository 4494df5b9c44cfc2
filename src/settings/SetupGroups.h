#pragma once

#include <QList>
#include <QObject>

#include <functional>

#include "settings/SettingField.h"
#include "settings/SettingsGroup.h"

namespace corvex {

class Prompts;
class Texts;
struct Gating;

// The settings of the "Device Setup" tab: one model per control, named as the control, and the
// declaration of every group with its rules (report type, power-supply check).
class SetupGroups : public QObject {
    Q_OBJECT
public:
    // dispatchIdle tells a change made by a frame from one made by the user.
    explicit SetupGroups(std::function<bool()> dispatchIdle, QObject* parent = nullptr);

    QList<SettingsGroup> Declarations();

    // Report-type rule, on every change of the report type.
    void ReportTypeGBPropertiesChange();
    // A notification delay of 1 to 4 seconds is refused with text 335 and the focus goes to
    // the editor.
    bool PowerSupplyCheck(Prompts& prompts, const Texts& texts);
    // After every identity: without a report type the period is always editable.
    void ApplyGating(const Gating& gating);

    SettingField* const DeviceNameEdit;
    SettingField* const DurationOfConversationSE;
    SettingField* const AttemptsForCallSE;
    SettingField* const AutomaticReportSE;
    SettingField* const ReportTypeGB;
    SettingField* const DialingModeCBox;
    SettingField* const PowerSupplyFilterSE;
    SettingField* const AcknowledgeSMSCBox;
    SettingField* const SmsReplyToUnknown;
    SettingField* const GprsEnableCB;
    SettingField* const GprsApnEdit;
    SettingField* const GprsUserNameEdit;
    SettingField* const GprsPasswordEdit;
    SettingField* const GprsTypeNetworkCBox;
    SettingField* const MicrophoneGainTrB;
    SettingField* const SpeakerVolumeTrB;
    SettingField* const SndFileAttachToCB;

signals:
    void focusRequested(const QString& controlName);

private:
    void HandleAutomaticReport(const FrameFields& f);

    std::function<bool()> dispatchIdle_;
};

}  // namespace corvex
