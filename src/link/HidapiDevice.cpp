#include "link/HidapiDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <hidapi/hidapi.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "link/HidReportDescriptor.h"

namespace corvex {

namespace {

// hid_init and hid_exit are process-wide: the first device initialises, the last shuts down.
std::mutex gHidMutex;
int gHidUsers = 0;
bool gHidReady = false;

bool AcquireHid() {
    std::lock_guard lock(gHidMutex);
    if (gHidUsers++ == 0) gHidReady = hid_init() == 0;
    return gHidReady;
}

void ReleaseHid() {
    std::lock_guard lock(gHidMutex);
    if (--gHidUsers == 0 && gHidReady) {
        hid_exit();
        gHidReady = false;
    }
}

QString ErrnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

}  // namespace

HidapiDevice::HidapiDevice() : initialised_(AcquireHid()) {}

HidapiDevice::~HidapiDevice() {
    Close();
    ReleaseHid();
}

QByteArray HidapiDevice::ReadSysfsDescriptor(const QString& nodePath, QString* error) {
    const QString node = QFileInfo(nodePath).fileName();
    QFile file(QStringLiteral("/sys/class/hidraw/%1/device/report_descriptor").arg(node));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
        return {};
    }
    return file.readAll();
}

QString HidapiDevice::PhysicalPath(const QString& nodePath) {
    const QString node = QFileInfo(nodePath).fileName();
    // .../usb1/1-1/1-1.2/1-1.2:1.0/0003:0483:5750.0001: the interface above the HID device
    // names the port chain before its colon.
    const QString device =
        QFileInfo(QStringLiteral("/sys/class/hidraw/%1/device").arg(node)).canonicalFilePath();
    if (device.isEmpty()) return {};
    const QString interface = QFileInfo(QFileInfo(device).path()).fileName();
    const qsizetype colon = interface.indexOf(QLatin1Char(':'));
    return colon > 0 ? interface.left(colon) : QString();
}

namespace {

struct Candidate {
    QByteArray node;
    HidUnitInfo info;
};

QList<Candidate> Candidates(quint16 vendorId, quint16 productId) {
    QList<Candidate> out;
    hid_device_info* devices = hid_enumerate(vendorId, productId);
    for (const hid_device_info* d = devices; d; d = d->next) {
        Candidate c;
        c.node = d->path;
        if (d->serial_number) c.info.serial = QString::fromWCharArray(d->serial_number);
        if (d->product_string) c.info.product = QString::fromWCharArray(d->product_string);
        c.info.path = HidapiDevice::PhysicalPath(QString::fromLocal8Bit(c.node));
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
    for (const Candidate& c : Candidates(vendorId, productId)) out.append(c.info);
    return out;
}

HidDevice::OpenResult HidapiDevice::Open(const HidMatch& match, QString* detail) {
    Close();
    if (!initialised_) {
        if (detail) *detail = QStringLiteral("HID initialization failed");
        return OpenResult::Failed;
    }
    // A unit may show several HID interfaces; the first one with an output report is the one
    // that carries the text.
    OpenResult refused = OpenResult::NotFound;
    QString refusal = QStringLiteral("no matching device");
    for (const Candidate& c : Candidates(match.vendorId, match.productId)) {
        if (!match.serial.isEmpty() && c.info.serial != match.serial) continue;
        if (!match.path.isEmpty() && c.info.path != match.path) continue;
        const QByteArray& path = c.node;
        QString why;
        HidReportLengths lengths;
        const QByteArray descriptor = ReadSysfsDescriptor(QString::fromLocal8Bit(path), &why);
        if (descriptor.isEmpty() || !ParseReportDescriptor(descriptor, &lengths, &why) || lengths.output == 0) {
            if (refused == OpenResult::NotFound) {
                refused = OpenResult::NoOutputReport;
                refusal = why.isEmpty() ? QStringLiteral("no output report") : why;
            }
            continue;
        }

        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            const int err = errno;
            refusal = QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(path), ErrnoText(err));
            refused = err == EACCES || err == EPERM ? OpenResult::AccessDenied : OpenResult::Failed;
            continue;
        }
        const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0) {
            const int err = errno;
            ::close(fd);
            if (detail) *detail = ErrnoText(err);
            return OpenResult::Failed;
        }
        fd_ = fd;
        wakeFd_ = wake;
        outputLength_ = lengths.output;
        numbered_ = lengths.numberedReports;
        outputId_ = lengths.outputReportId;
        opened_ = c.info;
        return OpenResult::Opened;
    }
    if (detail) *detail = refusal;
    return refused;
}

void HidapiDevice::Close() {
    if (fd_ >= 0) ::close(fd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    fd_ = wakeFd_ = -1;
    outputLength_ = 0;
    numbered_ = false;
    outputId_ = 0;
}

int HidapiDevice::WriteReport(const quint8* report, int length) {
    if (fd_ < 0) return -1;
    // hidraw takes the report-ID byte 0 of an unnumbered report and leaves it off the wire.
    for (;;) {
        const ssize_t n = ::write(fd_, report, size_t(length));
        if (n >= 0) return int(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return -1;
        // The interrupt endpoint is busy: wait for room, as a blocking write would.
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return -1;
    }
}

int HidapiDevice::ReadReport(quint8* buffer, int size, int timeoutMs) {
    if (fd_ < 0) return -1;
    pollfd p[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    int ready;
    do {
        ready = ::poll(p, 2, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return -1;
    if (p[1].revents & POLLIN) {
        eventfd_t drained;
        ::eventfd_read(wakeFd_, &drained);
        return 0;
    }
    // An unplugged device hangs up its node, but reports queued before that are still read
    // first: the last acknowledgement may be among them.
    if (p[0].revents & POLLIN) {
        const ssize_t n = ::read(fd_, buffer, size_t(size));
        if (n > 0) return int(n);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
        return -1;
    }
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return -1;
    return 0;
}

void HidapiDevice::InterruptRead() {
    if (wakeFd_ >= 0) ::eventfd_write(wakeFd_, 1);
}

}  // namespace corvex
