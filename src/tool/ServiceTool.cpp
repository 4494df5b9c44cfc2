#include "tool/ServiceTool.h"

namespace corvex {

ServiceTool::ServiceTool(Prompts& prompts, QObject* parent)
    : QObject(parent),
      session_(std::make_unique<Session>(prompts)),
      numbers_(std::make_unique<PhoneNumbers>(*session_)),
      settings_(std::make_unique<DeviceSettings>(*session_)) {
    settings_->SetNumberTableSteps({[this] { return numbers_->ReadAll(); },
                                    [this] { return numbers_->UploadChanges(); },
                                    [this] { return numbers_->LastProgress(); },
                                    [this] { return numbers_->LastRefusedByCheck(); }});
}

// Features go before the session they registered with.
ServiceTool::~ServiceTool() {
    settings_.reset();
    numbers_.reset();
}

}  // namespace corvex
