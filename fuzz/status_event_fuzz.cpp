// The status frame (command 40) and the event page (command 470): whatever a unit sends.
#include <cstddef>
#include <cstdint>

#include "FuzzSeeds.h"
#include "events/EventLog.h"
#include "link/Frame.h"
#include "protocol/FrameFields.h"
#include "protocol/Versions.h"
#include "status/StatusFrame.h"

using namespace corvex;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnsureApplication();
    QList<QByteArray> seeds;
    for (const QByteArray& f : fuzz::DeviceFrames())
        if (f.startsWith("$$40,") || f.startsWith("$$470,")) seeds.append(f);
    seeds.append("$$40,1,0,0,4294967346,150.5,3.9,1" + QByteArray(300, '0') + ",-4.0,*1");
    seeds.append("$$470,1,5,200,1700000000|80|+359\t888\r\n,1700000060|2,oops|3,*1");
    // The first check: a frame of either command.
    fuzz::WriteSeeds(seeds, [](const QByteArray& seed) {
        const ParsedFrame f = ParseFrame(seed, false);
        return f.accepted() && (f.cmd == 40 || f.cmd == 470);
    });
    return 0;
}

namespace {

bool InRange(double v, StatusFrame::Limit l) { return v >= l.low && v <= l.high; }

void Status(QByteArrayView line) {
    for (const fuzz::Profile& p : fuzz::kProfiles) {
        StatusState s;
        (void)StatusFrame::Apply(line, Versions{p.fw, p.hw}, s);
        // What the panel and the command line show as a number is one a unit can report, and
        // only such a value is coloured.
        if (s.hasSignal && s.signalOk && !InRange(s.signal, StatusFrame::kPlausibleSignal)) __builtin_trap();
        const struct {
            bool has, ok, red;
            double v;
        } volts[] = {{s.hasSupply, s.supplyOk, s.supplyRed, s.supply},
                     {s.hasBattery, s.batteryOk, s.batteryRed, s.battery},
                     {s.hasStepup, s.stepupOk, s.stepupRed, s.stepup},
                     {s.hasOnboard, s.onboardOk, s.onboardRed, s.onboard}};
        for (const auto& v : volts) {
            if (v.has && v.ok && !InRange(v.v, StatusFrame::kPlausibleVolts)) __builtin_trap();
            if (v.red && !v.ok) __builtin_trap();
        }
        if (s.inputs & ~0x0F || s.outputs & ~0x07) __builtin_trap();
    }
}

void Page(const QByteArray& line) {
    const ParsedFrame f = ParseFrame(line, false);
    if (!f.accepted()) return;
    const FrameFields fields(f.pieces, f.line, f.cmd, f.msgId);
    const EventLog::Page page = EventLog::ParsePage(fields);
    for (const EventsMT::Event& e : page.events) {
        if (e.phone.size() > EventsMT::kPhoneLength) __builtin_trap();
        for (QChar c : e.phone)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Status(bytes);
    Page(bytes);
    // The same bytes as the body of either frame.
    Status("$$40," + bytes);
    Page("$$470," + bytes);
    return 0;
}
