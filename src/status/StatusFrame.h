#pragma once

#include <QByteArrayView>
#include <QString>

#include "protocol/Versions.h"

namespace corvex {

class Texts;

// What the "SYSTEM STATUS" panel shows, as the status frames (command 40) left it. The window
// and the command line read it; only StatusFrame::Apply writes it.
struct StatusState {
    // Bits after the polarity rule, as the indicators show them: bit 0 = input 1 / output 1.
    int inputs = 0;
    int outputs = 0;  // bits 0-2; bit 3 is the charger, kept in `charger`
    // The hints of inputs 1-2 and outputs 1-2 follow the bits only when a frame was applied to
    // its end (or the language changes), so they are kept apart.
    int hintInputs = 0;
    int hintOutputs = 0;
    bool charger = false;
    int signal = 0;
    double supply = 0, battery = 0, stepup = 0, onboard = 0;
    // A value was received at least once (a display without one shows nothing).
    bool hasBits = false;  // inputs and outputs were reported at least once
    bool hasSignal = false, hasSupply = false, hasBattery = false, hasStepup = false, hasOnboard = false;
    // The value received is one a unit can report (signal 0-100 %, voltages 0-100 V); an
    // implausible one is shown as unknown, and its line stays in the monitor.
    bool signalOk = true, supplyOk = true, batteryOk = true, stepupOk = true, onboardOk = true;
    bool supplyRed = false, batteryRed = false, stepupRed = false, onboardRed = false;
    // The last frame carried the input and output fields as numbers.
    bool lastFrameHadBits = false;
    int framesApplied = 0;  // frames applied to their end
    int framesBroken = 0;   // frames that stopped at a field that is not a number

    bool InputActive(int input) const { return inputs >> (input - 1) & 1; }
    bool OutputOn(int output) const { return outputs >> (output - 1) & 1; }
};

// Decoding of one status frame into the state, step by step: a field that is not a number
// stops the frame there, and what the earlier steps applied stays.
class StatusFrame {
public:
    // Voltage limits: red strictly outside [low, high].
    struct Limit {
        double low, high;
    };
    static constexpr Limit kSupply{8.0, 90.0};
    static constexpr Limit kBattery{2.4, 4.4};
    static constexpr Limit kStepup{8.0, 13.5};
    static constexpr Limit kOnboard{3.5, 4.4};
    // What a unit can report at all.
    static constexpr Limit kPlausibleSignal{0, 100};
    static constexpr Limit kPlausibleVolts{0, 100};
    static bool Plausible(double v, Limit l) { return v >= l.low && v <= l.high; }

    // True when the line began with "$$", held more than one field and was applied completely.
    static bool Apply(QByteArrayView line, const Versions& v, StatusState& s);

    // The command of an output button (1-3), chosen by the output's reported state: SET when it
    // is off, RESTORE when it is on. 0 for an output that does not exist.
    static quint16 OutputCommand(int output, bool on);
    // Button caption: 118 "RESTORE" while the output is on, else 119 "SET".
    static int OutputCaptionId(bool on) { return on ? 118 : 119; }
    static int InputHintId(bool active) { return active ? 616 : 617; }
    static int OutputHintId(bool on) { return on ? 618 : 619; }
};

}  // namespace corvex
