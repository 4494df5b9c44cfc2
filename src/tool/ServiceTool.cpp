#include "tool/ServiceTool.h"

#include "tool/EventNamesWiring.h"

namespace corvex {

// Every component is built on the one Session; ConfigFile and Maintenance also take the settings
// and the phone numbers, so those must already exist when they are made.
ServiceTool::ServiceTool(Prompts& prompts, QObject* parent)
    : QObject(parent),
      session_(std::make_unique<Session>(prompts)),
      numbers_(std::make_unique<PhoneNumbers>(*session_)),
      settings_(std::make_unique<DeviceSettings>(*session_)),
      dump_(std::make_unique<SettingsDump>(*session_)),
      config_(std::make_unique<ConfigFile>(*session_, *settings_, *numbers_)),
      maintenance_(std::make_unique<Maintenance>(*session_, *settings_, *numbers_)),
      script_(std::make_unique<ScriptConsole>(*session_)),
      events_(std::make_unique<EventLog>(*session_)),
      status_(std::make_unique<LiveStatus>(*session_)),
      voice_(std::make_unique<VoiceRecorder>(*session_)),
      clock_(std::make_unique<DeviceClock>(*session_)),
      firmware_(std::make_unique<FirmwareUpdate>(*session_)) {
    // The settings' large read and upload run the phone-table steps through these callbacks, which
    // call numbers_ through this.
    settings_->SetNumberTableSteps({[this] { return numbers_->ReadAll(); },
                                    [this] { return numbers_->UploadChanges(); },
                                    [this] { return numbers_->LastProgress(); },
                                    [this] { return numbers_->LastRefusedByCheck(); },
                                    [this](bool upload) { return numbers_->Planned(upload); }});
    // The rows of the phone table count in the progress of the large read and upload.
    connect(numbers_.get(), &PhoneNumbers::progress, settings_.get(), &DeviceSettings::NumberTableProgress);
    // Connects the components after construction. The settings pull the settings dump through a
    // callback, and hide-notice requests from five components reach Maintenance. Script activity
    // also makes ConfigFile forget its load, event names follow the in/out settings, and a
    // settings request resets the voice controls.
    settings_->SetSettingsDumpReader([this] { return dump_->Read(); });
    // Every read, upload, file load and script hides the EN 81-28 notices.
    Maintenance* m = maintenance_.get();
    connect(settings_.get(), &DeviceSettings::templateNoticesHideRequested, m, &Maintenance::HideTemplateNotices);
    connect(numbers_.get(), &PhoneNumbers::templateNoticesHideRequested, m, &Maintenance::HideTemplateNotices);
    connect(config_.get(), &ConfigFile::templateNoticesHideRequested, m, &Maintenance::HideTemplateNotices);
    connect(script_.get(), &ScriptConsole::templateNoticesHideRequested, m, &Maintenance::HideTemplateNotices);
    connect(status_.get(), &LiveStatus::templateNoticesHideRequested, m, &Maintenance::HideTemplateNotices);
    // A script may change any setting: a loaded file is then compared with a unit that is gone.
    connect(script_.get(), &ScriptConsole::templateNoticesHideRequested, config_.get(), &ConfigFile::ForgetLoad);
    WireEventNames(events_->Model(), settings_->InOut());
    connect(settings_.get(), &DeviceSettings::voiceControlsResetRequested, voice_.get(),
            &VoiceRecorder::ResetControls);
}

// Defined here so that each unique_ptr member is destroyed where its component type is complete.
ServiceTool::~ServiceTool() = default;

}  // namespace corvex
