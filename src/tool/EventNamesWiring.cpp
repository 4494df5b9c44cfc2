/*
 * Gives the events model a name source that reads the four input and three output text fields each
 * time it is called. It connects each of those fields to RefreshTexts, so the descriptions repaint
 * after a rename. The lambda keeps raw pointers, so the fields must be alive whenever the model
 * asks for names.
 */
#include "tool/EventNamesWiring.h"

#include "events/EventsMT.h"
#include "settings/InOutGroups.h"
#include "settings/SettingField.h"

namespace corvex {

void WireEventNames(EventsMT& events, InOutGroups& io) {
    const std::array<SettingField*, 4> inputs{io.In1TxtEdit, io.In2TxtEdit, io.In3TxtEdit, io.In4TxtEdit};
    const std::array<SettingField*, 3> outputs{io.Out1TxtEdit, io.Out2TxtEdit, io.Out3TxtEdit};
    events.SetNameSource([inputs, outputs] {
        EventNames n;
        for (std::size_t i = 0; i < inputs.size(); ++i) n.inputs[i] = inputs[i]->TextValue();
        for (std::size_t i = 0; i < outputs.size(); ++i) n.outputs[i] = outputs[i]->TextValue();
        return n;
    });
    for (SettingField* f : inputs) QObject::connect(f, &SettingField::valueChanged, &events, &EventsMT::RefreshTexts);
    for (SettingField* f : outputs) QObject::connect(f, &SettingField::valueChanged, &events, &EventsMT::RefreshTexts);
}

}  // namespace corvex
