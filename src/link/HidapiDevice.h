#pragma once

#include "link/HidDevice.h"

namespace corvex {

// A unit on this machine's USB: hidapi finds it (vendor, product, serial) and gives its hidraw
// node; reports are written to and read from that node. The output report length comes from
// the report descriptor the kernel publishes beside the node.
//
// The node is used directly rather than through hidapi's device handle because that handle
// keeps one error string that a read and a write change without a lock, and the reader thread
// reads while the user-interface thread writes. Reading directly also lets Close wake a read
// that waits for a report.
class HidapiDevice : public HidDevice {
public:
    HidapiDevice();
    ~HidapiDevice() override;
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    // False when the HID layer could not be initialised; opening then finds nothing.
    bool Initialised() const { return initialised_; }

    QList<HidUnitInfo> Enumerate(quint16 vendorId, quint16 productId) override;
    HidUnitInfo OpenedUnit() const override { return opened_; }
    OpenResult Open(const HidMatch& match, QString* detail) override;
    void Close() override;
    bool IsOpen() const override { return fd_ >= 0; }
    int OutputReportLength() const override { return outputLength_; }
    bool NumberedReports() const override { return numbered_; }
    int OutputReportId() const override { return outputId_; }
    int WriteReport(const quint8* report, int length) override;
    int ReadReport(quint8* buffer, int size, int timeoutMs) override;
    void InterruptRead() override;

    // The descriptor of a hidraw node ("/dev/hidraw3") as the kernel publishes it in sysfs.
    static QByteArray ReadSysfsDescriptor(const QString& nodePath, QString* error);
    // Where the unit of a hidraw node is plugged in: the USB port chain ("1-1.2"), which stays
    // the same when the unit restarts and its node changes; empty when sysfs does not tell.
    static QString PhysicalPath(const QString& nodePath);

private:
    bool initialised_ = false;
    int fd_ = -1;
    int wakeFd_ = -1;  // eventfd that ends a waiting read
    int outputLength_ = 0;
    bool numbered_ = false;
    int outputId_ = 0;
    HidUnitInfo opened_;
};

}  // namespace corvex
