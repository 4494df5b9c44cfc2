// The whole receive path of a session connected to the in-process unit: whatever a unit may
// send, through the transport's line splitter and the dispatcher into every feature's handlers,
// on units of several generations. Every input starts from a unit connected afresh, so a
// finding replays from its file alone.
//
// Built once per phase (CORVEX_FUZZ_PHASE): the session idle, or in the middle of an event
// download, a settings dump, a firmware update or a request that waits for its reply. The
// seeds of a phase are what the simulated unit really sends in it, recorded.
//
// The first byte picks the unit (its remainder by the number of profiles) and, for a firmware
// update, the technician's side (the quotient's bits, see Choice).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <memory>

#include "FuzzUnit.h"
#include "configfile/SettingsDump.h"
#include "events/EventLog.h"
#include "firmware/FirmwareUpdate.h"
#include "sim/FirmwarePack.h"
#include "sim/SimFirmware.h"

using namespace corvex;

namespace {

enum class Phase { Idle, Events, Dump, Firmware, Waiting };
#ifndef CORVEX_FUZZ_PHASE
#define CORVEX_FUZZ_PHASE Idle
#endif
constexpr Phase kPhase = Phase::CORVEX_FUZZ_PHASE;

// The profiles a phase makes sense on: the event log and the dump need firmware 4.
QList<int> PhaseProfiles() {
    QList<int> p;
    for (int i = 0; i < int(std::size(fuzz::kProfiles)); ++i)
        if (kPhase == Phase::Idle || kPhase == Phase::Waiting || kPhase == Phase::Firmware ||
            fuzz::kProfiles[i].fw >= 4.1)
            p.append(i);
    return p;
}

// A firmware file the unit accepts and the settings to send it with (a key of the fuzzer's
// own), made once.
struct FirmwareFixture {
    QTemporaryDir dir;
    QString path;
    FirmwareSettings settings;
    QByteArray key;
    FirmwareFixture() {
        const QString keyText = QStringLiteral("17,200,3,99,250,42,7,128,64,1,255,33");
        const QByteArray constant = "Fz7#k9Q";
        key = sim::FirmwarePack::ParseKey(keyText);
        settings.key = *FirmwareSettings::ParseKey(keyText, nullptr);
        settings.passwordConstant = constant;
        settings.stallSeconds = 1;
        path = dir.filePath(QStringLiteral("unit.dat"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(sim::FirmwarePack::Dat(sim::FirmwarePack::MakeImage("4.30", 5000), key, constant, nullptr));
    }
};

FirmwareFixture& Firmware() {
    static FirmwareFixture f;
    return f;
}

// The technician's side of an update: 0 is a serial link and "yes" to every question.
struct Choice {
    bool decline = false;     // 1: "no" to the confirmation
    bool usb = false;         // 2: a USB link, where the unit first restarts into its loader
    bool namedHardware = false;  // 4: a loader without hardware taken as the hardware named
    bool askingOff = false;   // 8: such a loader refused rather than asked about
    static Choice Of(quint8 first) {
        const int bits = first / int(std::size(fuzz::kProfiles));
        return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
    }
    quint8 Byte(int profile) const {
        return quint8(profile + int(std::size(fuzz::kProfiles)) *
                                    ((decline ? 1 : 0) | (usb ? 2 : 0) | (namedHardware ? 4 : 0) | (askingOff ? 8 : 0)));
    }
};

// What the session is doing while the input arrives, and how that ended (printed with
// CORVEX_FUZZ_VERBOSE=1, to see what a replayed input reaches).
QString Work(fuzz::Connected& unit, const Choice& choice = {}) {
    ServiceTool& tool = *unit.tool;
    Session& session = tool.GetSession();
    switch (kPhase) {
        case Phase::Idle: {
            // Nothing asked: the input arrives unasked, as unit messages and stray replies do.
            QEventLoop idle;
            QTimer::singleShot(0, &idle, &QEventLoop::quit);
            idle.exec();
            return QStringLiteral("idle");
        }
        case Phase::Events: {
            const EventLog::Outcome o = tool.Events().Download();
            return QStringLiteral("events: result %1, %2 events").arg(int(o.result)).arg(o.events);
        }
        case Phase::Dump: return QStringLiteral("dump: %1").arg(tool.Dump().Read() ? "read" : "failed");
        case Phase::Firmware: {
            FirmwareUpdate& update = tool.Firmware();
            update.SetSettings(Firmware().settings);
            const bool usb = choice.usb;
            update.SetUsbLinkProbe([usb] { return usb; });
            update.SetLoaderSwitchTimeoutMs(300);
            if (choice.namedHardware) update.SetAssumedHardware(4.3);
            if (choice.askingOff) update.SetAskHardware(false, QStringLiteral("refused: %1"));
            const FirmwareUpdate::Result r = update.Run([] { return Firmware().path; });
            return QStringLiteral("firmware: outcome %1, %2 of %3 blocks served, last acknowledged %4")
                .arg(int(r.outcome)).arg(r.blocksServed).arg(r.blockCount).arg(r.lastBlock);
        }
        case Phase::Waiting: {
            const bool answered = session.Channel().SendRequest(session.Channel().BuildRequest(41), 40);
            return QStringLiteral("waiting: %1").arg(answered ? "answered" : "no answer");
        }
    }
    return {};
}

std::unique_ptr<fuzz::Connected> Fresh(int profile, const Choice& choice = {}) {
    const fuzz::Profile& p = fuzz::kProfiles[profile];
    auto unit = std::make_unique<fuzz::Connected>(p, !choice.decline, false);
    if (kPhase == Phase::Firmware) unit->device.Options().firmwareUpdate.positionKey = Firmware().key;
    return unit;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnsureApplication();
    QList<QByteArray> seeds;
    for (int p : PhaseProfiles()) {
        if (kPhase == Phase::Idle) {
            for (const QByteArray& f : fuzz::DeviceFrames()) seeds.append(char(p) + f + "\r\n");
            continue;
        }
        auto unit = Fresh(p);
        const QByteArray dialogue = fuzz::Record(*unit, [&] { (void)Work(*unit); });
        if (!dialogue.isEmpty()) seeds.append(char(p) + fuzz::CrcMarks(dialogue));
        if (kPhase != Phase::Firmware) continue;
        // The unit's other ways through an update: blocks out of order or asked twice, a
        // cancel and a stall halfway.
        using Order = sim::SimFirmwareOptions::Order;
        const auto variant = [&](const std::function<void(sim::SimFirmwareOptions&)>& set) {
            auto other = Fresh(p);
            set(other->device.Options().firmwareUpdate);
            const QByteArray d = fuzz::Record(*other, [&] { (void)Work(*other); });
            if (!d.isEmpty()) seeds.append(char(p) + fuzz::CrcMarks(d));
        };
        variant([](sim::SimFirmwareOptions& o) { o.order = Order::OutOfOrder; });
        variant([](sim::SimFirmwareOptions& o) { o.order = Order::Repeated; });
        variant([](sim::SimFirmwareOptions& o) { o.cancelAtBlock = 2; });
        variant([](sim::SimFirmwareOptions& o) { o.stallAtBlock = 2; });
        // Over USB: the restart into the loader, the link dropping and coming back as the USB
        // reconnect brings it (here the recording reopens it); a unit already in its loader.
        for (const bool inLoader : {false, true}) {
            Choice usb;
            usb.usb = true;
            auto other = Fresh(p, usb);
            other->device.Options().bootloader = inLoader;
            Session& s = other->tool->GetSession();
            if (inLoader) {  // connected afresh, to be asked as a loader
                s.CloseLink();
                s.OpenComLink(QStringLiteral("SIM"), 2000);
            }
            int reopened = 0;
            QObject::connect(&s, &Session::linkStateChanged, [&](Session::LinkState state) {
                if (state == Session::LinkState::Disconnected && reopened++ == 0)
                    QTimer::singleShot(50, [&s] { s.OpenComLink(QStringLiteral("SIM"), 2000); });
            });
            const QByteArray d = fuzz::Record(*other, [&] { (void)Work(*other, usb); });
            if (!d.isEmpty()) seeds.append(char(usb.Byte(p)) + fuzz::CrcMarks(d));
        }
    }
    // The gate: the seed picks a unit the phase runs on and is made of frames.
    const QList<int> profiles = PhaseProfiles();
    fuzz::WriteSeeds(seeds, [profiles](const QByteArray& s) {
        return !s.isEmpty() && profiles.contains(quint8(s[0]) % int(std::size(fuzz::kProfiles))) &&
               fuzz::EveryLineAFrame(fuzz::WithCrcLines(s.sliced(1)));
    });
    return 0;
}

// The first byte picks the unit and the technician's side; the rest is what the unit sends,
// line by line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int profile = data[0] % int(std::size(fuzz::kProfiles));
    const Choice choice = kPhase == Phase::Firmware ? Choice::Of(data[0]) : Choice{};
    auto unit = Fresh(profile, choice);
    QString outcome;
    fuzz::FeedDuring(*unit, QByteArrayView(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)),
                     [&] { outcome = Work(*unit, choice); });
    static const bool verbose = !qEnvironmentVariableIsEmpty("CORVEX_FUZZ_VERBOSE");
    if (verbose) std::fprintf(stderr, "%s\n", qPrintable(outcome));
    return 0;
}
