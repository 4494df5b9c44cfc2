#include "tool/ServiceTool.h"

#include "tool/EventNamesWiring.h"

namespace corvex {

ServiceTool::ServiceTool(Prompts& prompts, QObject* parent)
    : QObject(parent),
      session_(std::make_unique<Session>(prompts)),
      numbers_(std::make_unique<PhoneNumbers>(*session_)),
      settings_(std::make_unique<DeviceSettings>(*session_)),
      events_(std::make_unique<EventLog>(*session_)) {
    settings_->SetNumberTableSteps({[this] { return numbers_->ReadAll(); },
                                    [this] { return numbers_->UploadChanges(); }});
    WireEventNames(events_->Model(), settings_->InOut());
}

// Features go before the session they registered with.
ServiceTool::~ServiceTool() {
    events_.reset();
    settings_.reset();
    numbers_.reset();
}

}  // namespace corvex
