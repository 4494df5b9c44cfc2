#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <deque>

class QSocketNotifier;

namespace corvex::sim {

class SimDevice;

// Serves a simulated device on the master side of a pseudo-terminal, so the tool reaches it
// through its real serial code by the slave path.
class PtySimHost : public QObject {
    Q_OBJECT
public:
    explicit PtySimHost(SimDevice& device, QObject* parent = nullptr);
    ~PtySimHost() override;

    bool Start(QString* error);
    QString SlavePath() const { return slavePath_; }
    // Also reachable under a fixed name (a symbolic link to the slave).
    bool CreateLink(const QString& linkPath, QString* error);

    // Paces both directions as a serial line of this many baud (10 bits a byte) would carry
    // them: a line reaches the unit, or the tool, when its last byte would have. 0: no pacing.
    void SetBaud(int baud) { baud_ = baud; }
    // Bytes carried each way since the last reset (tool to unit, unit to tool).
    qint64 BytesIn() const { return bytesIn_; }
    qint64 BytesOut() const { return bytesOut_; }
    void ResetCounters(qint64 in = 0, qint64 out = 0) {
        bytesIn_ = in;
        bytesOut_ = out;
    }

private:
    struct Paced {
        qint64 dueNs;
        QByteArray bytes;
        bool toUnit;
    };
    void OnReadable();
    void WriteAll(const QByteArray& bytes);
    void WriteNow(const QByteArray& bytes);
    void Schedule(const QByteArray& bytes, bool toUnit);
    void ArmTimer();
    void OnTimer();
    void Flush();

    SimDevice& device_;
    int master_ = -1;
    int slaveKeeper_ = -1;  // keeps the slave side alive between the tool's opens
    QString slavePath_;
    QString linkPath_;
    QSocketNotifier* notifier_ = nullptr;
    int baud_ = 0;
    qint64 bytesIn_ = 0;
    qint64 bytesOut_ = 0;
    // The two directions of the wire: when each is free again, and what is on its way.
    QElapsedTimer clock_;
    qint64 inFreeNs_ = 0;
    qint64 outFreeNs_ = 0;
    std::deque<Paced> paced_;  // by due time
    int timerFd_ = -1;         // nanosecond timer: a millisecond one would add idle gaps of its own
    QSocketNotifier* timerNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    QByteArray outgoing_;
};

}  // namespace corvex::sim
