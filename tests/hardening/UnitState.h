/*
 * Three things for the round-trip tests: the firmware and hardware profiles they loop over, a way
 * to flatten what the simulated unit stores into one comparable text, and a way to seed values
 * outside the entry ranges. A test calls SeedOddValues, takes Stored as its snapshot, runs a read
 * and an upload, then compares Stored again.
 */
#pragma once

// What the simulated unit stores, to check that a round trip changed nothing, and the values
// a unit may hold that no user could enter.
#include <QStringList>

#include "sim/SimDevice.h"
#include "sim/SimNumbers.h"
#include "sim/SimSettings.h"

namespace corvex::test {

struct Profile {
    double fw, hw;
};
// One profile lies below generation 4, which takes no upload without a primary number.
inline const Profile kProfiles[] = {{2.10, 2.2}, {4.21, 4.3}, {5.05, 5.0}};

// Everything the unit stores, as one text to compare.
inline QString Stored(sim::SimDevice& device) {
    const sim::SimSettings::State& s = device.Settings().GetState();
    QStringList out;
    // Each helper appends one "name=value" line. Text goes through Latin-1, so each stored byte
    // maps to exactly one character and no byte difference is lost in the comparison.
    const auto n = [&out](const char* name, int v) { out << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(v); };
    const auto t = [&out](const char* name, const QByteArray& v) {
        out << QStringLiteral("%1=%2").arg(QLatin1String(name), QString::fromLatin1(v));
    };
    t("name", s.deviceName);
    n("callDuration", s.callDuration);
    n("callAttempts", s.callAttempts);
    n("reportHours", s.reportHours);
    n("reportType", s.reportType);
    n("dialingMode", s.dialingMode);
    n("powerSupplyDelay", s.powerSupplyDelay);
    n("acknowledge", s.acknowledge);
    n("networkEnabled", s.networkEnabled);
    t("apn", s.apn);
    t("user", s.user);
    t("password", s.password);
    n("networkType", s.networkType);
    n("microphone", s.microphone);
    n("speaker", s.speaker);
    n("voiceAttach", s.voiceAttach);
    // Inputs and outputs repeat the same keys, so their position in the list tells them apart.
    for (const auto& i : s.inputs) {
        n("in.filter", i.filter);
        t("in.name", i.name);
        n("in.restore", i.restore);
        n("in.dependency", i.dependency);
    }
    for (const auto& o : s.outputs) {
        n("out.mode", o.mode);
        n("out.time", o.time);
        t("out.name", o.name);
        n("out.restore", o.restore);
        n("out.trigger", o.trigger);
    }
    for (int v : s.en8128) n("en8128", v);
    for (int slot = 1; slot <= sim::SimNumbers::kSlots; ++slot) {
        const auto& x = device.Numbers().At(slot);
        // An empty slot adds no line, so only occupied slots count, each keyed by its slot number.
        if (x.number.isEmpty()) continue;
        out << QStringLiteral("slot%1=%2/%3/%4%5%6%7%8%9%10").arg(slot).arg(QString::fromLatin1(x.number))
                   .arg(x.incomingCall).arg(x.actionIn1).arg(x.actionIn2).arg(x.smsOut1).arg(x.smsOut2)
                   .arg(x.smsOut3).arg(x.actionIn3).arg(x.actionIn4);
    }
    return out.join(QLatin1Char('\n'));
}

// Values a unit may hold that the entry ranges do not allow.
inline void SeedOddValues(sim::SimDevice& device) {
    auto& s = device.Settings().GetState();
    // These are the values the shown code treats as ones no user could enter. Input 1's filter of
    // 100 is what the window test later expects In1FilterSE to show.
    s.callDuration = 0;
    s.microphone = 7;
    s.speaker = 0;
    s.inputs[0].filter = 100;
    s.inputs[1].filter = 0;
    s.outputs[0].mode = 3;
    s.outputs[0].time = 0;
    s.voiceAttach = 2;
    device.Numbers().At(1) = {"+359888000001", 1, 1, 2, 1, 0, 0, 0, 0};
    device.Numbers().At(3) = {"+359888000003", 9, 0, 0, 0, 0, 0, 0, 0};
    device.Numbers().At(7) = {"+359888000007", 2};
}

}  // namespace corvex::test
