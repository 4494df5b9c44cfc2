/*
 * Implements UnitPipe on POSIX with a non-blocking pipe. Open gives the unit's thread a stdio
 * writer on one end, and a QSocketNotifier on the read end calls onData on the opening thread
 * whenever bytes, or the end, may be waiting. Drain and DrainToEnd both read everything available
 * into the caller's buffer. When a read meets the end of the pipe, the notifier is dropped and the
 * read end closed, so later calls append nothing.
 */
#include "cli/UnitPipe.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace corvex {

struct UnitPipe::Native {
    std::function<void()> onData;
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;

    // Whatever the pipe holds now; at its end the pipe is closed.
    void Read(QByteArray& into) {
        if (fd < 0) return;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                into.append(buffer, n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // EAGAIN means the pipe is empty for now but still open, so the descriptor is kept for
            // the next notification.
            if (n < 0 && errno == EAGAIN) return;
            // The end, or a pipe that cannot be read any more.
            notifier.reset();
            ::close(fd);
            fd = -1;
            return;
        }
    }
};

UnitPipe::UnitPipe(std::function<void()> onData) : native_(std::make_unique<Native>()) {
    native_->onData = std::move(onData);
}

UnitPipe::~UnitPipe() {
    native_->notifier.reset();
    if (native_->fd >= 0) ::close(native_->fd);
}

std::FILE* UnitPipe::Open(Buffering buffering, QString* error) {
    int fds[2] = {-1, -1};
    std::FILE* file = nullptr;
    // O_CLOEXEC keeps a program started through exec from inheriting either end.
    if (::pipe2(fds, O_CLOEXEC) == 0) file = ::fdopen(fds[1], "w");
    if (!file) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
        return nullptr;
    }
    std::setvbuf(file, nullptr, buffering == Buffering::Lines ? _IOLBF : _IONBF, 0);
    native_->fd = fds[0];
    ::fcntl(native_->fd, F_SETFL, ::fcntl(native_->fd, F_GETFL) | O_NONBLOCK);
    native_->notifier = std::make_unique<QSocketNotifier>(native_->fd, QSocketNotifier::Read);
    Native* n = native_.get();
    QObject::connect(n->notifier.get(), &QSocketNotifier::activated, [n] { n->onData(); });
    return file;
}

void UnitPipe::Drain(QByteArray& into) {
    native_->Read(into);
}

// The writer has closed its end, so reading meets the end without waiting.
void UnitPipe::DrainToEnd(QByteArray& into) {
    native_->Read(into);
}

}  // namespace corvex
