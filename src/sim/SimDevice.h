#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

#include "link/Frame.h"
#include "link/LineSplitter.h"
#include "protocol/Versions.h"
#include "sim/SimFirmware.h"

namespace corvex::sim {

class SimConfig;
class SimEvents;
class SimClock;
class SimNumbers;
class SimRecorder;
class SimSettings;
class SimStatus;

// One row of a status profile: from this second after start the unit reports these values.
struct SimStatusStep {
    int second = 0;
    int signal = 0;
    double supply = 0;
    double battery = 0;
};

struct SimOptions {
    double firmware = 4.21;
    double hardware = 4.3;
    bool bootloader = false;
    QString identityText;  // empty: built from the versions
    QString serialNumber = QStringLiteral("CVX0012345");
    QString simId = QStringLiteral("8935901990012345678");
    QString operatorId = QStringLiteral("28401");

    // Fault injection.
    int dropAckEvery = 0;             // the Nth, 2Nth, ... acknowledgement is not sent
    QSet<int> silentCommands;         // neither acknowledged nor answered
    QSet<int> noReplyCommands;        // acknowledged but never answered
    QSet<int> dumpWithout;            // groups (by read command) the settings dump leaves out
    int corruptCrcEvery = 0;          // every Nth line sent carries a wrong CRC
    int replyDelayMs = 0;             // everything the device sends is delayed
    int loseLinkAtFrame = 0;          // the link drops when the Nth frame arrives
    bool replyBeforeAck = false;      // replies come before the acknowledgement
    int floodAtFrame = 0;             // when the Nth frame arrives, floodCount messages (command 5) follow
    int floodCount = 5000;

    // Configuration: bytes of dump text per block; the factory reset's announcements (0 none,
    // 1 "Resetting..." then "Reset complete.", 2 "Resetting..." twice) and their spacing.
    int dumpBlockSize = 96;
    int factoryResetAnnouncements = 1;
    int factoryResetStepMs = 150;
    int eventCount = 300;             // length of the made-up event log
    int filledSlots = 0;              // number slots 1..N in use at start
    QString deviceName;               // the device name at start; empty keeps the default
    // Live state.
    int statusIntervalMs = 0;             // status frames sent unasked (firmware 4); 0: none
    int statusBurst = 1;                  // frames per interval, for floods
    int inputBits = 0;                    // active inputs at start, bit 0 = input 1
    QList<QPair<int, int>> inputToggles;  // input N changes every MS milliseconds
    // Curves that move, counted from the unit's start: the signal wanders around its value; the
    // supply drops to supplyDipVolts for supplyDipSeconds from a chosen second (-1: never); a
    // profile sets signal, supply and battery from given seconds on; an outgoing call is logged
    // after callAfterSeconds (0: none).
    bool signalWander = false;
    int supplyDipAtSecond = -1;
    int supplyDipSeconds = 10;
    double supplyDipVolts = 6.5;
    QList<SimStatusStep> statusProfile;
    int callAfterSeconds = 0;

    // Rewritten frames of a faulty unit: the clock acknowledges a set and keeps its time; the
    // status frame (41) carries these arguments instead of its own (null: its own); the
    // recorder answers its state query (456) with this status piece (null: its own).
    bool clockKeepsTime = false;
    int clockSetOffsetSeconds = 0;  // a set is taken this far off (a time-zone slip)
    bool statusRewritten = false;
    QByteArray statusArguments;
    QByteArray recorderReport;

    SimFirmwareOptions firmwareUpdate;
};

// A protocol peer that behaves like a unit: it acknowledges every frame with command 30,
// answers read requests and stores what is written. Bytes go in through Receive(); everything
// the device says comes out of send(), in order, after the configured delay.
class SimDevice : public QObject {
    Q_OBJECT
public:
    explicit SimDevice(SimOptions options = {}, QObject* parent = nullptr);
    ~SimDevice() override;

    SimOptions& Options() { return options_; }
    const SimOptions& Options() const { return options_; }
    // The versions the unit reports, for the rules that depend on them.
    Versions UnitVersions() const { return {options_.firmware, options_.hardware}; }
    // The 500 number slots.
    SimNumbers& Numbers() { return *numbers_; }

    // Bytes written by the tool; complete lines are handled at once.
    void Receive(QByteArrayView bytes);
    // The lines the device would answer to one line, without delay and faults (tests).
    QList<QByteArray> Answer(const QByteArray& line);
    // A line the device sends on its own (status, announcements).
    void SendUnsolicited(const QByteArray& line);

    // Every frame received so far, in order, as accepted frames.
    const QList<ParsedFrame>& Received() const { return received_; }
    QList<quint16> ReceivedCommands() const;
    void ClearReceived() { received_.clear(); }
    // Lines received since the start, the count loseLinkAtFrame and floodAtFrame go by.
    int FrameCount() const { return frameCount_; }

    // A device frame: "$$" cmd "," device id "," args, closed with a CRC.
    QByteArray Frame(quint16 cmd, const QList<QByteArray>& args = {});
    QString IdentityText() const;

    using Handler = std::function<QList<QByteArray>(const ParsedFrame&)>;
    // Later features register their commands here.
    void Register(quint16 cmd, Handler handler) { handlers_.insert(cmd, std::move(handler)); }

    // The settings of the setup and in/out tabs, the status frame and the recorder state.
    SimSettings& Settings() { return *settings_; }
    // The settings dump, factory reset and restart.
    SimConfig& Config() { return *config_; }
    // The event log and its paged read.
    SimEvents& Events() { return *events_; }
    // Inputs, outputs, voltages; the voice recorder; the real-time clock.
    SimStatus& Status() { return *status_; }
    SimRecorder& Recorder() { return *recorder_; }
    SimClock& Clock() { return *clock_; }
    // The loader: switch, block requests, the received image checked.
    SimFirmware& Firmware() { return *firmware_; }

signals:
    // One line including CR LF.
    void send(const QByteArray& bytes);
    void linkLossRequested();
    // The unit restarts (into its loader or back into its firmware): on USB it drops off the
    // bus and enumerates again after downMs.
    void restartRequested(int downMs);

private:
    void Emit(const QList<QByteArray>& lines);
    QByteArray MaybeCorrupt(QByteArray line);
    void RegisterIdentity();

    SimOptions options_;
    LineSplitter splitter_;
    QHash<quint16, Handler> handlers_;
    QList<ParsedFrame> received_;
    MsgIdCounter deviceIds_;
    int ackCount_ = 0;
    int sentCount_ = 0;
    int frameCount_ = 0;
    std::unique_ptr<SimSettings> settings_;
    std::unique_ptr<SimNumbers> numbers_;
    std::unique_ptr<SimConfig> config_;
    std::unique_ptr<SimEvents> events_;
    std::unique_ptr<SimStatus> status_;
    std::unique_ptr<SimRecorder> recorder_;
    std::unique_ptr<SimClock> clock_;
    SimFirmware* firmware_ = nullptr;  // a child
};

}  // namespace corvex::sim
