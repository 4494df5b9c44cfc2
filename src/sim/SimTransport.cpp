#include "sim/SimTransport.h"

#include "sim/SimDevice.h"

namespace corvex::sim {

SimTransport::SimTransport(SimDevice& device, const QString& name, QObject* parent)
    : Transport(parent), device_(device), name_(name) {
    connect(&device_, &SimDevice::send, this, [this](const QByteArray& bytes) {
        if (!open_) return;
        for (const QByteArray& line : splitter_.Feed(bytes)) {
            if (!open_) break;
            emit lineReceived(line);
        }
    });
    const auto lose = [this] {
        if (!open_) return;
        open_ = false;
        emit linkLost(QStringLiteral("simulated link loss"));
    };
    connect(&device_, &SimDevice::linkLossRequested, this, lose);
    // In process there is no bus to come back on: a restart ends the link and whoever drives
    // the session opens it again.
    connect(&device_, &SimDevice::restartRequested, this, [this, lose] {
        if (!keepOnRestart_) lose();
    });
}

bool SimTransport::Open(QString*) {
    open_ = true;
    splitter_.Clear();
    return true;
}

void SimTransport::Close() { open_ = false; }

bool SimTransport::Write(const QByteArray& bytes) {
    if (!open_) return false;
    device_.Receive(bytes);
    return true;
}

}  // namespace corvex::sim
