#include "tool/ServiceTool.h"

namespace corvex {

ServiceTool::ServiceTool(Prompts& prompts, QObject* parent)
    : QObject(parent),
      session_(std::make_unique<Session>(prompts)),
      numbers_(std::make_unique<PhoneNumbers>(*session_)),
      settings_(std::make_unique<DeviceSettings>(*session_)),
      firmware_(std::make_unique<FirmwareUpdate>(*session_)) {
    settings_->SetNumberTableSteps({[this] { return numbers_->ReadAll(); },
                                    [this] { return numbers_->UploadChanges(); }});
}

// Features go before the session they registered with.
ServiceTool::~ServiceTool() {
    firmware_.reset();
    settings_.reset();
    numbers_.reset();
}

}  // namespace corvex
