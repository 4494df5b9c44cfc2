#pragma once

#include "link/HidDevice.h"

#include <memory>

namespace corvex {

// A unit on this machine's USB: hidapi finds it (vendor, product, serial); reports go through
// the system's own handle of the device, so that a read on the reader thread can wait while the
// user-interface thread writes, and Close can wake a waiting read. hidapi's device handle keeps
// one error string that a read and a write change without a lock, so it is not used for I/O.
//
// Linux (HidapiDevicePosix.cpp): the hidraw node, the output report length from the report
// descriptor the kernel publishes beside it, the physical place from sysfs.
// Windows (HidapiDeviceWin.cpp): overlapped ReadFile/WriteFile on the device interface, the
// report lengths and ids from HidP_GetCaps, the physical place from the configuration manager.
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
    bool IsOpen() const override;
    int OutputReportLength() const override { return outputLength_; }
    bool NumberedReports() const override { return numbered_; }
    int OutputReportId() const override { return outputId_; }
    int WriteReport(const quint8* report, int length) override;
    int ReadReport(quint8* buffer, int size, int timeoutMs) override;
    void InterruptRead() override;

    // What to tell a technician whose system does not let this user open the unit.
    static QString PermissionHint();

private:
    // The platform's parts: where a device path is plugged in, and opening one device path
    // (*why: the reason for the log when not Opened).
    static QString PhysicalPlace(const QByteArray& devicePath);
    // hid_init and hid_exit are process-wide: the first device initialises, the last shuts down.
    static bool AcquireHidLayer();
    static void ReleaseHidLayer();
    OpenResult OpenPath(const QByteArray& devicePath, QString* why);

    struct Native;  // the platform's handle of the open device
    bool initialised_ = false;
    std::unique_ptr<Native> native_;
    int outputLength_ = 0;
    bool numbered_ = false;
    int outputId_ = 0;
    HidUnitInfo opened_;
};

}  // namespace corvex
