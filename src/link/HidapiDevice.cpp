#include "link/HidapiDevice.h"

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

HidDevice::OpenResult HidapiDevice::Open(const HidMatch& match, QString* detail) {
    Close();
    if (!initialised_) {
        if (detail) *detail = QStringLiteral("HID initialization failed");
        return OpenResult::Failed;
    }
    QByteArray path;
    hid_device_info* devices = hid_enumerate(match.vendorId, match.productId);
    for (const hid_device_info* d = devices; d; d = d->next) {
        if (!match.serial.isEmpty() &&
            (!d->serial_number || QString::fromWCharArray(d->serial_number) != match.serial))
            continue;
        path = d->path;
        break;
    }
    hid_free_enumeration(devices);
    if (path.isEmpty()) {
        if (detail) *detail = QStringLiteral("no matching device");
        return OpenResult::NotFound;
    }

    QString why;
    HidReportLengths lengths;
    const QByteArray descriptor = ReadSysfsDescriptor(QString::fromLocal8Bit(path), &why);
    if (descriptor.isEmpty() || !ParseReportDescriptor(descriptor, &lengths, &why) || lengths.output == 0) {
        if (detail) *detail = why.isEmpty() ? QStringLiteral("no output report") : why;
        return OpenResult::NoOutputReport;
    }

    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (detail) *detail = QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(path), ErrnoText(err));
        return err == EACCES || err == EPERM ? OpenResult::AccessDenied : OpenResult::Failed;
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
    return OpenResult::Opened;
}

void HidapiDevice::Close() {
    if (fd_ >= 0) ::close(fd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    fd_ = wakeFd_ = -1;
    outputLength_ = 0;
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
    // An unplugged device hangs up its node.
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return -1;
    if (!(p[0].revents & POLLIN)) return 0;
    const ssize_t n = ::read(fd_, buffer, size_t(size));
    if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
    return int(n);
}

void HidapiDevice::InterruptRead() {
    if (wakeFd_ >= 0) ::eventfd_write(wakeFd_, 1);
}

}  // namespace corvex
