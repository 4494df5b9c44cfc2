/*
 * Simulates a USB HID connection in memory. MemoryHidUnit holds the device-side state behind one
 * mutex, MemoryHidBus lists the units in attach order, and MemoryHidDevice is the host-side
 * HidDevice that opens a matching unit and forwards reads and writes to it. OpenHandle returns the
 * unit's generation number, and every Read and Write carries it; Unplug and Plug bump the
 * generation so that handles opened before become stale. Read blocks on a condition variable that
 * SendInputReport, Unplug, FailNextRead and Interrupt wake. Without an open unit, reads and writes
 * return -1.
 */
#include "link/MemoryHidDevice.h"

#include <chrono>
#include <cstring>

#include "link/HidReportDescriptor.h"

namespace corvex {

MemoryHidUnit::MemoryHidUnit(QByteArray reportDescriptor, quint16 vendorId, quint16 productId, QString serial)
    : descriptor_(std::move(reportDescriptor)), vendorId_(vendorId), productId_(productId), serial_(std::move(serial)) {}

void MemoryHidUnit::SetOutputHandler(OutputHandler handler) {
    std::lock_guard lock(mutex_);
    output_ = std::move(handler);
}

void MemoryHidUnit::SendInputReport(QByteArrayView report) {
    {
        std::lock_guard lock(mutex_);
        // Reports sent while unplugged or while no host handle is open are dropped, and OpenHandle
        // clears the queue anyway.
        if (!plugged_ || !hostOpen_) return;
        input_.emplace_back(report.toByteArray());
    }
    // Wakes a reader blocked in Read so it sees the new report.
    wake_.notify_all();
}

QString MemoryHidUnit::PhysicalPath() const {
    std::lock_guard lock(mutex_);
    return path_;
}

void MemoryHidUnit::SetPhysicalPath(const QString& path) {
    std::lock_guard lock(mutex_);
    path_ = path;
}

QString MemoryHidUnit::Product() const {
    std::lock_guard lock(mutex_);
    return product_;
}

void MemoryHidUnit::SetProduct(const QString& product) {
    std::lock_guard lock(mutex_);
    product_ = product;
}

void MemoryHidUnit::Unplug() {
    {
        std::lock_guard lock(mutex_);
        plugged_ = false;
        hostOpen_ = false;
        // After the bump, every handle's stored generation differs: Write fails at once, and Read
        // returns -1 once the queue is drained.
        ++generation_;
    }
    wake_.notify_all();
}

void MemoryHidUnit::Plug() {
    std::lock_guard lock(mutex_);
    // A second Plug while plugged keeps the generation, so open handles stay valid.
    if (plugged_) return;
    plugged_ = true;
    // Example: at generation 1, Unplug makes it 2 and Plug makes it 3; a handle opened at 1 stays
    // stale, and a new OpenHandle returns 3.
    ++generation_;
}

bool MemoryHidUnit::Plugged() const {
    std::lock_guard lock(mutex_);
    return plugged_;
}

void MemoryHidUnit::FailNextRead() {
    {
        std::lock_guard lock(mutex_);
        failNextRead_ = true;
    }
    wake_.notify_all();
}

void MemoryHidUnit::SetAccessDenied(bool denied) {
    std::lock_guard lock(mutex_);
    accessDenied_ = denied;
}

bool MemoryHidUnit::AccessDenied() const {
    std::lock_guard lock(mutex_);
    return accessDenied_;
}

quint64 MemoryHidUnit::OpenHandle() {
    std::lock_guard lock(mutex_);
    // 0 means no handle. generation_ starts at 1 and only grows, so 0 never names a live handle.
    if (!plugged_) return 0;
    hostOpen_ = true;
    // Anything queued before this open is discarded.
    input_.clear();
    return generation_;
}

void MemoryHidUnit::CloseHandle() {
    std::lock_guard lock(mutex_);
    hostOpen_ = false;
    input_.clear();
}

quint64 MemoryHidUnit::Generation() const {
    std::lock_guard lock(mutex_);
    // Enumerate and Open treat 0 as an absent unit.
    return plugged_ ? generation_ : 0;
}

int MemoryHidUnit::Read(quint64 generation, quint8* buffer, int size, int timeoutMs) {
    std::unique_lock lock(mutex_);
    const auto ready = [&] {
        // The predicate also covers notifications sent before the wait began and spurious wakeups.
        // wait_for returns false only when the timeout passes with the predicate still false, and
        // Read then returns 0.
        return generation != generation_ || failNextRead_ || interrupted_ || !input_.empty();
    };
    if (!wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) return 0;
    // What was queued before the hang-up is still handed over.
    if (generation != generation_ && input_.empty()) return -1;
    // A forced failure is checked before an interrupt. Each flag is reset here, so it affects one
    // read only.
    if (failNextRead_) {
        failNextRead_ = false;
        return -1;
    }
    if (interrupted_) {
        interrupted_ = false;
        return 0;
    }
    if (input_.empty()) return 0;
    const QByteArray report = std::move(input_.front());
    input_.pop_front();
    // hidraw hands over at most the buffer's size of a report; the rest is lost the same way.
    const int n = int(std::min<qsizetype>(report.size(), size));
    std::memcpy(buffer, report.constData(), size_t(n));
    return n;
}

int MemoryHidUnit::Write(quint64 generation, const quint8* report, int length) {
    OutputHandler handler;
    {
        std::lock_guard lock(mutex_);
        // A handle from before an Unplug or Plug is refused without calling the handler.
        if (generation != generation_) return -1;
        // The handler is copied under the lock so that SetOutputHandler can replace it
        // concurrently.
        handler = output_;
    }
    // Outside the lock: the handler may answer at once with input reports.
    if (handler) handler(QByteArrayView(report, length));
    // The whole length is reported as written, whatever the handler does.
    return length;
}

void MemoryHidUnit::Interrupt() {
    {
        std::lock_guard lock(mutex_);
        interrupted_ = true;
    }
    wake_.notify_all();
}

void MemoryHidBus::Attach(std::shared_ptr<MemoryHidUnit> unit) {
    std::lock_guard lock(mutex_);
    // N counts every attached unit, with or without a path; for example, the third unit attached
    // without a path gets "1-3".
    if (unit->PhysicalPath().isEmpty()) unit->SetPhysicalPath(QStringLiteral("1-%1").arg(units_.size() + 1));
    units_.push_back(std::move(unit));
}

std::vector<std::shared_ptr<MemoryHidUnit>> MemoryHidBus::Units() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers iterate without holding the bus lock.
    return units_;
}

