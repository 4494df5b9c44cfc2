/*
 * Stands in for the unit on USB. It attaches an in-memory HID unit to a bus, and CreateTransport
 * gives the tool a USB transport over that same bus. Output reports from the tool lose their first
 * byte and zero padding and go to the device on the device's own thread. What the device sends is
 * cut into whole-line messages and those into fixed-size input reports, with an all-zero report
 * where one is needed to close a message. The device's link-loss and restart signals unplug the
 * unit; a restart plugs it back after its delay.
 */
#include "sim/SimUsbLink.h"

#include <QTimer>

#include "link/HIDComm.h"
#include "link/HidReportDescriptor.h"
#include "link/MemoryHidDevice.h"
#include "link/TransportFactory.h"
#include "sim/SimDevice.h"

namespace corvex::sim {

namespace {

// A global item with the shortest data size that holds the value.
void Item(QByteArray& d, quint8 prefix, quint32 value) {
    // The low two bits of the prefix give the data size, as the HID item format sets: 1 for one
    // byte, 2 for two, 3 for four, little-endian. Example: 300 is written as prefix | 2, then
    // 0x2C, 0x01.
    if (value <= 0xFF) {
        d += char(prefix | 1);
        d += char(value);
    } else if (value <= 0xFFFF) {
        d += char(prefix | 2);
        d += char(value & 0xFF);
        d += char(value >> 8);
    } else {
        d += char(prefix | 3);
        for (int b = 0; b < 4; ++b) d += char((value >> (8 * b)) & 0xFF);
    }
}

}  // namespace

QByteArray SimUsbLink::ReportDescriptor(int inputPayload, int outputPayload, int reportId) {
    QByteArray d;
    d += QByteArray::fromHex("0600FF");  // usage page: vendor defined
    d += QByteArray::fromHex("0901");    // usage 1
    d += QByteArray::fromHex("A101");    // collection: application
    // Without a report ID the reports are unnumbered.
    if (reportId > 0) Item(d, 0x84, quint32(reportId));  // report ID
    d += QByteArray::fromHex("1500");    // logical minimum 0
    d += QByteArray::fromHex("26FF00");  // logical maximum 255
    d += QByteArray::fromHex("7508");    // report size 8
    d += QByteArray::fromHex("0901");
    // The report counts are the payload lengths in bytes, since each field is 8 bits.
    Item(d, 0x94, quint32(inputPayload));  // report count
    d += QByteArray::fromHex("8102");      // input: data, variable, absolute
    d += QByteArray::fromHex("0902");
    Item(d, 0x94, quint32(outputPayload));
    d += QByteArray::fromHex("9102");  // output: data, variable, absolute
    d += QByteArray::fromHex("C0");
    return d;
}

SimUsbLink::SimUsbLink(SimDevice& device, QByteArray reportDescriptor, QObject* parent)
    : SimUsbLink(device, std::make_shared<MemoryHidBus>(), std::move(reportDescriptor), parent) {}

SimUsbLink::SimUsbLink(SimDevice& device, std::shared_ptr<MemoryHidBus> bus, QByteArray reportDescriptor,
                       QObject* parent)
    : QObject(parent), device_(device), bus_(std::move(bus)) {
    HidReportLengths lengths;
    // The payload is the parsed input length less its first byte. A descriptor that fails to
    // parse, or that gives at most one byte, leaves the members as they were.
    if (ParseReportDescriptor(reportDescriptor, &lengths) && lengths.input > 1) {
        inputPayload_ = lengths.input - 1;
        inputReportId_ = lengths.numberedReports ? lengths.inputReportId : 0;
    }
    unit_ = std::make_shared<MemoryHidUnit>(std::move(reportDescriptor), HidMatch::kCorvexVendorId,
                                            HidMatch::kCorvexProductId, device_.Options().serialNumber);
    bus_->Attach(unit_);
    // Reports arrive on the writer's thread; the device lives on its own.
    unit_->SetOutputHandler([this](QByteArrayView report) {
        // Drops the first byte and stops at the first zero: a report holding an ID byte, "AT" and
        // zero padding gives "AT".
        QByteArray text = report.toByteArray().mid(1);
        const qsizetype zero = text.indexOf('\0');
        if (zero >= 0) text.truncate(zero);
        if (text.isEmpty()) return;
        // With AutoConnection, the call runs at once when the writer is on the device's thread and
        // is queued otherwise; text is captured by value so that it outlives the report.
        QMetaObject::invokeMethod(&device_, [this, text] { device_.Receive(text); }, Qt::AutoConnection);
    });
    connect(&device_, &SimDevice::send, this, &SimUsbLink::SendToTool);
    connect(&device_, &SimDevice::linkLossRequested, this, &SimUsbLink::Unplug);
    connect(&device_, &SimDevice::restartRequested, this, &SimUsbLink::Restart);
}

// unit_ is shared and can outlive this object, so its handler, which captures this, is cleared
// first.
SimUsbLink::~SimUsbLink() { unit_->SetOutputHandler({}); }

std::unique_ptr<Transport> SimUsbLink::CreateTransport(const QString& portName) const {
    return CreateUsbTransport(portName, std::make_unique<MemoryHidDevice>(bus_));
}

void SimUsbLink::Unplug() { unit_->Unplug(); }

void SimUsbLink::Plug() { unit_->Plug(); }

void SimUsbLink::Restart(int downMs) {
    unit_->Unplug();
    // A negative delay is taken as 0.
    QTimer::singleShot(std::max(downMs, 0), this, [this] { unit_->Plug(); });
}

void SimUsbLink::SendRawReport(const QByteArray& report) { unit_->SendInputReport(report); }

void SimUsbLink::SendToTool(const QByteArray& bytes) {
    // Whole lines, several to a message while they fit.
    QByteArray message;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', from);
        const qsizetype end = lf < 0 ? bytes.size() : lf + 1;
        const QByteArray line = bytes.mid(from, end - from);
        from = end;
        // A line that would push the message past kMaxMessage sends the earlier lines first. A
        // single longer line still goes as one message of its own, and a last piece without '\n'
        // is sent too.
        if (!message.isEmpty() && message.size() + line.size() > kMaxMessage) {
            SendMessage(message);
            message.clear();
        }
        message += line;
    }
    if (!message.isEmpty()) SendMessage(message);
}

void SimUsbLink::SendMessage(const QByteArray& message) {
    const int p = inputPayload_;
    for (qsizetype at = 0; at < message.size(); at += p) {
        QByteArray report = message.mid(at, p);
        report.append(p - report.size(), '\0');
        if (inputReportId_) report.prepend(char(inputReportId_));
        unit_->SendInputReport(report);
    }
    // A report that ends in 0 closes the message; a full last report needs one more.
    if (message.size() % p == 0) {
        QByteArray report(p, '\0');
        if (inputReportId_) report.prepend(char(inputReportId_));
        unit_->SendInputReport(report);
    }
}

}  // namespace corvex::sim
