#pragma once

#include <QList>
#include <QObject>

#include <array>

#include "settings/SettingField.h"
#include "settings/SettingsGroup.h"

namespace corvex {

struct Gating;

// The settings of the "In/Out" tab: inputs 1-4, outputs 1-3, the EN 81-28 group and the
// outputs triggered by inputs, one model per control named as the control, the declaration of
// every group, and the mode rule.
class InOutGroups : public QObject {
    Q_OBJECT
public:
    // One input's controls. Inputs 3 and 4 have no dependency selector.
    struct Input {
        SettingField* filter = nullptr;
        SettingField* name = nullptr;
        SettingField* restore = nullptr;
        SettingField* dependency = nullptr;
    };
    // One output's controls. Output 3 has no trigger selector.
    struct Output {
        SettingField* mode = nullptr;
        SettingField* time = nullptr;
        SettingField* name = nullptr;
        SettingField* restore = nullptr;
        SettingField* trigger = nullptr;
    };

    explicit InOutGroups(QObject* parent = nullptr);

    QList<SettingsGroup> Declarations();

    const std::array<Input, 4>& Inputs() const { return inputs_; }
    const std::array<Output, 3>& Outputs() const { return outputs_; }

    // Mode rule: "Pulse" enables the output's time and sets it to 5, any other mode disables
    // it at 0. Runs for changes by the user and by replies alike.
    void OutNumSModeCBoxPropertiesChange(int output);
    // Filter range of inputs 1 and 2 and the trigger items for the device's versions.
    void ApplyGating(const Gating& gating);
    // Both inputs made dependent on each other make them malfunction (text 348).
    bool DependencyConflict(const Versions& v) const;

    SettingField* const In1FilterSE;
    SettingField* const In2FilterSE;
    SettingField* const In3FilterSE;
    SettingField* const In4FilterSE;
    SettingField* const In1TxtEdit;
    SettingField* const In2TxtEdit;
    SettingField* const In3TxtEdit;
    SettingField* const In4TxtEdit;
    SettingField* const In1RestoreCB;
    SettingField* const In2RestoreCB;
    SettingField* const In3RestoreCB;
    SettingField* const In4RestoreCB;
    SettingField* const In1FromIn2CBox;
    SettingField* const In2FromIn1CBox;
    SettingField* const Out1NumModeCBox;
    SettingField* const Out2NumModeCBox;
    SettingField* const Out3NumModeCBox;
    SettingField* const Out1TimeSE;
    SettingField* const Out2TimeSE;
    SettingField* const Out3TimeSE;
    SettingField* const Out1TxtEdit;
    SettingField* const Out2TxtEdit;
    SettingField* const Out3TxtEdit;
    SettingField* const Out1RestoreCB;
    SettingField* const Out2RestoreCB;
    SettingField* const Out3RestoreCB;
    SettingField* const Out1FromInCBox;
    SettingField* const Out2FromInCBox;
    SettingField* const BypassAfterSE;
    SettingField* const SoundAlarmCBox;
    SettingField* const AlarmSignalTimeoutSE;
    SettingField* const BypassInputCBox;

private:
    std::array<Input, 4> inputs_;
    std::array<Output, 3> outputs_;
};

}  // namespace corvex
