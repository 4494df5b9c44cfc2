#include "sim/PtySimHost.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "sim/SimDevice.h"

namespace corvex::sim {

PtySimHost::PtySimHost(SimDevice& device, QObject* parent) : QObject(parent), device_(device) {
    connect(&device_, &SimDevice::send, this, &PtySimHost::WriteAll);
    // The port vanishes: closing the master hangs up the tool's side.
    connect(&device_, &SimDevice::linkLossRequested, this, [this] {
        delete notifier_;
        notifier_ = nullptr;
        delete writeNotifier_;
        writeNotifier_ = nullptr;
        outgoing_.clear();
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    });
}

PtySimHost::~PtySimHost() {
    delete notifier_;
    delete writeNotifier_;
    if (master_ >= 0) ::close(master_);
    if (slaveKeeper_ >= 0) ::close(slaveKeeper_);
    if (!linkPath_.isEmpty()) QFile::remove(linkPath_);
}

bool PtySimHost::Start(QString* error) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    slavePath_ = QString::fromLocal8Bit(::ptsname(master_));
    slaveKeeper_ = ::open(slavePath_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (slaveKeeper_ >= 0) {
        termios t{};
        ::tcgetattr(slaveKeeper_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slaveKeeper_, TCSANOW, &t);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &PtySimHost::OnReadable);
    return true;
}

bool PtySimHost::CreateLink(const QString& linkPath, QString* error) {
    QFile::remove(linkPath);
    if (!QFile::link(slavePath_, linkPath)) {
        if (error) *error = QStringLiteral("cannot create %1").arg(linkPath);
        return false;
    }
    linkPath_ = linkPath;
    return true;
}

void PtySimHost::OnReadable() {
    char buf[4096];
    if (master_ < 0) return;
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            device_.Receive(QByteArrayView(buf, n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // EAGAIN: drained; EIO: no slave open right now
    }
}

// What the tool does not read yet waits here and goes out when the pseudo-terminal has room
// again: the tool may run in the same thread, so waiting for room would wait for ever.
void PtySimHost::WriteAll(const QByteArray& bytes) {
    if (master_ < 0) return;
    outgoing_ += bytes;
    Flush();
}

void PtySimHost::Flush() {
    while (master_ >= 0 && !outgoing_.isEmpty()) {
        const ssize_t n = ::write(master_, outgoing_.constData(), size_t(outgoing_.size()));
        if (n > 0) {
            outgoing_.remove(0, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!writeNotifier_) {
                writeNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Write, this);
                connect(writeNotifier_, &QSocketNotifier::activated, this, &PtySimHost::Flush);
            }
            writeNotifier_->setEnabled(true);
            return;
        } else {
            outgoing_.clear();  // nobody reads: the bytes are lost, as on a wire
        }
    }
    if (writeNotifier_) writeNotifier_->setEnabled(false);
}

}  // namespace corvex::sim
