/*
 * Builds the models of the In/Out tab's controls and declares the wire layout of each settings
 * group: which values a write request carries and at which reply positions they arrive, per
 * firmware generation. The constructor creates every field as a child of this object, gathers them
 * into the per-input and per-output tables, and wires each output's mode to the rule that enables
 * and sets its time. ApplyGating adjusts ranges and trigger items once the unit's versions are
 * known. Declarations reads the tables, so it relies on the constructor having filled them.
 */
#include "settings/InOutGroups.h"

// The declarations name only the members they use; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "protocol/Gating.h"

namespace corvex {
namespace {

using As = WireValue::As;
using Piece = PieceRule::As;

// Mode selectors exchange codes, not positions: the two-mode lists send 1 or 2, the three-mode
// list 1, 2 or 3.
const QList<SettingField::Item> kTwoModes{{512, 1}, {513, 2}};
const QList<SettingField::Item> kThreeModes{{512, 1}, {513, 2}, {514, 3}};
// A position, not a code: index 1 carries code 2 in both mode lists, and the mode rule treats that
// item as pulse.
constexpr int kPulseIndex = 1;

// Consecutive text ids starting at 210, one per trigger item; TriggerTexts(3) gives {210, 211,
// 212}.
QList<int> TriggerTexts(int count) {
    QList<int> ids;
    for (int i = 0; i < count; ++i) ids.append(210 + i);
    return ids;
}

// Pairs each text id with its position as the exchanged code, the same layout IndexChoice builds;
// {210, 211} becomes {{210, 0}, {211, 1}}.
QList<SettingField::Item> IndexItems(const QList<int>& textIds) {
    QList<SettingField::Item> items;
    for (int i = 0; i < textIds.size(); ++i) items.append({textIds[i], i});
    return items;
}

// Names and restore flags of inputs 1 and 2 had messages of their own before generation 4.
bool OldNames(const Versions& v) {
    // Both checks are false on generation 4 whatever the gating says, so the separate name and
    // restore groups are never available there; the generation-4 input frames carry the name and
    // flag instead.
    return !v.Generation4() && Gating::Compute(v).inputNames;
}
bool OldRestore(const Versions& v) {
    return !v.Generation4() && Gating::Compute(v).restoreSms;
}

// Input filters start at 1..60; ApplyGating later replaces the upper bound for inputs 1 and 2
// only.
SettingField* Filter(const char* name, int initial, QObject* parent) {
    return SettingField::Number(QLatin1String(name), 1, 60, initial, parent);
}
// Names allow 20 characters and refuse the characters that would split or end a frame.
SettingField* Name(const char* name, QObject* parent) {
    return SettingField::Text(QLatin1String(name), 20, SettingField::kFrameBreaking, parent);
}
SettingField* Check(const char* name, QObject* parent) {
    return SettingField::Check(QLatin1String(name), false, parent);
}
// Output times range over 1..255 and start at 1, but the mode rule run in the constructor replaces
// that start value at once.
SettingField* Time(const char* name, QObject* parent) {
    return SettingField::Number(QLatin1String(name), 1, 255, 1, parent);
}

}  // namespace

// Input 1's filter starts at 1 and the other inputs' at 3. Outputs 1 and 3 start at mode code 1,
// output 2 at code 3. Every field has this object as its parent, so Qt deletes them with it.
InOutGroups::InOutGroups(QObject* parent)
    : QObject(parent),
      In1FilterSE(Filter("In1FilterSE", 1, this)),
      In2FilterSE(Filter("In2FilterSE", 3, this)),
      In3FilterSE(Filter("In3FilterSE", 3, this)),
      In4FilterSE(Filter("In4FilterSE", 3, this)),
      In1TxtEdit(Name("In1TxtEdit", this)),
      In2TxtEdit(Name("In2TxtEdit", this)),
      In3TxtEdit(Name("In3TxtEdit", this)),
      In4TxtEdit(Name("In4TxtEdit", this)),
      In1RestoreCB(Check("In1RestoreCB", this)),
      In2RestoreCB(Check("In2RestoreCB", this)),
      In3RestoreCB(Check("In3RestoreCB", this)),
      In4RestoreCB(Check("In4RestoreCB", this)),
      In1FromIn2CBox(SettingField::IndexChoice(QStringLiteral("In1FromIn2CBox"), {635, 636, 637}, this)),
      In2FromIn1CBox(SettingField::IndexChoice(QStringLiteral("In2FromIn1CBox"), {635, 642, 643}, this)),
      Out1NumModeCBox(SettingField::CodeChoice(QStringLiteral("Out1NumModeCBox"), kTwoModes, 1, this)),
      Out2NumModeCBox(SettingField::CodeChoice(QStringLiteral("Out2NumModeCBox"), kThreeModes, 3, this)),
      Out3NumModeCBox(SettingField::CodeChoice(QStringLiteral("Out3NumModeCBox"), kTwoModes, 1, this)),
      Out1TimeSE(Time("Out1TimeSE", this)),
      Out2TimeSE(Time("Out2TimeSE", this)),
      Out3TimeSE(Time("Out3TimeSE", this)),
      Out1TxtEdit(Name("Out1TxtEdit", this)),
      Out2TxtEdit(Name("Out2TxtEdit", this)),
      Out3TxtEdit(Name("Out3TxtEdit", this)),
      Out1RestoreCB(Check("Out1RestoreCB", this)),
      Out2RestoreCB(Check("Out2RestoreCB", this)),
      Out3RestoreCB(Check("Out3RestoreCB", this)),
      Out1FromInCBox(SettingField::IndexChoice(QStringLiteral("Out1FromInCBox"), TriggerTexts(9), this)),
      Out2FromInCBox(SettingField::IndexChoice(QStringLiteral("Out2FromInCBox"), TriggerTexts(9), this)),
      BypassAfterSE(SettingField::Number(QStringLiteral("BypassAfterSE"), 1, 255, 1, this)),
      SoundAlarmCBox(SettingField::IndexChoice(QStringLiteral("SoundAlarmCBox"), {72, 73, 74}, this)),
      AlarmSignalTimeoutSE(SettingField::Number(QStringLiteral("AlarmSignalTimeoutSE"), 0, 255, 0, this)),
      BypassInputCBox(SettingField::IndexChoice(QStringLiteral("BypassInputCBox"), {72, 73, 74}, this)) {
    // The null entries mark the selectors that inputs 3 and 4 and output 3 lack; Declarations does
    // not read them and puts As::Zero in those slots instead.
    inputs_ = {{{In1FilterSE, In1TxtEdit, In1RestoreCB, In1FromIn2CBox},
                {In2FilterSE, In2TxtEdit, In2RestoreCB, In2FromIn1CBox},
                {In3FilterSE, In3TxtEdit, In3RestoreCB, nullptr},
                {In4FilterSE, In4TxtEdit, In4RestoreCB, nullptr}}};
    outputs_ = {{{Out1NumModeCBox, Out1TimeSE, Out1TxtEdit, Out1RestoreCB, Out1FromInCBox},
                 {Out2NumModeCBox, Out2TimeSE, Out2TxtEdit, Out2RestoreCB, Out2FromInCBox},
                 {Out3NumModeCBox, Out3TimeSE, Out3TxtEdit, Out3RestoreCB, nullptr}}};
    // The lambda captures the index by value, so each connection updates its own output. The rule
    // runs on every change, whether it comes from the user or from a reply.
    for (int i = 0; i < 3; ++i) {
        connect(outputs_[i].mode, &SettingField::valueChanged, this,
                [this, i] { OutNumSModeCBoxPropertiesChange(i); });
        // The modes set when the window is built ran the rule too.
        OutNumSModeCBoxPropertiesChange(i);
    }
}

// Example: output 2 starts at code 3, so SelectedIndex is 2 and the time is disabled at 0.
// Choosing code 2 gives index 1, which enables the time at 5. A value that no item carries gives
// -1, which is treated as not pulse.
void InOutGroups::OutNumSModeCBoxPropertiesChange(int output) {
    const Output& o = outputs_[output];
    const bool pulse = o.mode->SelectedIndex() == kPulseIndex;
    o.time->SetEnabled(pulse);
    o.time->SetValue(pulse ? 5 : 0);
}

void InOutGroups::ApplyGating(const Gating& gating) {
    // Only inputs 1 and 2 get the gated maximum; inputs 3 and 4 keep 1..60.
    In1FilterSE->SetRange(1, gating.inputFilterMax);
    In2FilterSE->SetRange(1, gating.inputFilterMax);
    // Both trigger selectors get the same list of gating.outputTriggerItems entries. SetItems
    // keeps the chosen code even if no new item carries it, and emits nothing when the list is
    // unchanged.
    for (SettingField* f : {Out1FromInCBox, Out2FromInCBox})
        f->SetItems(IndexItems(TriggerTexts(gating.outputTriggerItems)));
}

bool InOutGroups::DependencyConflict(const Versions& v) const {
    // Only a unit with input dependency support can conflict. WireValue turns a never-chosen
    // selector into its first item's code, which is 0 here, so an unset selector never counts as
    // dependent.
    return v.InputDependencySupport() && In1FromIn2CBox->WireValue() != 0 && In2FromIn1CBox->WireValue() != 0;
}

// Groups come out in tab order: inputs 1-4, EN 81-28, outputs 1-3, output triggers, then the
// separate name and restore groups of inputs 1 and 2.
QList<SettingsGroup> InOutGroups::Declarations() {
    QList<SettingsGroup> d;
    const GroupId inputIds[] = {GroupId::Input1, GroupId::Input2, GroupId::Input3, GroupId::Input4};
    // One report code per input, matched to inputIds by position.
    const quint16 inputReports[] = {231, 234, 243, 247};
    for (int i = 0; i < 4; ++i) {
        const Input& in = inputs_[i];
        const bool first2 = i < 2;
        // Input groups declare no button names. Inputs 1 and 2 carry no availability condition,
        // while inputs 3 and 4 need HasInputs34.
        SettingsGroup g{.id = inputIds[i], .report = inputReports[i]};
        if (!first2) g.available = &Versions::HasInputs34;
        // Inputs 3 and 4 still fill the dependency slot, with As::Zero, so the generation-4 line
        // has four values for every input.
        const WireValue dependency =
            first2 ? WireValue{As::Number, in.dependency} : WireValue{As::Zero, nullptr};
        // The generation-4 form is listed first and carries filter, name, restore flag and
        // dependency. The form without a condition carries the filter alone, followed by a
        // trailing comma.
        g.writeForms = {
            {.when = &Versions::Generation4,
             .values = {{As::Number, in.filter}, {As::Text, in.name}, {As::Flag, in.restore}, dependency}},
            {.values = {{As::Number, in.filter}}, .trailingComma = true}};
        // The filter is read at position 2, the name at 3 and the restore flag at 4.
        ReplyForm full{.pieces = {{2, in.filter}, {3, in.name, Piece::Text}, {4, in.restore, Piece::Flag}},
                       .readAllFirst = true};
        if (first2) {
            // A line without the dependency has the CRC trailer there: not a number, so 0.
            full.pieces.append({5, in.dependency, Piece::NumberOr, 0});
            // For inputs 1 and 2 the full form is tied to generation 4, and a second form that
            // reads only the filter at position 2 follows it.
            full.when = &Versions::Generation4;
            g.replyForms = {full, {.pieces = {{2, in.filter}}}};
        } else {
            g.replyForms = {full};  // inputs 3 and 4 always carry name and restore flag
        }
        d.append(g);
    }

    // The four EN 81-28 values are written and read in the same order, at reply positions 2 to 5,
    // only on units with input dependency support.
    d.append({.id = GroupId::EN8128,
              .report = 220,
              .readButton = QStringLiteral("ReadEN8128Btn"),
              .uploadButton = QStringLiteral("UploadEN8128Btn"),
              .available = &Versions::InputDependencySupport,
              .writeForms = {{.values = {{As::Number, BypassAfterSE},
                                         {As::Number, SoundAlarmCBox},
                                         {As::Number, AlarmSignalTimeoutSE},
                                         {As::Number, BypassInputCBox}}}},
              .replyForms = {{.pieces = {{2, BypassAfterSE},
                                         {3, SoundAlarmCBox},
                                         {4, AlarmSignalTimeoutSE},
                                         {5, BypassInputCBox}}}}});

    const GroupId outputIds[] = {GroupId::Output1, GroupId::Output2, GroupId::Output3};
    const quint16 outputReports[] = {237, 240, 257};
    for (int i = 0; i < 3; ++i) {
        const Output& o = outputs_[i];
        const bool first2 = i < 2;
        // For output 2 this gives the buttons "ReadOut2Btn" and "UploadOut2Btn".
        const QString n = QString::number(i + 1);
        SettingsGroup g{.id = outputIds[i],
                        .report = outputReports[i],
                        .readButton = QStringLiteral("ReadOut") + n + QStringLiteral("Btn"),
                        .uploadButton = QStringLiteral("UploadOut") + n + QStringLiteral("Btn")};
        if (!first2) g.available = &Versions::HasInputs34;
        // Output 3 writes a zero where outputs 1 and 2 write their trigger selector.
        const WireValue trigger = first2 ? WireValue{As::Number, o.trigger} : WireValue{As::Zero, nullptr};
        // Unlike the inputs, here the generation-4 form ends with a trailing comma, and the older
        // form of mode and time alone has none.
        g.writeForms = {{.when = &Versions::Generation4,
                         .values = {{As::Number, o.mode},
                                    {As::Number, o.time},
                                    {As::Text, o.name},
                                    {As::Flag, o.restore},
                                    trigger},
                         .trailingComma = true},
                        {.values = {{As::Number, o.mode}, {As::Number, o.time}}}};
        // The mode comes first: its rule sets the time, which the received time then replaces.
        ReplyForm full{
            .pieces = {{2, o.mode}, {3, o.time}, {4, o.name, Piece::Text}, {5, o.restore, Piece::Flag}},
            .readAllFirst = true};
        if (first2) {
            // The trigger of outputs 1 and 2 comes at position 6; their older reply form reads
            // only mode and time, mode first as well.
            full.pieces.append({6, o.trigger});
            full.when = &Versions::Generation4;
            g.replyForms = {full, {.pieces = {{2, o.mode}, {3, o.time}}, .readAllFirst = true}};
        } else {
            g.replyForms = {full};  // output 3 always carries name and restore flag
        }
        d.append(g);
    }

    // Both trigger selectors are written together, on generation 4 only. Its reply sets the same
    // fields that position 6 of the output 1 and 2 reports sets.
    d.append({.id = GroupId::OutputTriggers,
              .report = 250,
              .readButton = QStringLiteral("ReadOutsFromInputsBtn"),
              .uploadButton = QStringLiteral("UploadOutsFromInputsBtn"),
              .available = &Versions::Generation4,
              .writeForms = {{.values = {{As::Number, Out1FromInCBox}, {As::Number, Out2FromInCBox}},
                              .trailingComma = true}},
              .replyForms = {{.pieces = {{2, Out1FromInCBox}, {3, Out2FromInCBox}}}}});

    // One row per separate group: its report code, the stem of its button names and its field.
    const struct {
        GroupId id;
        quint16 report;
        const char* button;
        SettingField* field;
    } names[] = {{GroupId::Input1Name, 261, "In1Txt", In1TxtEdit},
                 {GroupId::Input2Name, 264, "In2Txt", In2TxtEdit}},
      restores[] = {{GroupId::Input1Restore, 276, "In1Restore", In1RestoreCB},
                    {GroupId::Input2Restore, 279, "In2Restore", In2RestoreCB}};
    // Names go out as As::LatinName. The stem "In1Txt" yields "ReadIn1TxtBtn" and
    // "UploadIn1TxtBtn", and OldNames decides availability.
    for (const auto& n : names)
        d.append({.id = n.id,
                  .report = n.report,
                  .readButton = QStringLiteral("Read%1Btn").arg(QLatin1String(n.button)),
                  .uploadButton = QStringLiteral("Upload%1Btn").arg(QLatin1String(n.button)),
                  .available = OldNames,
                  .writeForms = {{.values = {{As::LatinName, n.field}}}},
                  .replyForms = {{.pieces = {{2, n.field, Piece::Text}}}}});
    // Each restore flag is written as a single flag and read at position 2; OldRestore decides
    // availability.
    for (const auto& r : restores)
        d.append({.id = r.id,
                  .report = r.report,
                  .readButton = QStringLiteral("Read%1Btn").arg(QLatin1String(r.button)),
                  .uploadButton = QStringLiteral("Upload%1Btn").arg(QLatin1String(r.button)),
                  .available = OldRestore,
                  .writeForms = {{.values = {{As::Flag, r.field}}}},
                  .replyForms = {{.pieces = {{2, r.field, Piece::Flag}}}}});
    return d;
}

}  // namespace corvex
