#include "cli/UnitPipe.h"

#include <QMetaObject>
#include <QObject>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace corvex {

// Windows has no readiness notification for anonymous pipes: a reader thread a pipe blocks in
// read and hands what it got to the run's thread.
struct UnitPipe::Native {
    std::function<void()> onData;
    QObject context;  // lives on the opening thread: onData runs there
    int fd = -1;
    std::thread reader;
    std::mutex mutex;
    QByteArray arrived;  // guarded by mutex
    bool notifyQueued = false;

    void Run() {
        char buffer[65536];
        for (;;) {
            const int n = ::_read(fd, buffer, sizeof buffer);
            if (n <= 0) break;  // the writer closed its end, or the pipe broke
            std::lock_guard lock(mutex);
            arrived.append(buffer, n);
            if (notifyQueued) continue;
            notifyQueued = true;
            QMetaObject::invokeMethod(
                &context,
                [this] {
                    {
                        std::lock_guard again(mutex);
                        notifyQueued = false;
                    }
                    onData();
                },
                Qt::QueuedConnection);
        }
    }

    void Take(QByteArray& into) {
        std::lock_guard lock(mutex);
        into.append(arrived);
        arrived.clear();
    }

    void Finish() {
        if (reader.joinable()) reader.join();
        if (fd >= 0) ::_close(fd);
        fd = -1;
    }
};

UnitPipe::UnitPipe(std::function<void()> onData) : native_(std::make_unique<Native>()) {
    native_->onData = std::move(onData);
}

UnitPipe::~UnitPipe() {
    native_->Finish();
}

std::FILE* UnitPipe::Open(Buffering buffering, QString* error) {
    int fds[2] = {-1, -1};
    // Binary: the unit's bytes arrive as written. Not inherited: a program the unit starts must
    // not keep the pipe open past the unit's end.
    if (::_pipe(fds, 65536, _O_BINARY | _O_NOINHERIT) != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    std::FILE* file = ::_fdopen(fds[1], "wb");
    if (!file) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        ::_close(fds[0]);
        ::_close(fds[1]);
        return nullptr;
    }
    // The C runtime here buffers no lines: whole blocks, which CliOut flushes line by line.
    if (buffering == Buffering::Lines)
        std::setvbuf(file, nullptr, _IOFBF, 4096);
    else
        std::setvbuf(file, nullptr, _IONBF, 0);
    native_->fd = fds[0];
    Native* n = native_.get();
    native_->reader = std::thread([n] { n->Run(); });
    return file;
}

void UnitPipe::Drain(QByteArray& into) {
    native_->Take(into);
}

void UnitPipe::DrainToEnd(QByteArray& into) {
    native_->Finish();
    native_->Take(into);
}

}  // namespace corvex