MemoryHidDevice::MemoryHidDevice(std::shared_ptr<MemoryHidBus> bus) : bus_(std::move(bus)) {}

QList<HidUnitInfo> MemoryHidDevice::Enumerate(quint16 vendorId, quint16 productId) {
    QList<HidUnitInfo> out;
    // Unplugged units (generation 0) are left out.
    for (const std::shared_ptr<MemoryHidUnit>& unit : bus_->Units())
        if (unit->Generation() != 0 && unit->VendorId() == vendorId && unit->ProductId() == productId)
            out.append({unit->Serial(), unit->PhysicalPath(), unit->Product()});
    return out;
}

HidDevice::OpenResult MemoryHidDevice::Open(const HidMatch& match, QString* detail) {
    // Any earlier handle is closed first, so a failed Open leaves the device closed.
    Close();
    // Every matching interface is tried; one without an output report is passed over.
    OpenResult refused = OpenResult::NotFound;
    QString refusal = QStringLiteral("no matching device");
    for (const std::shared_ptr<MemoryHidUnit>& unit : bus_->Units()) {
        const quint64 generation = unit->Generation();
        if (generation == 0 || unit->VendorId() != match.vendorId || unit->ProductId() != match.productId) continue;
        if (!match.serial.isEmpty() && unit->Serial() != match.serial) continue;
        if (!match.path.isEmpty() && unit->PhysicalPath() != match.path) continue;
        // A denied unit ends the search at once; further matches are not tried.
        if (unit->AccessDenied()) {
            if (detail) *detail = QStringLiteral("permission denied");
            return OpenResult::AccessDenied;
        }
        HidReportLengths lengths;
        QString why;
        if (!ParseReportDescriptor(unit->ReportDescriptor(), &lengths, &why) || lengths.output == 0) {
            // The last descriptor refusal is kept and reported only if no later unit opens. With
            // no candidate at all, the result stays NotFound.
            refused = OpenResult::NoOutputReport;
            refusal = why.isEmpty() ? QStringLiteral("no output report") : why;
            continue;
        }
        generation_ = unit->OpenHandle();
        // The unit may be unplugged between the Generation check and OpenHandle.
        if (generation_ == 0) continue;  // pulled out just now
        unit_ = unit;
        outputLength_ = lengths.output;
        numbered_ = lengths.numberedReports;
        outputId_ = lengths.outputReportId;
        opened_ = {unit->Serial(), unit->PhysicalPath(), unit->Product()};
        return OpenResult::Opened;
    }
    if (detail) *detail = refusal;
    return refused;
}

void MemoryHidDevice::Close() {
    // The unit stops queuing input for this handle and drops what it had queued.
    if (unit_) unit_->CloseHandle();
    unit_.reset();
    generation_ = 0;
    outputLength_ = 0;
    numbered_ = false;
    outputId_ = 0;
}

int MemoryHidDevice::WriteReport(const quint8* report, int length) {
    // -1 when no unit is open.
    return unit_ ? unit_->Write(generation_, report, length) : -1;
}

int MemoryHidDevice::ReadReport(quint8* buffer, int size, int timeoutMs) {
    return unit_ ? unit_->Read(generation_, buffer, size, timeoutMs) : -1;
}

void MemoryHidDevice::InterruptRead() {
    if (unit_) unit_->Interrupt();
}

}  // namespace corvex
