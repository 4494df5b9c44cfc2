#pragma once

#include <QByteArray>
#include <QList>

#include <array>
#include <functional>

#include "link/Frame.h"
#include "protocol/Versions.h"

namespace corvex::sim {

class SimDevice;

// The unit's settings of the "Device Setup" and "In/Out" tabs. It answers each read request in the layout of its firmware generation and
// stores each write request that has that layout; a group the firmware lacks is acknowledged
// and otherwise ignored, as is a write with the wrong layout (counted in rejectedWrites).
class SimSettings {
public:
    struct Input {
        int filter = 3;
        QByteArray name;
        int restore = 0;
        int dependency = 0;
    };
    struct Output {
        int mode = 1;
        int time = 1;
        QByteArray name;
        int restore = 0;
        int trigger = 0;
    };
    struct State {
        QByteArray deviceName = "CORVEX";
        int callDuration = 3;
        int callAttempts = 2;
        int reportHours = 0;
        int reportType = 0;
        int dialingMode = 0;
        int powerSupplyDelay = 0;
        int acknowledge = 1;
        int networkEnabled = 0;
        QByteArray apn, user, password;
        int networkType = 0;
        int microphone = 3;
        int speaker = 3;
        int voiceAttach = 0;
        std::array<Input, 4> inputs{};
        std::array<Output, 3> outputs{};
        std::array<int, 4> en8128{1, 0, 0, 0};  // bypass after, alarm signal, alarm timeout, bypass input
        int rejectedWrites = 0;
    };

    explicit SimSettings(SimDevice& device);

    State& GetState() { return state_; }
    const State& GetState() const { return state_; }

    // Every group this unit has as its write request without CRC, closed with ",", in the
    // order the groups are declared: the frames the settings dump is made of.
    QList<QByteArray> DumpFrames(MsgIdCounter& ids) const;
    // The settings as they leave the factory.
    void ResetToFactory();

private:
    using Args = QList<QByteArray>;
    // Report R answered for R + 1 and written by R + 2, on units where `has` holds.
    void Group(quint16 report, std::function<bool()> has, std::function<Args()> values,
               std::function<bool(const Args&)> store);
    void RegisterSetup();
    void RegisterInOut();
    Versions V() const;

    struct Declared {
        quint16 report;
        std::function<bool()> has;
        std::function<Args()> values;
    };

    SimDevice& device_;
    State state_;
    QList<Declared> declared_;
};

}  // namespace corvex::sim
