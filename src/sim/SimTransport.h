#pragma once

#include "link/LineSplitter.h"
#include "link/Transport.h"

namespace corvex::sim {

class SimDevice;

// The simulated device inside the tool's process: what the tool writes reaches the device,
// what the device sends arrives as received lines.
class SimTransport : public corvex::Transport {
    Q_OBJECT
public:
    explicit SimTransport(SimDevice& device, const QString& name = QStringLiteral("SIM"), QObject* parent = nullptr);

    bool Open(QString* error) override;
    void Close() override;
    bool IsOpen() const override { return open_; }
    bool Write(const QByteArray& bytes) override;
    QString Name() const override { return name_; }
    // Like a serial line, whose wire stays when the unit restarts (its loader and back): the
    // link is not lost then. By default a restart ends the link, as the USB bus would.
    void KeepLinkOnRestart() { keepOnRestart_ = true; }

private:
    SimDevice& device_;
    QString name_;
    bool open_ = false;
    bool keepOnRestart_ = false;
    LineSplitter splitter_;
};

}  // namespace corvex::sim
