#include "cli/UnitPipe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace corvex {

namespace {

const QEvent::Type kArrivedEvent = QEvent::Type(QEvent::registerEventType());

// Lives on the thread that opened the pipe and runs onData there when the reader says bytes
// arrived. The reader wakes it with a plain posted event, never a queued call: a queued call
// from a thread Qt did not start makes Qt adopt that thread, and on Windows Qt then watches it
// from a thread of its own that is never joined and outlives main.
class ArrivalReceiver : public QObject {
public:
    explicit ArrivalReceiver(std::function<void()> onArrival) : onArrival_(std::move(onArrival)) {}

protected:
    bool event(QEvent* e) override {
        if (e->type() != kArrivedEvent) return QObject::event(e);
        onArrival_();
        return true;
    }

private:
    std::function<void()> onArrival_;
};

}  // namespace

// Windows has no readiness notification for anonymous pipes: a reader thread a pipe blocks in
// read and hands what it got to the run's thread. The reader is joined before the pipe goes
// (DrainToEnd, or the destructor), after the unit's thread closed the writing end.
struct UnitPipe::Native {
    std::function<void()> onData;
    std::unique_ptr<ArrivalReceiver> receiver;  // on the opening thread: onData runs there
    int fd = -1;
    std::thread reader;
    std::mutex mutex;
    QByteArray arrived;  // guarded by mutex
    bool notifyQueued = false;

    Native()
        : receiver(std::make_unique<ArrivalReceiver>([this] {
              {
                  std::lock_guard lock(mutex);
                  notifyQueued = false;
              }
              onData();
          })) {}

    void Run() {
        char buffer[65536];
        for (;;) {
            const int n = ::_read(fd, buffer, sizeof buffer);
            if (n <= 0) break;  // the writer closed its end, or the pipe broke
            std::lock_guard lock(mutex);
            arrived.append(buffer, n);
            if (notifyQueued) continue;
            notifyQueued = true;
            QCoreApplication::postEvent(receiver.get(), new QEvent(kArrivedEvent));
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
