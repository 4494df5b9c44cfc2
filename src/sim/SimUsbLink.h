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

    explicit SimUsbLink(SimDevice& device, QByteArray reportDescriptor = ReportDescriptor(kPayload, kPayload, 0),
                        QObject* parent = nullptr);
    // Plugged into a bus shared with other units (two units on one machine).
    SimUsbLink(SimDevice& device, std::shared_ptr<MemoryHidBus> bus,
               QByteArray reportDescriptor = ReportDescriptor(kPayload, kPayload, 0), QObject* parent = nullptr);
    ~SimUsbLink() override;

    // A vendor-defined descriptor: one input and one output report of the given payload sizes,
    // without report IDs, or with these IDs when reportId is not 0.
    static QByteArray ReportDescriptor(int inputPayload, int outputPayload, int reportId = 0);

    std::shared_ptr<MemoryHidBus> Bus() const { return bus_; }
    MemoryHidUnit& Unit() const { return *unit_; }
    int InputPayload() const { return inputPayload_; }

    // The tool's side: a USB transport on this unit's bus, filtered as the port name says
    // ("USB": the first unit on the bus, "usb:SERIAL": that one).
    std::unique_ptr<Transport> CreateTransport(const QString& portName = QStringLiteral("USB")) const;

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
    int inputReportId_ = 0;  // prefixed to every input report when the descriptor numbers them
};

}  // namespace corvex::sim
