/*
 * Holds the fixed lists of object names that the window's enabling rules look up: controls tied to
 * the active page, controls tied only to permission, and the configuration panel's maintenance
 * buttons. Each list is a function-local static. It is built on the first call and returned by
 * const reference, so every caller shares one instance for the life of the program. Names overlap
 * between lists, so one control can be reached by more than one rule.
 */
#include "app/DeviceButtons.h"

namespace corvex {

// The read and upload buttons of each settings group, plus the file, output-action and name
// buttons. Matching is by exact objectName, so each spelling here must stay exactly as the control
// is named, odd or not.
const QStringList& DeviceButtons::PageDependent() {
    // Built once on the first call; C++ makes that first initialisation of a local static happen
    // only once even if calls race.
    static const QStringList kNames{"UploadInBtn",
                                    "ReadInBtn",
                                    "ReadSetupBtn",
                                    "UploadSetupBtn",
                                    "ReadStatusBtn",
                                    "ReadFromFileBtn",
                                    "SaveToFileBtn",
                                    "SetActionOut1Btn",
                                    "SetActionOut2Btn",
                                    "SetActionOut3Btn",
                                    "ReadDevNameBtn",
                                    "UploadDevNameBtn",
                                    "ReadAllNumsBtnClick",
                                    "UploadAllNumsBtn",
                                    "ReadDurationOfConversBtn",
                                    "UploadDurationOfConversBtn",
                                    "ReadAttemptsForCallBtn",
                                    "UploadAttemptsForCallBtn",
                                    "ReadAutomaticReportBtn",
                                    "UploadAutomaticReportBtn",
                                    "ReadGprsBtn",
                                    "UploadGprsBtn",
                                    "ReadSoundSetsBtn",
                                    "UploadSoundSetsBtn",
                                    "ReadSndFileSettingsBtn",
                                    "UploadSndFileSettingsBtn",
                                    "ReadDialingModeBtn",
                                    "UploadDialingModeBtn",
                                    "ReadPowerFaultSMSBtn",
                                    "UploadPowerFaultSMSBtn",
                                    "ReadOut1Btn",
                                    "UploadOut1Btn",
                                    "ReadOut2Btn",
                                    "UploadOut2Btn",
                                    "ReadOut3Btn",
                                    "UploadOut3Btn",
                                    "ReadInputsBtn",
                                    "UploadInputsBtn",
                                    "ReadIn1TxtBtn",
                                    "UploadIn1TxtBtn",
                                    "ReadIn2TxtBtn",
                                    "UploadIn2TxtBtn",
                                    "ReadAcknowledgeSMSBtn",
                                    "UploadAcknowledgeSMSBtn",
                                    "ReadIn1RestoreBtn",
                                    "UploadIn1RestoreBtn",
                                    "ReadIn2RestoreBtn",
                                    "UploadIn2RestoreBtn",
                                    "ReadOutsFromInputsBtn",
                                    "UploadOutsFromInputsBtn",
                                    "ReadEN8128Btn",
                                    "UploadEN8128Btn"};
    return kNames;
}

// RestartBtn and FactorySettingsBtn stand here and in Maintenance as well, so both rules touch
// them.
const QStringList& DeviceButtons::PageIndependent() {
    static const QStringList kNames{"ScriptUploadBtn", "RestartBtn", "FactorySettingsBtn", "GetEvetsExecBtn",
                                    "SoundFilesGB"};
    return kNames;
}

// ReadFromFileBtn and SaveToFileBtn are also in PageDependent, and the other two are also in
// PageIndependent.
const QStringList& DeviceButtons::Maintenance() {
    static const QStringList kNames{"RestartBtn", "FactorySettingsBtn", "ReadFromFileBtn", "SaveToFileBtn"};
    return kNames;
}

}  // namespace corvex
