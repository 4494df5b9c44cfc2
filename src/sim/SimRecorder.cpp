/*
 * Runs the recorder as a state machine over state_: request 456 reports its counters, and 455
 * carries a command whose first argument picks start, stop, delete, play or stop playback. The
 * single-shot timers limit_ and playback_ make the transitions nobody asks for. limit_ ends a
 * recording after kMaxRecordingMs through FinishRecording, and playback_ ends playback after the
 * recording's length through EndPlayback; each then sends its report unsolicited. Both requests
 * stay unanswered below firmware 4.11.
 */
#include "sim/SimRecorder.h"

#include "protocol/Versions.h"
#include "sim/SimDevice.h"

namespace corvex::sim {

SimRecorder::SimRecorder(SimDevice& device) : device_(device) {
    limit_.setSingleShot(true);
    limit_.setInterval(kMaxRecordingMs);
    connect(&limit_, &QTimer::timeout, this, &SimRecorder::FinishRecording);
    playback_.setSingleShot(true);
    connect(&playback_, &QTimer::timeout, this, &SimRecorder::EndPlayback);
    device_.Register(456, [this](const ParsedFrame&) -> QList<QByteArray> {
        if (!Present()) return {};
        // A recorderReport option replaces the whole report with its comma-separated fields, sent
        // as they stand.
        if (!device_.Options().recorderReport.isEmpty()) return {Report(device_.Options().recorderReport.split(','))};
        return {Report({"+CREC: 7", QByteArray::number(state_.recordings), QByteArray::number(state_.bytes)})};
    });
    device_.Register(455, [this](const ParsedFrame& f) -> QList<QByteArray> {
        if (!Present()) return {};
        QList<QByteArray> args = f.pieces.mid(2);
        // Cuts the CRC trailer from '*' on, so a last piece "1*" followed by its checksum becomes
        // "1".
        if (!args.isEmpty()) args.last() = args.last().left(args.last().indexOf('*') < 0 ? args.last().size()
                                                                                         : args.last().indexOf('*'));
        return Command(args);
    });
}

bool SimRecorder::Present() const {
    return device_.UnitVersions().FwAtLeast(4.11);
}

QByteArray SimRecorder::Report(const QList<QByteArray>& pieces) { return device_.Frame(454, pieces); }

QList<QByteArray> SimRecorder::Command(const QList<QByteArray>& args) {
    const QByteArray what = args.value(0);
    if (what == "1") {
        // A new recording replaces the old one.
        playback_.stop();
        state_ = {};
        state_.mode = Mode::Recording;
        since_.start();
        limit_.start();
        return {};
    }
    if (what == "2") {
        if (state_.mode != Mode::Recording) return {};
        limit_.stop();
        state_.mode = Mode::Idle;
        // At least 1 ms, so a stop right after a start still leaves a recording with a length.
        state_.durationMs = int(qMax<qint64>(since_.elapsed(), 1));
        // Example: 2500 ms gives 6 + 2500 * 1600 / 1000 = 4006 bytes, and (2500 + 999) / 1000 = 3
        // seconds in the report.
        state_.bytes = 6 + int(qint64(state_.durationMs) * kBytesPerSecond / 1000);
        state_.recordings = 1;
        return {Report({"+CREC: 2", "1", "3", QByteArray::number((state_.durationMs + 999) / 1000),
                        QByteArray::number(state_.bytes)})};
    }
    if (what == "3") {
        playback_.stop();
        limit_.stop();
        state_ = {};
        return {};
    }
    if (what == "4") {
        // Playback needs a stored recording and an idle recorder; during a recording or a playback
        // this is an error.
        if (state_.recordings == 0 || state_.mode != Mode::Idle) return {Report({"ERROR"})};
        state_.mode = Mode::Playing;
        // Playback lasts as long as the recording, but never less than 200 ms.
        playback_.start(qMax(state_.durationMs, 200));
        return {};
    }
    if (what == "5") {
        if (state_.mode != Mode::Playing) return {};
        playback_.stop();
        state_.mode = Mode::Idle;
        return {Report({"+CREC: 0"})};
    }
    return {Report({"ERROR"})};
}

void SimRecorder::FinishRecording() {
    // Reports a recording that ran out of time as a stop command would; when nothing is recording,
    // Command returns nothing and nothing is sent.
    const QList<QByteArray> lines = Command({"2"});
    for (const QByteArray& l : lines) device_.SendUnsolicited(l);
}

void SimRecorder::EndPlayback() {
    if (state_.mode != Mode::Playing) return;
    state_.mode = Mode::Idle;
    device_.SendUnsolicited(Report({"+CREC: 0"}));
}

}  // namespace corvex::sim
