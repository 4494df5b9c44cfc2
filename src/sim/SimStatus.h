#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

namespace corvex::sim {

class SimDevice;

// The unit's live state: inputs, relay outputs, battery charger, signal and supply voltages.
// It answers the status request (41 with 40), switches its outputs on the output commands
// (393/396, 399/402, 408/409) and, from firmware 4.00, sends status frames on its own: on a
// timer, after an output switched and when an input changed.
class SimStatus : public QObject {
    Q_OBJECT
public:
    struct State {
        int inputs = 0;   // bit 0 = input 1, 1 = active
        int outputs = 0;  // bit 0 = output 1, 1 = on
        bool charger = false;
        int signal = 74;
        double supply = 12.10, battery = 4.05, stepup = 12.00, onboard = 3.90;
    };

    explicit SimStatus(SimDevice& device);
    ~SimStatus() override;

    State& GetState() { return state_; }
    // The status frame as the unit's firmware writes it (inverted before firmware 4.00).
    QByteArray StatusFrame();
    // Sends a status frame unasked, as a firmware 4 unit does (none before 4.00).
    void SendStatus();
    // The input changes and, from firmware 4.00, the unit reports it at once.
    void SetInput(int input, bool active);
    void ToggleInput(int input);
    // Interval of the unasked status frames; 0 stops them.
    void SetInterval(int ms);

    // The values of the moving curves at a second after the unit's start (the options'
    // wandering signal, supply dip and profile); the state as it stands where none is set.
    void MoveTo(double seconds);
    // The unit places its test call this many seconds from now: an outgoing call is logged.
    void LogCallAfter(int seconds);

private:
    void SwitchOutput(int output, bool on);
    void LogCall();

    SimDevice& device_;
    State state_;
    State base_;  // the values the curves move around
    bool baseTaken_ = false;
    QElapsedTimer sinceStart_;
    QTimer timer_;
    std::vector<std::unique_ptr<QTimer>> toggles_;
};

}  // namespace corvex::sim
