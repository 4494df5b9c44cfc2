/*
 * Bridges a SimDevice to a pseudo-terminal. Bytes the tool writes to the slave are read from the
 * master and passed to the device, and the device's send() output is written back to the master.
 * Start() must run first. With a baud rate set, both directions share one queue ordered by due
 * time, and a timerfd releases each chunk when a line of that speed would have delivered it;
 * without one, bytes pass at once. Output the master cannot take yet waits in outgoing_ until a
 * write notifier reports room.
 */
#include "sim/PtySimHost.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <utility>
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
    delete timerNotifier_;
    if (timerFd_ >= 0) ::close(timerFd_);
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
    // Holding one slave descriptor open keeps master reads from failing with EIO while the tool
    // has the port closed. Raw mode turns off echo and line editing, so bytes reach the device
    // unchanged.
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
    // A file already at the path is removed first, so a leftover link does not make QFile::link
    // fail.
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
            bytesIn_ += n;
            if (baud_ > 0)
                Schedule(QByteArray(buf, n), true);
            else
                device_.Receive(QByteArrayView(buf, n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // EAGAIN: drained; EIO: no slave open right now
    }
}

void PtySimHost::Schedule(const QByteArray& bytes, bool toUnit) {
    if (!clock_.isValid()) clock_.start();
    const qint64 now = clock_.nsecsElapsed();
    qint64& freeAt = toUnit ? inFreeNs_ : outFreeNs_;
    // A chunk starts when its direction is free or now, whichever is later, and takes 10 bits a
    // byte. At 9600 baud a 10-byte line takes 10*10*1e9/9600 = 10,416,666 ns, about 10.4 ms.
    freeAt = qMax(freeAt, now) + bytes.size() * 10 * 1000000000LL / baud_;
    // The swap loop below moves only past strictly later entries, so equal due times keep their
    // arrival order.
    paced_.push_back({freeAt, bytes, toUnit});
    // The two directions interleave; keep the queue by due time.
    for (auto it = paced_.end() - 1; it != paced_.begin() && (it - 1)->dueNs > it->dueNs; --it) std::swap(*it, *(it - 1));
    ArmTimer();
}

void PtySimHost::ArmTimer() {
    if (timerFd_ < 0) {
        timerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (timerFd_ < 0) return;
        timerNotifier_ = new QSocketNotifier(timerFd_, QSocketNotifier::Read, this);
        connect(timerNotifier_, &QSocketNotifier::activated, this, &PtySimHost::OnTimer);
    }
    if (paced_.empty()) return;
    // The wait is at least 1000 ns because an all-zero it_value disarms a timerfd instead of
    // firing, and an overdue head still needs a wake-up.
    const qint64 wait = qMax<qint64>(1000, paced_.front().dueNs - clock_.nsecsElapsed());
    itimerspec due{};
    due.it_value.tv_sec = wait / 1000000000LL;
    due.it_value.tv_nsec = wait % 1000000000LL;
    ::timerfd_settime(timerFd_, 0, &due, nullptr);
}

void PtySimHost::OnTimer() {
    quint64 expirations = 0;
    (void)!::read(timerFd_, &expirations, sizeof expirations);
    while (!paced_.empty() && paced_.front().dueNs <= clock_.nsecsElapsed()) {
        Paced p = std::move(paced_.front());
        paced_.pop_front();
        if (p.toUnit)
            device_.Receive(p.bytes);
        else
            WriteNow(p.bytes);
    }
    ArmTimer();
}

// What the tool does not read yet waits here and goes out when the pseudo-terminal has room
// again: the tool may run in the same thread, so waiting for room would wait for ever.
void PtySimHost::WriteAll(const QByteArray& bytes) {
    if (master_ < 0) return;
    bytesOut_ += bytes.size();
    if (baud_ > 0)
        Schedule(bytes, false);
    else
        WriteNow(bytes);
}

void PtySimHost::WriteNow(const QByteArray& bytes) {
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
            // The write notifier is made once and is enabled only while bytes wait. Flush is its
            // slot, so writing resumes where it stopped.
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
    // The notifier is disabled once the buffer is empty, so a writable master does not wake the
    // loop over and over.
    if (writeNotifier_) writeNotifier_->setEnabled(false);
}

}  // namespace corvex::sim
