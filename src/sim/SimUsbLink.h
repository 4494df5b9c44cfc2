#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

namespace corvex {
class MemoryHidBus;
class MemoryHidUnit;
class Transport;
}  // namespace corvex

namespace corvex::sim {

class SimDevice;

// The simulated unit plugged into an in-memory USB bus. It speaks the unit's report framing:
// the tool's output reports are stripped of report ID and padding and fed to the device; what
// the device sends goes out in input reports, whole lines per message, the last report of a
// message padded with zeros (an extra zero report when the text fills the last one exactly).
// The report sizes come from the unit's report descriptor.
class SimUsbLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kPayload = 64;
    // Messages carry whole lines up to this size, well inside the tool's receive buffer.
    static constexpr int kMaxMessage = 1024;

    explicit SimUsbLink(SimDevice& device, QByteArray reportDescriptor = ReportDescriptor(kPayload, kPayload),
                        QObject* parent = nullptr);
    ~SimUsbLink() override;

    // A vendor-defined descriptor without report IDs: one input and one output report of the
    // given payload sizes.
    static QByteArray ReportDescriptor(int inputPayload, int outputPayload);

    std::shared_ptr<MemoryHidBus> Bus() const { return bus_; }
    MemoryHidUnit& Unit() const { return *unit_; }
    int InputPayload() const { return inputPayload_; }

    // The tool's side: a USB transport that reaches this unit.
    std::unique_ptr<Transport> CreateTransport() const;

    // Pulled out (stays out until Plug).
    void Unplug();
    void Plug();
    // Drops off the bus and enumerates again after downMs, as a unit does when it restarts.
    void Restart(int downMs);
    // One raw input report, for framing tests.
    void SendRawReport(const QByteArray& report);

private:
    void SendToTool(const QByteArray& bytes);
    void SendMessage(const QByteArray& message);

    SimDevice& device_;
    std::shared_ptr<MemoryHidBus> bus_;
    std::shared_ptr<MemoryHidUnit> unit_;
    int inputPayload_ = kPayload;
};

}  // namespace corvex::sim
