#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include "link/Frame.h"

namespace corvex::sim {

class SimDevice;

// How the unit's loader behaves during a firmware transfer.
struct SimFirmwareOptions {
    enum class Order { InOrder, OutOfOrder, Repeated };
    Order order = Order::InOrder;
    int cancelAtBlock = 0;    // sends 67 instead of asking for this block
    int stallAtBlock = 0;     // stops asking before this block
    QByteArray positionKey;   // 12 values; empty: the received image is not checked
    int restartDelayMs = 30;  // loader switch: time until the link drops
    int restartDownMs = 100;  // loader switch: time off the bus before the loader enumerates
    // Blocks asked for in exactly this order instead of the order above (0 asks for block 0,
    // -1 for a number that does not read); the image is checked after the last entry.
    QList<int> script;
    // The firmware the unit names after a verified image; 0: the announced version.
    double versionAfterUpdate = 0;
    // After a verified image the unit restarts off the bus for this long (USB); -1: it stays.
    int restartAfterUpdateMs = -1;
};

// The unit's loader: the restart into it on a switch request (63 with count 0; the link drops
// and comes back), the announcement (63), block requests (66) in the chosen order, the blocks
// (65) collected and, after the last one, the image's size and CRC checked against the
// announcement. Cancel (67) and stall options for the tool's error paths.
class SimFirmware : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Receiving, Verified, Mismatch, Cancelled, Stalled };
    Q_ENUM(State)

    struct Status {
        State state = State::Idle;
        int loaderSwitches = 0;
        int announcedVersion = 0;
        int blockCount = 0;
        int blockSize = 0;
        quint32 announcedSize = 0;
        quint16 announcedCrc = 0;
        int requestsSent = 0;
        int blocksReceived = 0;    // block frames taken, repeats included
        int unexpectedBlocks = 0;  // a block that was not the one asked for, or bad hex
        qint64 receivedSize = -1;  // after the last block
        int receivedCrc = -1;
        QList<quint16> requestIds;  // message identifiers of the block requests, in order
        QString Summary() const;
    };

    explicit SimFirmware(SimDevice& device);

    const Status& GetStatus() const { return status_; }
    // The image as the unit assembled it, transfer scrambling removed when a key is set.
    QByteArray ReceivedImage() const { return image_; }

signals:
    // The transfer has ended one way or the other (verified, mismatch, cancelled, stalled).
    void transferEnded(const QString& summary);
    // The announcement of a real transfer arrived (the frame's own length in bytes).
    void transferAnnounced(int frameBytes);

private:
    QList<QByteArray> OnAnnouncement(const ParsedFrame& f);
    QList<QByteArray> OnBlock(const ParsedFrame& f);
    QList<QByteArray> RequestNext();
    void Verify();
    void End(State state);

    SimDevice& device_;
    Status status_;
    QList<int> plan_;
    int planAt_ = 0;
    QMap<int, QByteArray> blocks_;
    QByteArray image_;
};

}  // namespace corvex::sim
