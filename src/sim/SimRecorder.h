#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

namespace corvex::sim {

class SimDevice;

// The unit's voice recorder (firmware 4.11 and later): command 455 records, stops, deletes,
// plays; 456 asks for its state, reported with 454 in the recorder's own status texts. A
// recording has a size that grows with its length; playback ends on its own.
class SimRecorder : public QObject {
    Q_OBJECT
public:
    enum class Mode { Idle, Recording, Playing };
    struct State {
        int recordings = 0;
        int bytes = 0;
        int durationMs = 0;
        Mode mode = Mode::Idle;
    };
    static constexpr int kBytesPerSecond = 1600;
    static constexpr int kMaxRecordingMs = 30000;

    explicit SimRecorder(SimDevice& device);

    State& GetState() { return state_; }
    // Ends a running recording as the stop command does, reporting "+CREC: 2".
    void FinishRecording();

private:
    QList<QByteArray> Command(const QList<QByteArray>& args);
    QByteArray Report(const QList<QByteArray>& pieces);
    void EndPlayback();
    bool Present() const;

    SimDevice& device_;
    State state_;
    QElapsedTimer since_;
    QTimer limit_;
    QTimer playback_;
};

}  // namespace corvex::sim
