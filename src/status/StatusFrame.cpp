#include "status/StatusFrame.h"

#include <QList>

#include <cmath>
#include <optional>

#include "link/Frame.h"

namespace corvex {
namespace {

// A decimal number with "." as the decimal point, nothing else in the field.
std::optional<double> ParseNumber(QByteArrayView t) {
    qsizetype i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9') {
            digits = true;
        } else if (t[i] == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    bool ok = false;
    const double v = QByteArray(t.data(), t.size()).toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool Outside(double v, StatusFrame::Limit l) { return v < l.low || v > l.high; }

}  // namespace

bool StatusFrame::Apply(QByteArrayView line, const Versions& v, StatusState& s) {
    if (!line.startsWith("$$")) return false;
    const QList<QByteArray> f = line.sliced(2).toByteArray().split(',');
    if (f.size() <= 1) return false;
    const auto field = [&f](int i) { return i < f.size() ? QByteArrayView(f[i]) : QByteArrayView(); };
    const auto broken = [&s] {
        ++s.framesBroken;
        return false;
    };

    const auto in = ParseDecimal(field(2));
    const auto out = ParseDecimal(field(3));
    s.lastFrameHadBits = in && out;
    if (!in || !out) return broken();
    // Units before firmware 4.00 report inputs and outputs inverted.
    const bool inverted = !v.FwAtLeast(4.0);
    const int inBits = int(inverted ? ~*in & 0xFFFF : *in);
    const int outBits = int(inverted ? ~*out & 0xFFFF : *out);
    s.inputs = inBits & 0x0F;
    s.outputs = outBits & 0x07;
    s.hasBits = true;

    const auto signal = ParseDecimal(field(4));
    if (!signal) return broken();
    s.signalOk = StatusFrame::Plausible(double(*signal), StatusFrame::kPlausibleSignal);
    s.signal = s.signalOk ? int(*signal) : 0;
    s.hasSignal = true;
    const auto supply = ParseNumber(field(5));
    if (!supply) return broken();
    s.supply = *supply;
    s.supplyOk = StatusFrame::Plausible(*supply, StatusFrame::kPlausibleVolts);
    s.hasSupply = true;
    const auto battery = ParseNumber(field(6));
    if (!battery) return broken();
    s.battery = *battery;
    s.batteryOk = StatusFrame::Plausible(*battery, StatusFrame::kPlausibleVolts);
    s.hasBattery = true;
    // A shown display expects its field: where the unit sent none, the CRC trailer stands there
    // and fails as a number.
    if (v.StepupVoltage() && f.size() > 7) {
        const auto stepup = ParseNumber(field(7));
        if (!stepup) return broken();
        s.stepup = *stepup;
        s.stepupOk = StatusFrame::Plausible(*stepup, StatusFrame::kPlausibleVolts);
        s.hasStepup = true;
    }
    if (v.OnboardVoltage() && f.size() > 8) {
        const auto onboard = ParseNumber(field(8));
        if (!onboard) return broken();
        s.onboard = *onboard;
        s.onboardOk = StatusFrame::Plausible(*onboard, StatusFrame::kPlausibleVolts);
        s.hasOnboard = true;
    }

    // A display without a new value keeps its previous one, and that is what is checked.
    // An implausible value is unknown: neither normal nor outside its limits.
    s.supplyRed = s.supplyOk && Outside(s.supply, kSupply);
    s.batteryRed = s.batteryOk && Outside(s.battery, kBattery);
    // Hardware 4.3 runs its step-up converter at another voltage: not checked there.
    if (RoundedUnits(v.hardware, 2) != 430) s.stepupRed = s.stepupOk && Outside(s.stepup, kStepup);
    s.onboardRed = s.onboardOk && Outside(s.onboard, kOnboard);

    s.charger = v.FwAtLeast(4.0) && (outBits & 0x08) != 0;
    s.hintInputs = s.inputs & 0x03;
    s.hintOutputs = s.outputs & 0x03;
    ++s.framesApplied;
    return true;
}

quint16 StatusFrame::OutputCommand(int output, bool on) {
    switch (output) {
        case 1: return on ? 396 : 393;
        case 2: return on ? 402 : 399;
        case 3: return on ? 409 : 408;
        default: return 0;
    }
}

}  // namespace corvex
