/*
 * Declares the options that shape a simulated unit and turns them into SimOptions. The kSimOptions
 * table drives both the --help entries and the list of simulated-unit options that a command line
 * has set. ReadSimOptions checks each number against its range and stops at the first bad value,
 * leaving a message. ReadStatusProfile turns a CSV file into status steps, and LoadDemoContent
 * fills a device with sample names, numbers and a recording.
 */
#include "sim/SimOptionsCli.h"

#include "sim/FirmwarePack.h"
#include "sim/SimNumbers.h"
#include "sim/SimRecorder.h"
#include "sim/SimSettings.h"
#include "tool/CliNumbers.h"

#include <QFile>

#include <cmath>
#include <limits>

namespace corvex::sim {

namespace {
// The ranges of the numbers the options take. Beyond them the simulated unit would wait longer
// than a test runs, or make up more than fits in memory.
constexpr double kMaxVersion = 99.99;
// This is 24 hours in milliseconds (86,400,000), and divided by 1000 it also caps the options
// given in seconds.
constexpr int kMaxDelayMs = 24 * 3600 * 1000;
constexpr int kMaxDumpBlock = 65536;
constexpr int kMaxEvents = 1000000;
constexpr int kMaxBurst = 100000;
constexpr int kMaxCommand = 9999;

// Listed after the tool's own options in --help, each marked as belonging to the simulated unit.
struct SimOption {
    const char* name;
    const char* about;
    const char* value;  // empty: a switch
    bool alsoTool = false;  // the tool's own option as well (the firmware key opens real files too)
};
// The order here is the order in which --help lists the options.
constexpr SimOption kSimOptions[] = {
    {"fw", "Firmware version (default 4.21).", "VER"},
    {"hw", "Hardware version (default 4.3).", "VER"},
    {"bootloader", "Start in the boot loader.", ""},
    {"serial", "Serial number.", "SN"},
    {"device-name", "Device name at start (up to 40 characters, code page 1251).", "TEXT"},
    {"sim-id", "SIM identifier.", "ID"},
    {"operator", "Operator identifier.", "ID"},
    {"drop-ack", "Drop every Nth acknowledgement.", "N"},
    {"silent", "Never answer command CMD (repeatable).", "CMD"},
    {"dump-without", "Leave the group read by command CMD out of the settings dump (repeatable).", "CMD"},
    {"corrupt-crc", "Corrupt the CRC of every Nth line.", "N"},
    {"delay", "Delay every answer by MS milliseconds.", "MS"},
    {"lose-link-at", "Hang up when the Nth line arrives.", "N"},
    {"flood-at", "Send 5,000 unit messages (command 5) when the Nth line arrives.", "N"},
    {"events", "Length of the event log (default 300, at most 1,000,000).", "N"},
    {"numbers", "Number slots 1 to N in use at start (0-500).", "N"},
    {"status-interval", "Send a status frame unasked every MS milliseconds (firmware 4.00 and later).", "MS"},
    {"status-burst", "Status frames sent at each interval (default 1, at most 100,000), for flood tests.", "N"},
    {"inputs", "Active inputs at start, bit 0 = input 1 (0-15).", "BITS"},
    {"toggle-input", "Change input N every MS milliseconds (repeatable).", "N:MS"},
    {"signal-wander", "Let the signal wander around its value, as while an antenna is placed.", ""},
    {"supply-dip", "Drop the supply to 6.5 V from second S after start, for D seconds (default 10).", "S[:D]"},
    {"status-profile", "Report signal, supply and battery from a CSV file of rows \"second,signal,supply,battery\".", "FILE"},
    {"call-after", "Log an outgoing call (the test call) S seconds after start.", "S"},
    {"dump-block", "Bytes of settings dump per block (1-65,536).", "N"},
    {"factory-reset", "Announcements after a factory reset: 0 none, 1 reset then complete, 2 reset twice.", "N"},
    {"clock-stuck", "Acknowledge a clock set and keep the old time.", ""},
    {"status-fields", "Send status frames with these comma-separated arguments instead (may be empty).", "TEXT"},
    {"recorder-report", "Answer the recorder state query with this status text (\"ERROR\", ...).", "TEXT"},
    {"fw-key", "Firmware position key: 12 decimal values k0,...,k11 (a simulated unit checks the image it receives with it).", "K", /*alsoTool=*/ true},
    {"fw-order", "Order of the block requests: in-order, out-of-order or repeated.", "ORDER"},
    {"fw-cancel-at", "Cancel the update instead of asking for block N.", "N"},
    {"fw-stall-at", "Stop asking for blocks before block N.", "N"},
};
}  // namespace

// On any failure steps is left as it was, and error, when given, names the file and line. An empty
// file, or one with only comments, gives no steps and succeeds.
bool ReadStatusProfile(const QString& path, QList<SimStatusStep>& steps, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("--status-profile: cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // The size is checked before readAll, so an oversized file is never loaded.
    constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
    if (file.size() > kMaxBytes) {
        if (error) *error = QStringLiteral("--status-profile: %1 is larger than 16 MB").arg(path);
        return false;
    }
    QList<SimStatusStep> read;
    int lineNo = 0;
    // Splitting on newlines and trimming each line accepts both LF and CRLF files.
    for (const QByteArray& raw : file.readAll().split('\n')) {
        ++lineNo;
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList f = line.split(QLatin1Char(','));
        SimStatusStep step;
        // A row needs exactly four fields; too many or too few fails the line.
        bool ok = f.size() == 4;
        if (ok) step.second = f[0].trimmed().toInt(&ok);
        // A header names the columns: it is the first line and its first field is no number.
        if (!ok && read.isEmpty() && lineNo == 1) continue;
        bool okSignal = false, okSupply = false, okBattery = false;
        if (ok) {
            step.signal = f[1].trimmed().toInt(&okSignal);
            step.supply = f[2].trimmed().toDouble(&okSupply);
            step.battery = f[3].trimmed().toDouble(&okBattery);
        }
        // Seconds must rise strictly and every value must stay in range. Rows 0,40,12.5,4.1 then
        // 5,42,12.4,4.0 pass, but a repeated second or a signal of 101 fails; isfinite rejects
        // infinite or NaN volts.
        const bool plausible = ok && okSignal && okSupply && okBattery && step.second >= 0 && step.signal >= 0 &&
                               step.signal <= 100 && std::isfinite(step.supply) && step.supply >= 0 &&
                               step.supply <= 100 && std::isfinite(step.battery) && step.battery >= 0 &&
                               step.battery <= 100 && (read.isEmpty() || step.second > read.back().second);
        if (!plausible) {
            if (error)
                *error = QStringLiteral("--status-profile: %1 line %2: expected \"second,signal,supply,battery\" "
                                        "with seconds rising, signal 0-100 and volts 0-100")
                             .arg(path)
                             .arg(lineNo);
            return false;
        }
        read.append(step);
    }
    steps = std::move(read);
    return true;
}

void AddSimOptions(QCommandLineParser& p) {
    for (const SimOption& o : kSimOptions) {
        // Options shared with the tool get no simulated-unit tag, since the tool uses them as
        // well.
        const QString about = (o.alsoTool ? QString() : QStringLiteral("[simulated unit only] ")) + QLatin1String(o.about);
        if (*o.value)
            p.addOption({QLatin1String(o.name), about, QLatin1String(o.value)});
        else
            p.addOption({QLatin1String(o.name), about});
    }
}

// Returns the simulated-unit-only options that are present, written as typed, such as "--fw".
// Options shared with the tool are never reported.
QStringList SimOptionsGiven(const QCommandLineParser& p) {
    QStringList given;
    for (const SimOption& o : kSimOptions)
        if (!o.alsoTool && p.isSet(QLatin1String(o.name))) given.append(QStringLiteral("--") + QLatin1String(o.name));
    return given;
}

bool ReadSimOptions(const QCommandLineParser& p, SimOptions& o, QString* error) {
    // Each number is checked before it is converted: a finite value inside the option's range.
    bool ok = true;
    // Both lambdas do nothing once ok is false or the option is absent. The first bad value
    // therefore stops the rest and keeps the message CliNumbers wrote, and an absent option leaves
    // the default in place.
    const auto version = [&](const char* name, double& target) {
        if (!ok || !p.isSet(QLatin1String(name))) return;
        ok = CliNumbers::Real(QLatin1String(name), p.value(QLatin1String(name)), 0, kMaxVersion, &target, error);
    };
    const auto count = [&](const char* name, int& target, int min, int max) {
        if (!ok || !p.isSet(QLatin1String(name))) return;
        ok = CliNumbers::Int(QLatin1String(name), p.value(QLatin1String(name)), min, max, &target, error);
    };
    // This is the upper bound for counts that have no limit of their own.
    constexpr int kAny = std::numeric_limits<int>::max();
    version("fw", o.firmware);
    version("hw", o.hardware);
    count("drop-ack", o.dropAckEvery, 0, kAny);
    count("corrupt-crc", o.corruptCrcEvery, 0, kAny);
    count("delay", o.replyDelayMs, 0, kMaxDelayMs);
    count("fw-cancel-at", o.firmwareUpdate.cancelAtBlock, 0, kAny);
    count("fw-stall-at", o.firmwareUpdate.stallAtBlock, 0, kAny);
    // Values are written into o as they pass, so on failure o can already be partly changed.
    if (!ok) return false;
    if (p.isSet(QStringLiteral("fw-key"))) {
        // An empty result from ParseKey is taken as a failed parse.
        o.firmwareUpdate.positionKey = FirmwarePack::ParseKey(p.value(QStringLiteral("fw-key")));
        if (o.firmwareUpdate.positionKey.isEmpty()) {
            if (error) *error = QStringLiteral("--fw-key needs 12 decimal values 0-255 separated by commas");
            return false;
        }
    }
    if (p.isSet(QStringLiteral("fw-order"))) {
        const QString order = p.value(QStringLiteral("fw-order"));
        using Order = SimFirmwareOptions::Order;
        if (order == QLatin1String("in-order")) o.firmwareUpdate.order = Order::InOrder;
        else if (order == QLatin1String("out-of-order")) o.firmwareUpdate.order = Order::OutOfOrder;
        else if (order == QLatin1String("repeated")) o.firmwareUpdate.order = Order::Repeated;
        else {
            if (error) *error = QStringLiteral("--fw-order takes in-order, out-of-order or repeated");
            return false;
        }
    }
    count("dump-block", o.dumpBlockSize, 1, kMaxDumpBlock);
    count("factory-reset", o.factoryResetAnnouncements, 0, 2);
    count("lose-link-at", o.loseLinkAtFrame, 0, kAny);
    count("flood-at", o.floodAtFrame, 0, kAny);
    count("events", o.eventCount, 0, kMaxEvents);
    count("numbers", o.filledSlots, 0, SimNumbers::kSlots);
    count("status-interval", o.statusIntervalMs, 0, kMaxDelayMs);
    count("status-burst", o.statusBurst, 1, kMaxBurst);
    count("inputs", o.inputBits, 0, 15);
    if (!ok) return false;
    // This option is repeatable, and each value adds one toggle; for example, 2:500 changes input
    // 2 every half second. Passing nullptr discards CliNumbers' message so that the option's own
    // wording below is used.
    for (const QString& t : p.values(QStringLiteral("toggle-input"))) {
        const QStringList parts = t.split(QLatin1Char(':'));
        int input = 0, ms = 0;
        if (parts.size() != 2 || !CliNumbers::Int(QStringLiteral("toggle-input"), parts[0], 1, 4, &input, nullptr) ||
            !CliNumbers::Int(QStringLiteral("toggle-input"), parts[1], 1, kMaxDelayMs, &ms, nullptr)) {
            if (error) *error = QStringLiteral("--toggle-input needs N:MS, an input 1-4 and milliseconds");
            return false;
        }
        o.inputToggles.append({input, ms});
    }
    if (p.isSet(QStringLiteral("supply-dip"))) {
        const QStringList parts = p.value(QStringLiteral("supply-dip")).split(QLatin1Char(':'));
        // split always yields at least one part, so parts[0] exists. S ranges over 0-86,400
        // seconds and D over 1-86,400; without D, the duration already in o stays.
        if (parts.size() > 2 ||
            !CliNumbers::Int(QStringLiteral("supply-dip"), parts[0], 0, kMaxDelayMs / 1000, &o.supplyDipAtSecond, nullptr) ||
            (parts.size() == 2 &&
             !CliNumbers::Int(QStringLiteral("supply-dip"), parts[1], 1, kMaxDelayMs / 1000, &o.supplyDipSeconds, nullptr))) {
            if (error) *error = QStringLiteral("--supply-dip needs S or S:D, the second after start and how many seconds");
            return false;
        }
    }
    count("call-after", o.callAfterSeconds, 0, kMaxDelayMs / 1000);
    if (!ok) return false;
    // The profile is read straight into o.statusProfile, which changes only on success.
    if (p.isSet(QStringLiteral("status-profile")) &&
        !ReadStatusProfile(p.value(QStringLiteral("status-profile")), o.statusProfile, error))
        return false;
    // Switches only turn features on, so leaving one out keeps whatever o already held.
    if (p.isSet(QStringLiteral("signal-wander"))) o.signalWander = true;
    if (p.isSet(QStringLiteral("bootloader"))) o.bootloader = true;
    if (p.isSet(QStringLiteral("clock-stuck"))) o.clockKeepsTime = true;
    if (p.isSet(QStringLiteral("status-fields"))) {
        // This is set even when the value is empty, which the help text allows.
        o.statusRewritten = true;
        o.statusArguments = p.value(QStringLiteral("status-fields")).toLatin1();
    }
    if (p.isSet(QStringLiteral("recorder-report"))) o.recorderReport = p.value(QStringLiteral("recorder-report")).toLatin1();
    if (p.isSet(QStringLiteral("serial"))) o.serialNumber = p.value(QStringLiteral("serial"));
    // The name is cut to 40 characters, the limit named in the help text.
    if (p.isSet(QStringLiteral("device-name"))) o.deviceName = p.value(QStringLiteral("device-name")).left(40);
    if (p.isSet(QStringLiteral("sim-id"))) o.simId = p.value(QStringLiteral("sim-id"));
    if (p.isSet(QStringLiteral("operator"))) o.operatorId = p.value(QStringLiteral("operator"));
    // Command numbers, each given once an option.
    const auto commands = [&](const char* name, QSet<int>& target) {
        // Each repeat adds one number from 0 to 9999 to the set, so duplicates collapse. The first
        // bad number ends reading with an error.
        for (const QString& c : p.values(QLatin1String(name))) {
            int cmd = 0;
            if (!CliNumbers::Int(QLatin1String(name), c, 0, kMaxCommand, &cmd, nullptr)) {
                if (error) *error = QStringLiteral("--%1 needs a command number from 0 to %2").arg(QLatin1String(name)).arg(kMaxCommand);
                return false;
            }
            target.insert(cmd);
        }
        return true;
    };
    if (!commands("silent", o.silentCommands) || !commands("dump-without", o.dumpWithout)) return false;
    return true;
}

// Fills a device's settings, numbers and recorder with sample content, and keeps the device name
// when the options already gave one.
void LoadDemoContent(SimDevice& device) {
    SimSettings::State& st = device.Settings().GetState();
    if (device.Options().deviceName.isEmpty()) st.deviceName = "LIFT-2 BLOCK A";
    st.reportHours = 24;
    st.reportType = 1;
    st.inputs[0].name = "Alarm button";
    st.inputs[1].name = "Door contact";
    st.outputs[0].name = "Siren";
    SimNumbers& n = device.Numbers();
    // The fields follow Slot: number, incomingCall, actionIn1, actionIn2, smsOut1, smsOut2,
    // actionIn3, actionIn4, smsOut3. Slot 6 is an additional slot with call mode 2.
    n.At(1) = {"+359888100200", 1, 1, 1, 1, 1, 0, 0, 0};
    n.At(2) = {"+359888300400", 1, 1, 0, 0, 0, 0, 0, 0};
    n.At(3) = {"00359887111222", 2, 0, 1, 0, 1, 0, 0, 0};
    n.At(6) = {"+359878555666", 2};
    SimRecorder::State& voice = device.Recorder().GetState();
    voice.recordings = 1;
    voice.durationMs = 4000;
    // This is sized for the 4-second duration above, plus 6 bytes.
    voice.bytes = 6 + 4 * SimRecorder::kBytesPerSecond;
}

}  // namespace corvex::sim
