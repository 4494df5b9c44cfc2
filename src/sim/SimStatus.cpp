/*
 * Simulates the unit's live status. state_ holds inputs, outputs and analog values, and
 * StatusFrame turns it into a 40 frame after moving signal, supply and battery along the option
 * curves to the seconds since construction. The constructor wires request 41, the six output
 * commands, the periodic timer and the input-toggle timers from the options. Output switches and
 * input changes lead to SendStatus, which stays silent in the loader and before firmware 4.00.
 */
#include "sim/SimStatus.h"

#include <cmath>

#include "protocol/Versions.h"
#include "sim/SimClock.h"
#include "sim/SimDevice.h"
#include "sim/SimEvents.h"

namespace corvex::sim {
namespace {

QByteArray Volts(double v) { return QByteArray::number(v, 'f', 2); }

}  // namespace

SimStatus::SimStatus(SimDevice& device) : device_(device) {
    const SimOptions& o = device_.Options();
    // Only the four input bits are taken from the options.
    state_.inputs = o.inputBits & 0x0F;
    device_.Register(41, [this](const ParsedFrame&) { return QList<QByteArray>{StatusFrame()}; });
    const struct {
        quint16 cmd;
        int output;
        bool on;
    } commands[] = {{393, 1, true}, {396, 1, false}, {399, 2, true}, {402, 2, false}, {408, 3, true}, {409, 3, false}};
    for (const auto& c : commands)
        device_.Register(c.cmd, [this, c](const ParsedFrame&) {
            SwitchOutput(c.output, c.on);
            return QList<QByteArray>{};
        });
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Sends statusBurst frames per tick, and at least one even when the option is 0 or
        // negative.
        for (int i = 0; i < qMax(1, device_.Options().statusBurst); ++i) SendStatus();
    });
    timer_.setTimerType(Qt::PreciseTimer);
    SetInterval(o.statusIntervalMs);
    for (const auto& [input, ms] : o.inputToggles) {
        auto t = std::make_unique<QTimer>();
        t->setInterval(ms);
        const int in = input;
        connect(t.get(), &QTimer::timeout, this, [this, in] { ToggleInput(in); });
        t->start();
        toggles_.push_back(std::move(t));
    }
    sinceStart_.start();
    if (o.callAfterSeconds > 0) LogCallAfter(o.callAfterSeconds);
}

void SimStatus::MoveTo(double t) {
    const SimOptions& o = device_.Options();
    // With no curve configured, the state is left as it stands and no base is taken.
    if (!o.signalWander && o.supplyDipAtSecond < 0 && o.statusProfile.isEmpty()) return;
    if (!baseTaken_) {
        // The base is taken once, at the first call; every later call starts over from it, so the
        // curves' effects never add up.
        base_ = state_;
        baseTaken_ = true;
    }
    State now = base_;
    for (const SimStatusStep& step : o.statusProfile) {
        // Steps rise in seconds, so the last step not after t applies: with steps at 0 and 10, t =
        // 12 uses the second.
        if (step.second > t) break;
        now.signal = step.signal;
        now.supply = step.supply;
        now.battery = step.battery;
    }
    if (o.signalWander) {
        // Slow swings as the antenna is moved, with a faster ripple on them.
        constexpr double kPi = 3.14159265358979;
        const double v = now.signal + 20 * std::sin(2 * kPi * t / 40) + 6 * std::sin(2 * kPi * t / 7.3);
        // Example: signal 74 at t = 10 gives 74 + 20 * 1 + 6 * 0.73, about 98.4, which rounds to
        // 98; the result stays within 0 to 100.
        now.signal = int(std::lround(std::clamp(v, 0.0, 100.0)));
    }
    // The dip covers [at, at + length): a dip at 30 for 5 seconds holds from second 30 up to, but
    // not including, 35.
    if (o.supplyDipAtSecond >= 0 && t >= o.supplyDipAtSecond && t < o.supplyDipAtSecond + o.supplyDipSeconds)
        now.supply = o.supplyDipVolts;
    // Only these three values are written back; inputs, outputs and charger are left alone.
    state_.signal = now.signal;
    state_.supply = now.supply;
    state_.battery = now.battery;
}

void SimStatus::LogCallAfter(int seconds) { QTimer::singleShot(seconds * 1000, this, &SimStatus::LogCall); }

void SimStatus::LogCall() {
    // The unit places its test call: "Outgoing call has been done" at the unit's own time.
    device_.Events().Log().append({device_.Clock().Now().toSecsSinceEpoch(), 85, QByteArray("+359888100200")});
}

SimStatus::~SimStatus() = default;

QByteArray SimStatus::StatusFrame() {
    if (device_.Options().statusRewritten) {
        const QByteArray& a = device_.Options().statusArguments;
        // A rewritten status sends the options' arguments as they stand; an empty text gives a
        // frame without arguments.
        return device_.Frame(40, a.isEmpty() ? QList<QByteArray>{} : a.split(','));
    }
    MoveTo(sinceStart_.elapsed() / 1000.0);
    const Versions v = device_.UnitVersions();
    const bool gen4 = v.FwAtLeast(4.0);
    // The outputs fill bits 0 to 2 and the charger bit 3.
    int out = state_.outputs & 0x07;
    if (state_.charger) out |= 0x08;
    // Units before generation 4 report inputs and outputs inverted.
    const int in = gen4 ? state_.inputs : (~state_.inputs & 0x0F);
    // Example: with input 1 active (1), the input is reported as 14 before generation 4; with
    // output 1 on and the charger off (1), the output is also 14.
    if (!gen4) out = ~out & 0x0F;
    QList<QByteArray> a{QByteArray::number(in), QByteArray::number(out), QByteArray::number(state_.signal),
                        Volts(state_.supply), Volts(state_.battery)};
    if (gen4) a << Volts(state_.stepup) << Volts(state_.onboard);
    return device_.Frame(40, a);
}

void SimStatus::SendStatus() {
    const Versions v = device_.UnitVersions();
    if (device_.Options().bootloader || !v.FwAtLeast(4.0)) return;
    device_.SendUnsolicited(StatusFrame());
}

void SimStatus::SetInterval(int ms) {
    if (ms > 0) {
        timer_.setInterval(ms);
        timer_.start();
    } else {
        timer_.stop();
    }
}

void SimStatus::SetInput(int input, bool active) {
    if (input < 1 || input > 4) return;
    const int bit = 1 << (input - 1);
    const int before = state_.inputs;
    state_.inputs = active ? state_.inputs | bit : state_.inputs & ~bit;
    // Setting an input to the state it already has sends nothing.
    if (state_.inputs != before) SendStatus();
}

void SimStatus::ToggleInput(int input) {
    if (input < 1 || input > 4) return;
    SetInput(input, !(state_.inputs >> (input - 1) & 1));
}

void SimStatus::SwitchOutput(int output, bool on) {
    // There is no range check here; the registered commands pass only outputs 1 to 3, bits 0x01 to
    // 0x04.
    const int bit = 1 << (output - 1);
    state_.outputs = on ? state_.outputs | bit : state_.outputs & ~bit;
    // The unit reports the new state after its acknowledgement.
    QTimer::singleShot(0, this, &SimStatus::SendStatus);
}

}  // namespace corvex::sim
