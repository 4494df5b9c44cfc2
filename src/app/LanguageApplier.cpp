/*
 * Holds one table of rows, each binding a control's object name to a text id and to what that text
 * sets on the control: a caption, a hint, a spin box's prefix, suffix and decimals, a date-time
 * display format, a caption or hint picked by a state property, or the texts of a radio group's
 * buttons. The table is built once, on first use, and is read on every Apply. Apply finds each
 * name under the given root and writes the current Texts onto it. Only after the table does it
 * hand over to GatingApplier and ChoiceLists, so their writes come last.
 */
#include "app/LanguageApplier.h"

#include <QAbstractButton>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include "app/ChoiceLists.h"
#include "app/DisplayPattern.h"
#include "app/GatingApplier.h"
#include "app/NamedControls.h"
#include "i18n/Texts.h"
#include "protocol/Gating.h"

namespace corvex {
namespace {

using Kind = LanguageApplier::Kind;
using Row = LanguageApplier::Row;

// The short builders below fill the Row fields they do not use with 0 and nullptr. Only state rows
// read property, and only state and item rows read setTextId.
Row C(const char* name, int id) {
    return {name, Kind::Caption, id, 0, nullptr};
}
Row H(const char* name, int id) {
    return {name, Kind::Hint, id, 0, nullptr};
}
Row N(const char* name, int id) {
    return {name, Kind::NumberPattern, id, 0, nullptr};
}
Row D(const char* name, int id) {
    return {name, Kind::DateTimePattern, id, 0, nullptr};
}
// State rows show clearId while the property reads as clear and setId while it reads as set, e.g.
// SC("CommOpenCloseBtn", "tag", 101, 102).
Row SC(const char* name, const char* property, int clearId, int setId) {
    return {name, Kind::StateCaption, clearId, setId, property};
}
Row SH(const char* name, const char* property, int clearId, int setId) {
    return {name, Kind::StateHint, clearId, setId, property};
}
// The buttons of a radio group, in order, texts firstId to lastId.
Row I(const char* name, int firstId, int lastId) {
    // The last id goes into setTextId, so I("ReportTypeGB", 628, 630) gives a row with textId 628
    // and setTextId 630.
    return {name, Kind::Items, firstId, lastId, nullptr};
}

// Reads prefix, suffix and decimals from one pattern text. An integer spin box takes only the
// prefix and suffix, a double spin box also takes the decimals, and any other control is left as
// it is.
void ApplyNumberPattern(QObject* o, const QString& pattern) {
    const DisplayPattern::Number n = DisplayPattern::ParseNumber(pattern);
    if (auto* s = qobject_cast<QSpinBox*>(o)) {
        s->setPrefix(n.prefix);
        s->setSuffix(n.suffix);
    } else if (auto* d = qobject_cast<QDoubleSpinBox*>(o)) {
        d->setPrefix(n.prefix);
        d->setSuffix(n.suffix);
        d->setDecimals(n.decimals);
    }
}

}  // namespace

// Built once by an immediately invoked lambda, through the thread-safe initialisation of a
// function-local static. Later calls return the same list, so the returned reference stays valid
// for the whole run. One name may appear in several rows, e.g. DeviceNameL has a caption row and a
// hint row, and each row sets its own aspect of the control.
const QList<Row>& LanguageApplier::Table() {
    static const QList<Row> kTable = [] {
        QList<Row> t{
            C("PortGB", 401),
            C("RefreshBtn", 100),
            SC("CommOpenCloseBtn", "tag", 101, 102),
            C("LangL", 402),
            C("SetupTab", 1),
            C("InTab", 2),
            C("EventsTab", 3),
            C("ScriptTabSheet", 4),
            C("FirmwareUpdaterTab", 5),
            C("DevInfoLbl", 11),
            C("SerialNumL", 12),
            C("DeviceNameL", 13),
            C("DeviceTimeL", 50),
            D("DeviceDateE", 9),
            C("ReadAllNumsBtnClick", 104),
            C("UploadAllNumsBtn", 105),
            C("ReadFirstFiveBtn", 120),
            C("ReadSetupBtn", 106),
            C("ReadInBtn", 106),
            C("UploadSetupBtn", 107),
            C("UploadInBtn", 107),
            C("ReadStatusBtn", 112),
            C("PhoneNumberGB", 155),
            H("EditDeviceRtcBtn", 590),
            N("DurationOfConversationSE", 201),
            H("DurationOfConversationSE", 612),
            N("AutomaticReportSE", 202),
            H("AutomaticReportSE", 613),
            I("ReportTypeGB", 628, 630),
            C("DurationCallLbl", 30),
            C("CallAttemptsLbl", 31),
            H("DeviceNameL", 602),
            H("DeviceNameEdit", 602),
            H("DurationCallLbl", 609),
            H("CallAttemptsLbl", 610),
            C("GprsGB", 915),
            C("GprsTypeNetL", 925),
            C("EN8128LoadedL", 916),
            C("EN8128LoadedInOutsL", 916),
            H("AutomaticReportLbl", 611),
            C("DialingModeLbl", 41),
            H("DialingModeLbl", 623),
            C("SendSMSOnLossExtPowerLbl", 42),
            C("SmsReplyToUnknown", 43),
            C("InformAtRestoreInL", 45),
            C("InformAtRestoreOutL", 45),
            C("NetworkLTELbl", 121),
            C("InputsGB", 150),
            C("OutputsGB", 151),
            C("SysStatusGB", 152),
            C("In1Lbl", 14),
            C("In1StatL", 14),
            C("In2Lbl", 15),
            C("In2StatL", 15),
            C("In3L", 51),
            C("In3StatL", 51),
            C("In4L", 52),
            C("In4StatL", 52),
            C("Out1Lbl", 18),
            C("Out1StatL", 18),
            C("Out2Lbl", 19),
            C("Out2StatL", 19),
            C("Out3Lbl", 20),
            C("Out3StatL", 20),
            C("PowerSupplyLbl", 16),
            C("BattVoltageLbl", 34),
            C("SignalLevelLbl", 17),
            C("StepupVoltageL", 48),
            C("OnboardVoltageL", 49),
            C("InputFilterLbl", 35),
            C("InputsAllL", 150),
            H("InputFilterLbl", 614),
            C("NumOutModeLbl", 37),
            C("NumOutTimeLbl", 38),
            N("In1FilterSE", 200),
            N("In2FilterSE", 200),
            N("In3FilterSE", 200),
            N("In4FilterSE", 200),
            N("Out1TimeSE", 200),
            N("Out2TimeSE", 200),
            N("Out3TimeSE", 200),
            N("PowerSupplyFilterSE", 200),
            H("Out1TimeSE", 620),
            H("Out2TimeSE", 621),
            SC("SetActionOut1Btn", "active", 119, 118),
            SC("SetActionOut2Btn", "active", 119, 118),
            SC("SetActionOut3Btn", "active", 119, 118),
            SH("StatusIn1P", "active", 617, 616),
            SH("StatusIn2P", "active", 617, 616),
            SH("StatusOut1P", "active", 619, 618),
            SH("StatusOut2P", "active", 619, 618),
            C("InTxtLbl", 40),
            C("OutTxtLbl", 47),
            H("In1TxtEdit", 622),
            H("In2TxtEdit", 622),
            H("Out1TxtEdit", 622),
            H("Out2TxtEdit", 622),
            C("PatternBtn", 911),
            C("DevSetupPatternBtn", 911),
            C("EN81_28GBox", 913),
            C("InFromInGB", 632),
            C("In1FromIn2L", 633),
            C("In2FromIn1L", 634),
            C("BypassHoldL", 644),
            C("BypassInputL", 649),
            H("BypassInputL", 914),
            H("BypassInputCBox", 914),
            C("SoundAlarmLbl", 650),
            C("AlarmSignalTimeoutL", 651),
            C("OFI_GroupBox", 205),
            C("OFI_Label_1", 206),
            C("OFI_Label_2", 207),
            H("PowerSupplyFilterSE", 624),
            C("LoadBtn", 113),
            C("LoadWithNameCB", 1002),
            C("SaveScriptBtn", 114),
            C("ScriptUploadBtn", 115),
            C("FWUpdBtn", 116),
            C("StopUpdBtn", 117),
            C("ConfGBox", 400),
            C("RestartBtn", 108),
            C("FactorySettingsBtn", 109),
            C("ReadFromFileBtn", 110),
            C("SaveToFileBtn", 111),
            // The communication monitor.
            C("DockModeCB", 700),
            C("StayOnTopCB", 701),
            C("CaptureToFileMI", 800),
            C("ClearMI", 801),
            C("PauseMI", 802),
            C("N1", 659),
            // The events page and the voice file.
            C("GetEvetsExecBtn", 653),
            C("SoundFilesGB", 60),
            C("SndFileAttLbl", 61),
            C("NumbersTab", 1410),
            C("CommissioningTab", 2040),
            C("SaveCurvesMI", 2054),
            C("CommissioningMI", 2040),
            C("GprsUserNameLbl", 1415),
            C("GprsPasswordLbl", 1416),
            C("MicrophoneGainLbl", 1417),
            C("SpeakerVolumeLbl", 1418),
            // The sections of the settings pages.
            C("SetupGeneralSec", 1500),
            C("SetupCallsSec", 1501),
            C("SetupNetworkSec", 1502),
            C("SetupVoiceSec", 60),
            C("InputsSec", 1503),
            C("OutputsSec", 1504),
            C("DependencySec", 1505),
            // What the lamps' colours mean; inputs 1 and 2 and outputs 1 and 2 add their state.
            H("In1StatL", 1419),
            H("In2StatL", 1419),
            H("In3StatL", 1419),
            H("In4StatL", 1419),
            H("Out1StatL", 1419),
            H("Out2StatL", 1419),
            H("Out3StatL", 1419),
            H("StatusIn3P", 1419),
            H("StatusIn4P", 1419),
            H("StatusOut3P", 1419),
            // The menus.
            C("FileMenu", 1400),
            C("DeviceMenu", 1401),
            C("ViewMenu", 1402),
            C("HelpMenu", 1403),
            C("ReadFromFileMI", 110),
            C("SaveToFileMI", 111),
            C("ExportEventsMI", 1405),
            C("ServiceReportMI", 1759),
            C("QuitMI", 1404),
            C("ReadMI", 106),
            C("UploadMI", 107),
            C("RestartMI", 108),
            C("FactorySettingsMI", 109),
            C("LanguageMenu", 402),
            C("AboutMI", 1408),
        };
        // Each per-item read button gets text 600 both as its hint and as its caption; the upload
        // buttons below get 601 in the same way.
        for (const char* name :
             {"ReadDevNameBtn", "ReadDurationOfConversBtn", "ReadAttemptsForCallBtn",
              "ReadAutomaticReportBtn", "ReadGprsBtn", "ReadSoundSetsBtn", "ReadSndFileSettingsBtn",
              "ReadDialingModeBtn", "ReadPowerFaultSMSBtn", "ReadAcknowledgeSMSBtn", "ReadIn1RestoreBtn",
              "ReadIn2RestoreBtn", "ReadInputsBtn", "ReadOut1Btn", "ReadOut2Btn", "ReadOut3Btn",
              "ReadEN8128Btn", "ReadOutsFromInputsBtn", "ReadIn1TxtBtn", "ReadIn2TxtBtn"}) {
            t.append(H(name, 600));
            t.append(C(name, 600));  // the buttons carry the word too, not only the hint
        }
        for (const char* name : {"UploadDevNameBtn", "UploadDurationOfConversBtn", "UploadAttemptsForCallBtn",
                                 "UploadAutomaticReportBtn", "UploadGprsBtn", "UploadSoundSetsBtn",
                                 "UploadSndFileSettingsBtn", "UploadDialingModeBtn", "UploadPowerFaultSMSBtn",
                                 "UploadAcknowledgeSMSBtn", "UploadIn1RestoreBtn", "UploadIn2RestoreBtn",
                                 "UploadInputsBtn", "UploadOut1Btn", "UploadOut2Btn", "UploadOut3Btn",
                                 "UploadEN8128Btn", "UploadOutsFromInputsBtn", "UploadIn1TxtBtn", "UploadIn2TxtBtn"}) {
            t.append(H(name, 601));
            t.append(C(name, 601));
        }
        // SetDeviceRtcBtn takes the upload text as a hint only; the table gives it no caption row.
        t.append(H("SetDeviceRtcBtn", 601));
        return t;
    }();
    return kTable;
}

// Walks the table in order and, for each row, every control Find returns for that name under root.
// Rows that share a name are therefore applied one after another. A row whose name Find returns
// nothing for changes nothing.
void LanguageApplier::Apply(QObject* root, const Texts& texts, const Gating& gating) {
    const NamedControls controls(root);
    for (const Row& row : Table()) {
        const QString name = QLatin1String(row.name);
        for (QObject* o : controls.Find(name)) {
            switch (row.kind) {
                case Kind::Caption:
                    NamedControls::SetCaption(o, texts.Text(row.textId));
                    break;
                case Kind::Hint:
                    NamedControls::SetHint(o, texts.Text(row.textId));
                    break;
                case Kind::NumberPattern:
                    ApplyNumberPattern(o, texts.Text(row.textId));
                    break;
                case Kind::DateTimePattern:
                    // Only QDateTimeEdit controls take this pattern; the text goes through
                    // DisplayPattern::DateTimeFormat before setDisplayFormat.
                    if (auto* e = qobject_cast<QDateTimeEdit*>(o))
                        e->setDisplayFormat(DisplayPattern::DateTimeFormat(texts.Text(row.textId)));
                    break;
                case Kind::StateCaption:
                case Kind::StateHint: {
                    // A bool property counts as set only when true; any other value counts as set
                    // only when it converts to the integer 1. So tag 1 on CommOpenCloseBtn picks
                    // 102, and tag 0 picks 101. A missing property gives an invalid QVariant that
                    // converts to 0, so it also picks the clear text, 101.
                    const QVariant state = o->property(row.property);
                    const bool set = state.typeId() == QMetaType::Bool ? state.toBool() : state.toInt() == 1;
                    const QString text = texts.Text(set ? row.setTextId : row.textId);
                    if (row.kind == Kind::StateCaption)
                        NamedControls::SetCaption(o, text);
                    else
                        NamedControls::SetHint(o, text);
                    break;
                }
                case Kind::Items: {
                    // Numbers the buttons in the order findChildren returns them, which includes
                    // nested buttons. For ReportTypeGB the first three buttons get 628, 629 and
                    // 630, and the loop stops there. Any extra buttons keep their text; with fewer
                    // buttons, the remaining ids go unused.
                    int id = row.textId;
                    for (QAbstractButton* b : o->findChildren<QAbstractButton*>()) {
                        if (id > row.setTextId) break;
                        b->setText(texts.Text(id++));
                    }
                    break;
                }
            }
        }
    }
    // Runs after the table, so where the version-dependent texts touch the same controls they
    // overwrite the table's. The choice lists are rebuilt last, from the same texts and gating.
    GatingApplier::ApplyTexts(root, gating, texts);
    ChoiceLists::RebuildAll(root, texts, gating);
}

}  // namespace corvex
