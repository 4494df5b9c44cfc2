#include "link/HidapiDevice.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "link/HidReportDescriptor.h"

namespace corvex {

struct HidapiDevice::Native {
    int fd = -1;
    int wakeFd = -1;  // eventfd that ends a waiting read
};

HidapiDevice::HidapiDevice() : initialised_(AcquireHidLayer()) {}

HidapiDevice::~HidapiDevice() {
    Close();
    ReleaseHidLayer();
}

namespace {

QString ErrnoText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// The descriptor of a hidraw node ("/dev/hidraw3") as the kernel publishes it in sysfs.
QByteArray ReadSysfsDescriptor(const QString& nodePath, QString* error) {
    const QString node = QFileInfo(nodePath).fileName();
    QFile file(QStringLiteral("/sys/class/hidraw/%1/device/report_descriptor").arg(node));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
        return {};
    }
    return file.readAll();
}

}  // namespace

// Where the unit of a hidraw node is plugged in: the USB port chain ("1-1.2"), which stays the
// same when the unit restarts and its node changes; empty when sysfs does not tell.
QString HidapiDevice::PhysicalPlace(const QByteArray& devicePath) {
    const QString node = QFileInfo(QString::fromLocal8Bit(devicePath)).fileName();
    // .../usb1/1-1/1-1.2/1-1.2:1.0/0003:0483:5750.0001: the interface above the HID device
    // names the port chain before its colon.
    const QString device =
        QFileInfo(QStringLiteral("/sys/class/hidraw/%1/device").arg(node)).canonicalFilePath();
    if (device.isEmpty()) return {};
    const QString interface = QFileInfo(QFileInfo(device).path()).fileName();
    const qsizetype colon = interface.indexOf(QLatin1Char(':'));
    return colon > 0 ? interface.left(colon) : QString();
}

HidDevice::OpenResult HidapiDevice::OpenPath(const QByteArray& path, QString* why) {
    HidReportLengths lengths;
    const QByteArray descriptor = ReadSysfsDescriptor(QString::fromLocal8Bit(path), why);
    if (descriptor.isEmpty() || !ParseReportDescriptor(descriptor, &lengths, why) || lengths.output == 0)
        return OpenResult::NoOutputReport;

    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        *why = QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(path), ErrnoText(err));
        return err == EACCES || err == EPERM ? OpenResult::AccessDenied : OpenResult::Failed;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        const int err = errno;
        ::close(fd);
        *why = ErrnoText(err);
        return OpenResult::Failed;
    }
    native_ = std::make_unique<Native>();
    native_->fd = fd;
    native_->wakeFd = wake;
    outputLength_ = lengths.output;
    numbered_ = lengths.numberedReports;
    outputId_ = lengths.outputReportId;
    return OpenResult::Opened;
}

bool HidapiDevice::IsOpen() const {
    return native_ && native_->fd >= 0;
}

void HidapiDevice::Close() {
    if (native_) {
        if (native_->fd >= 0) ::close(native_->fd);
        if (native_->wakeFd >= 0) ::close(native_->wakeFd);
        native_.reset();
    }
    outputLength_ = 0;
    numbered_ = false;
    outputId_ = 0;
}

int HidapiDevice::WriteReport(const quint8* report, int length) {
    if (!IsOpen()) return -1;
    const int fd = native_->fd;
    // hidraw takes the report-ID byte 0 of an unnumbered report and leaves it off the wire.
    for (;;) {
        const ssize_t n = ::write(fd, report, size_t(length));
        if (n >= 0) return int(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return -1;
        // The interrupt endpoint is busy: wait for room, as a blocking write would.
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return -1;
    }
}

int HidapiDevice::ReadReport(quint8* buffer, int size, int timeoutMs) {
    if (!IsOpen()) return -1;
    const int fd = native_->fd;
    const int wakeFd = native_->wakeFd;
    pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int ready;
    do {
        ready = ::poll(p, 2, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return -1;
    if (p[1].revents & POLLIN) {
        eventfd_t drained;
        ::eventfd_read(wakeFd, &drained);
        return 0;
    }
    // An unplugged device hangs up its node, but reports queued before that are still read
    // first: the last acknowledgement may be among them.
    if (p[0].revents & POLLIN) {
        const ssize_t n = ::read(fd, buffer, size_t(size));
        if (n > 0) return int(n);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
        return -1;
    }
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return -1;
    return 0;
}

void HidapiDevice::InterruptRead() {
    if (IsOpen()) ::eventfd_write(native_->wakeFd, 1);
}

QString HidapiDevice::PermissionHint() {
    return QStringLiteral(
        "The USB unit (0483:5750) was found, but this user may not open it. Install the udev rule "
        "70-corvex.rules (sudo install -m 644 packaging/70-corvex.rules /etc/udev/rules.d/ && sudo udevadm "
        "control --reload-rules && sudo udevadm trigger), then unplug the unit and plug it in again.");
}

}  // namespace corvex
