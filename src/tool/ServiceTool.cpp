#include "tool/ServiceTool.h"

#include "tool/EventNamesWiring.h"

namespace corvex {

ServiceTool::ServiceTool(Prompts& prompts, QObject* parent)
    : QObject(parent),
      session_(std::make_unique<Session>(prompts)),
      numbers_(std::make_unique<PhoneNumbers>(*session_)),
      settings_(std::make_unique<DeviceSettings>(*session_)),
      events_(std::make_unique<EventLog>(*session_)),
      status_(std::make_unique<LiveStatus>(*session_)),
      voice_(std::make_unique<VoiceRecorder>(*session_)),
      clock_(std::make_unique<DeviceClock>(*session_)) {
    settings_->SetNumberTableSteps({[this] { return numbers_->ReadAll(); },
                                    [this] { return numbers_->UploadChanges(); },
                                    [this] { return numbers_->LastProgress(); },
                                    [this] { return numbers_->LastRefusedByCheck(); }});
    WireEventNames(events_->Model(), settings_->InOut());
    connect(settings_.get(), &DeviceSettings::voiceControlsResetRequested, voice_.get(),
            &VoiceRecorder::ResetControls);
}

// Features go before the session they registered with.
ServiceTool::~ServiceTool() {
    clock_.reset();
    voice_.reset();
    status_.reset();
    events_.reset();
    settings_.reset();
    numbers_.reset();
}

}  // namespace corvex
