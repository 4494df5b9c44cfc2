/*
 * Shares hidapi's process-wide setup among all instances and opens a unit through the platform
 * part. Enumeration turns each hidapi entry into a node path plus serial, product and physical
 * place; Open walks these in order, skips those the serial or path filter rules out, and hands
 * each remaining node to OpenPath until one opens.
 */
#include "link/HidapiDevice.h"

#include <hidapi/hidapi.h>

#include <mutex>

namespace corvex {

namespace {

std::mutex gHidMutex;
int gHidUsers = 0;
bool gHidReady = false;

struct Candidate {
    QByteArray node;
    HidUnitInfo info;
};

}  // namespace

bool HidapiDevice::AcquireHidLayer() {
    std::lock_guard lock(gHidMutex);
    // Only the first user calls hid_init; later users get its stored result, failed or not.
    if (gHidUsers++ == 0) gHidReady = hid_init() == 0;
    return gHidReady;
}

void HidapiDevice::ReleaseHidLayer() {
    std::lock_guard lock(gHidMutex);
    // hid_exit runs only when the last user leaves and only if hid_init had succeeded.
    if (--gHidUsers == 0 && gHidReady) {
        hid_exit();
        gHidReady = false;
    }
}

namespace {

QList<Candidate> Candidates(quint16 vendorId, quint16 productId, QString (*placeOf)(const QByteArray&)) {
    QList<Candidate> out;
    hid_device_info* devices = hid_enumerate(vendorId, productId);
    for (const hid_device_info* d = devices; d; d = d->next) {
        Candidate c;
        // The node string is copied into the QByteArray here, so it stays valid after
        // hid_free_enumeration frees the list.
        c.node = d->path;
        if (d->serial_number) c.info.serial = QString::fromWCharArray(d->serial_number);
        if (d->product_string) c.info.product = QString::fromWCharArray(d->product_string);
        c.info.path = placeOf(c.node);
        // With no platform place, the node path stands in, so a path filter still has something to
        // compare.
        if (c.info.path.isEmpty()) c.info.path = QString::fromLocal8Bit(c.node);
        out.append(c);
    }
    hid_free_enumeration(devices);
    return out;
}

}  // namespace

QList<HidUnitInfo> HidapiDevice::Enumerate(quint16 vendorId, quint16 productId) {
    QList<HidUnitInfo> out;
    if (!initialised_) return out;
    for (const Candidate& c : Candidates(vendorId, productId, &HidapiDevice::PhysicalPlace))
        out.append(c.info);
    return out;
}

HidDevice::OpenResult HidapiDevice::Open(const HidMatch& match, QString* detail) {
    // Closing first means a failed open leaves the object closed rather than on the previous
    // device.
    Close();
    if (!initialised_) {
        if (detail) *detail = QStringLiteral("HID initialization failed");
        return OpenResult::Failed;
    }
    // A unit may show several HID interfaces; the first one with an output report is the one
    // that carries the text.
    OpenResult refused = OpenResult::NotFound;
    QString refusal = QStringLiteral("no matching device");
    for (const Candidate& c : Candidates(match.vendorId, match.productId, &HidapiDevice::PhysicalPlace)) {
        if (!match.serial.isEmpty() && c.info.serial != match.serial) continue;
        if (!match.path.isEmpty() && c.info.path != match.path) continue;
        QString why;
        const OpenResult result = OpenPath(c.node, &why);
        if (result == OpenResult::Opened) {
            opened_ = c.info;
            return result;
        }
        // A missing output report is reported only while nothing worse was seen; any other refusal
        // overrides it, the last one winning. Example: interface 0 lacks an output report and
        // interface 1 is access denied, giving AccessDenied and its reason.
        if (result == OpenResult::NoOutputReport) {
            if (refused == OpenResult::NotFound) {
                refused = OpenResult::NoOutputReport;
                refusal = why.isEmpty() ? QStringLiteral("no output report") : why;
            }
            continue;
        }
        refused = result;
        refusal = why;
    }
    if (detail) *detail = refusal;
    return refused;
}

}  // namespace corvex
