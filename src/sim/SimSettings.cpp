/*
 * Models the unit's settings as groups, each a report number R with a presence test, a function
 * that lays out the current values and a function that stores a write. Group registers a read
 * handler on R + 1 that answers with R and a write handler on R + 2. It also keeps the group in
 * declared_, so DumpFrames can replay every present group as a write request. Presence tests and
 * layouts ask for the unit's versions on every call, so a change of firmware changes the answers
 * without registering again. Store functions parse with WriteArgs, Fits and Numbers and count a
 * refused write in rejectedWrites.
 */
#include "sim/SimSettings.h"

#include "protocol/Gating.h"
#include "sim/SimDevice.h"

namespace corvex::sim {
namespace {

using Args = QList<QByteArray>;

QByteArray N(int v) {
    return QByteArray::number(v);
}

// The arguments of a write request: the pieces between the message identifier and the CRC
// trailer. A format that ends with "," leaves an empty piece before the trailer.
Args WriteArgs(const ParsedFrame& f) {
    // The first two pieces come before the arguments and are skipped.
    Args a = f.pieces.mid(2);
    if (!a.isEmpty()) {
        QByteArray& last = a.last();
        const qsizetype star = last.indexOf('*');
        // Everything from the '*' on is the trailer: a last piece "5*" followed by its checksum
        // becomes "5".
        if (star >= 0) last.truncate(star);
        // Only one trailing empty piece is dropped; Fits accepts any further empty ones.
        if (last.isEmpty()) a.removeLast();
    }
    return a;
}

// At least n arguments, and nothing but empty pieces after them.
bool Fits(const Args& a, int n) {
    // Example: ["7", ""] fits 1 and ["7", "8"] does not, so a write with extra values is refused,
    // not half stored.
    if (a.size() < n) return false;
    for (qsizetype i = n; i < a.size(); ++i)
        if (!a[i].isEmpty()) return false;
    return true;
}

// The listed arguments as numbers; false when one is not a number.
bool Numbers(const Args& a, std::initializer_list<int> indexes, QList<int>& out) {
    out.clear();
    for (int i : indexes) {
        // value() gives an empty array for an index past the end, and it goes to ParseDecimal like
        // any other piece.
        const auto v = ParseDecimal(a.value(i));
        if (!v) return false;
        // out follows the order of indexes, not the argument positions: indexes {0, 2, 3} put a[2]
        // in out[1].
        out.append(int(*v));
    }
    return true;
}

}  // namespace

SimSettings::SimSettings(SimDevice& device) : device_(device) {
    // The state is set before any handler exists. The order of registration, setup before in/out,
    // is also the order of the dump.
    ResetToFactory();
    RegisterSetup();
    RegisterInOut();
}

void SimSettings::ResetToFactory() {
    state_ = State{};
    // The factory state differs from the member defaults only in these two fields; rejectedWrites
    // also goes back to 0 with the rest of State.
    state_.inputs[0].filter = 1;
    state_.outputs[1].mode = 3;
}

QList<QByteArray> SimSettings::DumpFrames(MsgIdCounter& ids) const {
    QList<QByteArray> frames;
    for (const Declared& d : declared_) {
        // dumpWithout names read requests (R + 1) whose groups are left out of the dump.
        if (!d.has() || device_.Options().dumpWithout.contains(d.report + 1)) continue;
        // Example: group 379 with callDuration 3 and the next identifier 17 gives "$$381,17,3,".
        // Each dumped frame takes one identifier from ids.
        QByteArray line = "$$" + N(d.report + 2) + ',' + N(ids.Next()) + ',';
        for (const QByteArray& a : d.values()) line += a + ',';
        frames.append(line);
    }
    return frames;
}

Versions SimSettings::V() const { return device_.UnitVersions(); }

void SimSettings::Group(quint16 report, std::function<bool()> has, std::function<Args()> values,
                        std::function<bool(const Args&)> store) {
    // has and values are kept for the dump; store is needed only by the write handler.
    declared_.append({report, has, values});
    device_.Register(quint16(report + 1),
                     [this, report, has, values](const ParsedFrame&) -> QList<QByteArray> {
                         // A group the firmware lacks gets no reply frame from this handler.
                         if (!has()) return {};
                         return {device_.Frame(report, values())};
                     });
    device_.Register(quint16(report + 2), [this, has, store](const ParsedFrame& f) -> QList<QByteArray> {
        // A write to a missing group is neither stored nor counted; only a present group's write
        // with the wrong layout increments rejectedWrites. Either way the handler returns no
        // frames.
        if (has() && !store(WriteArgs(f))) ++state_.rejectedWrites;
        return {};
    });
}

void SimSettings::RegisterSetup() {
    State& s = state_;
    const auto always = [] { return true; };
    // Builds a presence test from a Gating flag, picked by pointer to member and computed from the
    // versions at each call.
    const auto gate = [this](bool Gating::*flag) {
        return [this, flag] { return Gating::Compute(V()).*flag; };
    };
    const auto gen4 = [this] { return V().FwAtLeast(4.0); };
    // A single number stored in one place.
    const auto single = [](int& target) {
        // The store keeps a reference to the State field, so it writes into state_ for as long as
        // this object lives.
        return [&target](const Args& a) {
            QList<int> n;
            if (!Fits(a, 1) || !Numbers(a, {0}, n)) return false;
            target = n[0];
            return true;
        };
    };

    Group(
        100, always, [&s] { return Args{s.deviceName}; },
        [&s](const Args& a) {
            if (!Fits(a, 1)) return false;
            s.deviceName = a[0];
            return true;
        });
    Group(
        379, always, [&s] { return Args{N(s.callDuration)}; }, single(s.callDuration));
    Group(
        373, always, [&s] { return Args{N(s.callAttempts)}; }, single(s.callAttempts));
    Group(
        382, always,
        [this, &s] {
            // The report type is read out only where the gating flag is set.
            return Gating::Compute(V()).reportType ? Args{N(s.reportHours), N(s.reportType)}
                                                   : Args{N(s.reportHours)};
        },
        [&s](const Args& a) {
            QList<int> n;
            if (!Fits(a, 2) || !Numbers(a, {0, 1}, n)) return false;
            s.reportHours = n[0];
            s.reportType = n[1];
            return true;
        });
    Group(
        267, gate(&Gating::dialingMode), [&s] { return Args{N(s.dialingMode)}; }, single(s.dialingMode));
    Group(
        270, gate(&Gating::powerSupply), [&s] { return Args{N(s.powerSupplyDelay)}; },
        single(s.powerSupplyDelay));
    Group(
        273, gate(&Gating::acknowledgeSmsButtons), [&s] { return Args{N(s.acknowledge)}; },
        single(s.acknowledge));
    Group(
        600, gen4,
        [this, &s] {
            Args a{N(s.networkEnabled), s.apn, s.user, s.password};
            // The network type is an extra fifth field where the gating flag is set, for reads and
            // writes alike; a write then needs five values, and otherwise four.
            if (Gating::Compute(V()).networkType) a.append(N(s.networkType));
            return a;
        },
        [this, &s](const Args& a) {
            const bool withType = Gating::Compute(V()).networkType;
            QList<int> n;
            if (!Fits(a, withType ? 5 : 4) || !Numbers(a, {0}, n)) return false;
            QList<int> type;
            if (withType && !Numbers(a, {4}, type)) return false;
            s.networkEnabled = n[0];
            // APN, user and password are stored as text, without checks.
            s.apn = a[1];
            s.user = a[2];
            s.password = a[3];
            if (withType) s.networkType = type[0];
            return true;
        });
    Group(
        610, gen4,
        [&s] {
            return Args{N(s.microphone), N(s.speaker)};
        },
        [&s](const Args& a) {
            QList<int> n;
            if (!Fits(a, 2) || !Numbers(a, {0, 1}, n)) return false;
            s.microphone = n[0];
            s.speaker = n[1];
            return true;
        });
    Group(
        460, gate(&Gating::voiceFile), [&s] { return Args{N(s.voiceAttach)}; },
        [&s](const Args& a) {
            QList<int> n;
            if (!Fits(a, 1) || !Numbers(a, {0}, n)) return false;
            // Only the low two bits are kept: 6 is stored as 2.
            s.voiceAttach = n[0] & 3;
            return true;
        });
}

void SimSettings::RegisterInOut() {
    State& s = state_;
    const auto gen4 = [this] { return V().FwAtLeast(4.0); };
    const auto inputs34 = [this] { return V().HasInputs34(); };

    // Inputs 1 and 2 are always present; inputs 3 and 4 only where HasInputs34 holds.
    const quint16 inputReports[] = {231, 234, 243, 247};
    for (int i = 0; i < 4; ++i) {
        Input& in = s.inputs[i];
        const bool first2 = i < 2;
        Group(
            inputReports[i], first2 ? std::function<bool()>([] { return true; }) : inputs34,
            [this, &in, first2] {
                // Inputs 3 and 4 carry filter, name and restore. Inputs 1 and 2 carry only the
                // filter before generation 4 and add the dependency from generation 4 on.
                if (!first2) return Args{N(in.filter), in.name, N(in.restore)};
                if (!V().FwAtLeast(4.0)) return Args{N(in.filter)};
                return Args{N(in.filter), in.name, N(in.restore), N(in.dependency)};
            },
            [this, &in, first2](const Args& a) {
                QList<int> n;
                if (!V().FwAtLeast(4.0)) {
                    if (!Fits(a, 1) || !Numbers(a, {0}, n)) return false;
                    in.filter = n[0];
                    return true;
                }
                // From generation 4, every input write needs four fields, with fields 0, 2 and 3
                // numeric. n[0] is the filter, n[1] the restore from a[2] and n[2] the dependency
                // from a[3], which is kept for inputs 1 and 2 only.
                if (!Fits(a, 4) || !Numbers(a, {0, 2, 3}, n)) return false;
                in.filter = n[0];
                in.name = a[1];
                in.restore = n[1];
                if (first2) in.dependency = n[2];
                return true;
            });
    }

    const quint16 outputReports[] = {237, 240, 257};
    for (int i = 0; i < 3; ++i) {
        Output& out = s.outputs[i];
        const bool first2 = i < 2;
        Group(
            outputReports[i], first2 ? std::function<bool()>([] { return true; }) : inputs34,
            [this, &out, first2] {
                if (!first2) return Args{N(out.mode), N(out.time), out.name, N(out.restore)};
                if (!V().FwAtLeast(4.0)) return Args{N(out.mode), N(out.time)};
                return Args{N(out.mode), N(out.time), out.name, N(out.restore), N(out.trigger)};
            },
            [this, &out, first2](const Args& a) {
                QList<int> n;
                if (!V().FwAtLeast(4.0)) {
                    if (!Fits(a, 2) || !Numbers(a, {0, 1}, n)) return false;
                    out.mode = n[0];
                    out.time = n[1];
                    return true;
                }
                // Outputs take mode, time, name, restore and trigger; n[2] and n[3] come from a[3]
                // and a[4], and the trigger is kept for outputs 1 and 2 only.
                if (!Fits(a, 5) || !Numbers(a, {0, 1, 3, 4}, n)) return false;
                out.mode = n[0];
                out.time = n[1];
                out.name = a[2];
                out.restore = n[2];
                if (first2) out.trigger = n[3];
                return true;
            });
    }

    Group(
        220, [this] { return V().InputDependencySupport(); },
        [&s] {
            return Args{N(s.en8128[0]), N(s.en8128[1]), N(s.en8128[2]), N(s.en8128[3])};
        },
        [&s](const Args& a) {
            QList<int> n;
            if (!Fits(a, 4) || !Numbers(a, {0, 1, 2, 3}, n)) return false;
            for (int i = 0; i < 4; ++i) s.en8128[i] = n[i];
            return true;
        });
    // The same trigger settings that the output frames of generation 4 carry.
    Group(
        250, gen4,
        [&s] {
            return Args{N(s.outputs[0].trigger), N(s.outputs[1].trigger)};
        },
        [&s](const Args& a) {
            QList<int> n;
            if (!Fits(a, 2) || !Numbers(a, {0, 1}, n)) return false;
            // These are the very fields the output writes of generation 4 set, so whichever write
            // comes last wins.
            s.outputs[0].trigger = n[0];
            s.outputs[1].trigger = n[1];
            return true;
        });

    // Before generation 4, input names and restore values have groups of their own, each behind
    // its gating flag; they share the fields that the generation 4 input frames hold.
    const auto oldNames = [this] { return !V().FwAtLeast(4.0) && Gating::Compute(V()).inputNames; };
    const auto oldRestore = [this] { return !V().FwAtLeast(4.0) && Gating::Compute(V()).restoreSms; };
    for (int i = 0; i < 2; ++i) {
        Input& in = s.inputs[i];
        Group(
            quint16(261 + 3 * i), oldNames, [&in] { return Args{in.name}; },
            [&in](const Args& a) {
                if (!Fits(a, 1)) return false;
                in.name = a[0];
                return true;
            });
        Group(
            quint16(276 + 3 * i), oldRestore, [&in] { return Args{N(in.restore)}; },
            [&in](const Args& a) {
                QList<int> n;
                if (!Fits(a, 1) || !Numbers(a, {0}, n)) return false;
                in.restore = n[0];
                return true;
            });
    }
}

}  // namespace corvex::sim
