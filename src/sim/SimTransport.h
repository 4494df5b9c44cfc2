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

private:
    SimDevice& device_;
    QString name_;
    bool open_ = false;
    LineSplitter splitter_;
};

}  // namespace corvex::sim
