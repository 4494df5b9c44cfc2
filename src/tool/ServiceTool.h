#pragma once

#include <QObject>

#include <memory>

#include "firmware/FirmwareUpdate.h"
#include "numbers/PhoneNumbers.h"
#include "session/Session.h"
#include "settings/DeviceSettings.h"

namespace corvex {

class Prompts;

// One connected tool: the Session and every feature that works on it. The window and the
// command-line tool each own one; what one feature needs of another is wired here.
class ServiceTool : public QObject {
    Q_OBJECT
public:
    explicit ServiceTool(Prompts& prompts, QObject* parent = nullptr);
    ~ServiceTool() override;

    Session& GetSession() { return *session_; }
    PhoneNumbers& Numbers() { return *numbers_; }
    DeviceSettings& Settings() { return *settings_; }
    FirmwareUpdate& Firmware() { return *firmware_; }

private:
    std::unique_ptr<Session> session_;
    std::unique_ptr<PhoneNumbers> numbers_;
    std::unique_ptr<DeviceSettings> settings_;
    std::unique_ptr<FirmwareUpdate> firmware_;
};

}  // namespace corvex
