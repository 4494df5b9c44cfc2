#pragma once

#include <QObject>

#include <memory>

#include "configfile/ConfigFile.h"
#include "configfile/SettingsDump.h"
#include "maintenance/Maintenance.h"
#include "events/EventLog.h"
#include "clock/DeviceClock.h"
#include "firmware/FirmwareUpdate.h"
#include "numbers/PhoneNumbers.h"
#include "script/ScriptConsole.h"
#include "session/Session.h"
#include "settings/DeviceSettings.h"
#include "status/LiveStatus.h"
#include "voice/VoiceRecorder.h"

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
    SettingsDump& Dump() { return *dump_; }
    ConfigFile& Config() { return *config_; }
    Maintenance& GetMaintenance() { return *maintenance_; }
    ScriptConsole& Script() { return *script_; }
    EventLog& Events() { return *events_; }
    LiveStatus& Status() { return *status_; }
    VoiceRecorder& Voice() { return *voice_; }
    DeviceClock& Clock() { return *clock_; }
    FirmwareUpdate& Firmware() { return *firmware_; }

private:
    // Members go in reverse order: every feature before the session it registered with, and
    // each feature before those it was given.
    std::unique_ptr<Session> session_;
    std::unique_ptr<PhoneNumbers> numbers_;
    std::unique_ptr<DeviceSettings> settings_;
    std::unique_ptr<SettingsDump> dump_;
    std::unique_ptr<ConfigFile> config_;
    std::unique_ptr<Maintenance> maintenance_;
    std::unique_ptr<ScriptConsole> script_;
    std::unique_ptr<EventLog> events_;
    std::unique_ptr<LiveStatus> status_;
    std::unique_ptr<VoiceRecorder> voice_;
    std::unique_ptr<DeviceClock> clock_;
    std::unique_ptr<FirmwareUpdate> firmware_;
};

}  // namespace corvex
