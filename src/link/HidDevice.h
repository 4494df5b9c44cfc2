#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace corvex {

// Which unit to open: the first HID device with these identifiers and, when serial or path is
// not empty, that serial number and that physical place (the USB port it is plugged into).
struct HidMatch {
    static constexpr quint16 kCorvexVendorId = 0x0483;
    static constexpr quint16 kCorvexProductId = 0x5750;

    quint16 vendorId = kCorvexVendorId;
    quint16 productId = kCorvexProductId;
    QString serial;
    QString path;
};

// One unit as enumeration finds it. path is the physical place (USB bus and port chain), which
// stays the same when the unit restarts, unlike the device node.
struct HidUnitInfo {
    QString serial;
    QString path;
    QString product;
};

// One HID device as the transport uses it: output reports out, input reports in.
//
// Threads: ReadReport runs on the transport's reader thread, everything else on the thread that
// owns the object. The caller never runs Close while a ReadReport is in progress; WriteReport may
// run while the reader is inside ReadReport, and so may InterruptRead.
class HidDevice {
public:
    enum class OpenResult {
        Opened,
        NotFound,        // no device matches
        NoOutputReport,  // found, but its descriptor declares no output report
        AccessDenied,    // found, but this user may not open it
        Failed,          // found, could not be opened for another reason
    };

    virtual ~HidDevice() = default;

    // Every interface with these identifiers, in the order Open tries them (a unit with several
    // HID interfaces shows once per interface).
    virtual QList<HidUnitInfo> Enumerate(quint16 /*vendorId*/, quint16 /*productId*/) { return {}; }
    // The unit opened last (kept after Close, so it can be opened again by serial or path).
    virtual HidUnitInfo OpenedUnit() const { return {}; }

    // detail: a reason for the log when the result is not Opened.
    virtual OpenResult Open(const HidMatch& match, QString* detail) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Longest output report in bytes, including the report-ID byte; 0 while closed.
    virtual int OutputReportLength() const = 0;
    // Whether the descriptor numbers its reports: input reports then arrive with their ID byte
    // first and output reports go out with OutputReportId as their first byte.
    virtual bool NumberedReports() const { return false; }
    virtual int OutputReportId() const { return 0; }
    // One whole output report, report-ID byte first. Bytes written, or negative on failure.
    virtual int WriteReport(const quint8* report, int length) = 0;
    // One input report without its report-ID byte: the number of bytes, 0 when none arrived
    // within timeoutMs (or the read was interrupted), negative when the device failed or left.
    virtual int ReadReport(quint8* buffer, int size, int timeoutMs) = 0;
    // Makes a ReadReport in progress (or the next one) return 0 at once, so closing does not
    // wait for the read's time-out.
    virtual void InterruptRead() {}
};

}  // namespace corvex
