#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "link/HidDevice.h"

namespace corvex {

// The device end of an in-memory USB connection: a unit with identifiers and a report
// descriptor that can be plugged in and pulled out. The simulated unit queues input reports
// here and gets the tool's output reports through its handler; the tool reaches it through
// MemoryHidDevice. Thread-safe.
class MemoryHidUnit {
public:
    // Output reports as written by the tool, report-ID byte first; called on the writer's thread.
    using OutputHandler = std::function<void(QByteArrayView report)>;

    explicit MemoryHidUnit(QByteArray reportDescriptor, quint16 vendorId = HidMatch::kCorvexVendorId,
                           quint16 productId = HidMatch::kCorvexProductId, QString serial = {});

    quint16 VendorId() const { return vendorId_; }
    quint16 ProductId() const { return productId_; }
    QString Serial() const { return serial_; }
    QByteArray ReportDescriptor() const { return descriptor_; }
    // The USB port it is plugged into ("1-2"); the bus gives one when none was set. A unit with
    // several HID interfaces is several MemoryHidUnits with the same serial and path.
    QString PhysicalPath() const;
    void SetPhysicalPath(const QString& path);
    QString Product() const;
    void SetProduct(const QString& product);

    void SetOutputHandler(OutputHandler handler);
    // One input report as the device sends it, without a report-ID byte. Dropped while unplugged.
    void SendInputReport(QByteArrayView report);

    // Pulled out: writes through every handle opened before fail at once; reads first hand over
    // what was already queued (as the kernel keeps a hidraw node's reports), then fail.
    void Unplug();
    // Plugged in again (a new enumeration): the tool has to open it afresh.
    void Plug();
    bool Plugged() const;
    // The next read fails once, as an I/O error does, while the unit stays plugged in.
    void FailNextRead();
    // Opening is refused as a missing permission would refuse it.
    void SetAccessDenied(bool denied);
    bool AccessDenied() const;

    // Host side, used by MemoryHidDevice. Input that arrives while the tool has no handle open
    // is lost, as the kernel drops reports nobody reads.
    quint64 Generation() const;
    quint64 OpenHandle();
    void CloseHandle();
    int Read(quint64 generation, quint8* buffer, int size, int timeoutMs);
    int Write(quint64 generation, const quint8* report, int length);
    void Interrupt();

private:
    const QByteArray descriptor_;
    const quint16 vendorId_;
    const quint16 productId_;
    const QString serial_;

    mutable std::mutex mutex_;
    QString path_;
    QString product_ = QStringLiteral("CORVEX");
    std::condition_variable wake_;
    std::deque<QByteArray> input_;
    OutputHandler output_;
    quint64 generation_ = 1;
    bool plugged_ = true;
    bool hostOpen_ = false;
    bool failNextRead_ = false;
    bool interrupted_ = false;
    bool accessDenied_ = false;
};

// The units one in-memory "machine" has plugged in, in enumeration order.
class MemoryHidBus {
public:
    // A unit without a physical path gets "1-N", N counting the attached units.
    void Attach(std::shared_ptr<MemoryHidUnit> unit);
    std::vector<std::shared_ptr<MemoryHidUnit>> Units() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<MemoryHidUnit>> units_;
};

// The tool's end: a HidDevice that opens the first matching unit on a bus. The output report
// length comes from the unit's report descriptor, as on real hardware.
class MemoryHidDevice : public HidDevice {
public:
    explicit MemoryHidDevice(std::shared_ptr<MemoryHidBus> bus);

    QList<HidUnitInfo> Enumerate(quint16 vendorId, quint16 productId) override;
    HidUnitInfo OpenedUnit() const override { return opened_; }
    OpenResult Open(const HidMatch& match, QString* detail) override;
    void Close() override;
    bool IsOpen() const override { return unit_ != nullptr; }
    int OutputReportLength() const override { return outputLength_; }
    bool NumberedReports() const override { return numbered_; }
    int OutputReportId() const override { return outputId_; }
    int WriteReport(const quint8* report, int length) override;
    int ReadReport(quint8* buffer, int size, int timeoutMs) override;
    void InterruptRead() override;

private:
    std::shared_ptr<MemoryHidBus> bus_;
    std::shared_ptr<MemoryHidUnit> unit_;
    quint64 generation_ = 0;
    int outputLength_ = 0;
    bool numbered_ = false;
    int outputId_ = 0;
    HidUnitInfo opened_;
};

}  // namespace corvex
