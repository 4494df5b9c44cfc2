#include "link/HIDComm.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace corvex {

namespace {
// hidraw hands over whole reports; no HID report is longer than this.
constexpr int kMaxReport = 4096;
constexpr auto kIdleWait = std::chrono::milliseconds(50);
// The wake-up the reader posts: an event without payload, so nothing the reader built is
// handed to the owner's thread but the queue, which has a lock of its own.
const QEvent::Type kWakeEvent = QEvent::Type(QEvent::registerEventType());
}  // namespace

HIDComm::HIDComm(std::unique_ptr<HidDevice> device, HidMatch match, int bufferSize, QObject* parent, QString* error)
    : Transport(parent), device_(std::move(device)), match_(std::move(match)), bufferSize_(std::max(bufferSize, 0)) {
    if (bufferSize < 1) {
        if (error) *error = QStringLiteral("Bad buffer value");
        device_.reset();
    }
    buffer_ = QByteArray(std::max(bufferSize_, 1), '\0');
    report_ = QByteArray(kMaxReport, '\0');
    reader_ = std::thread([this] { ReaderLoop(); });
}

HIDComm::~HIDComm() {
    {
        std::lock_guard lock(stateMutex_);
        terminate_ = true;
    }
    stateChanged_.notify_all();
    if (device_) device_->InterruptRead();
    reader_.join();
    if (device_) device_->Close();
    deviceOpen_ = false;
}

bool HIDComm::Open(QString* error) {
    QString detail;
    const int r = OpenDevice(&detail);
    if (r == kNoDevice && error) *error = detail;
    return r != kNoDevice;
}

int HIDComm::OpenDevice(QString* detail) {
    readingEnabled_ = true;
    if (deviceOpen_) return kAlreadyOpen;
    if (!device_) {
        lastFailure_ = OpenFailure::Other;
        if (detail) *detail = QStringLiteral("Bad buffer value");
        return kNoDevice;
    }
    ClearReceived();
    HidDevice::OpenResult result;
    {
        // The reader keeps off a closed device, so this lock is free at once.
        std::lock_guard lock(deviceMutex_);
        result = device_->Open(match_, detail);
        if (result == HidDevice::OpenResult::Opened) {
            ++connection_;
            outputLength_ = device_->OutputReportLength();
            numbered_ = device_->NumberedReports();
            outputId_ = device_->OutputReportId();
            writePos_ = 0;
            discarding_ = false;
            unit_ = device_->OpenedUnit();
            // From now on this unit and no other: a unit that restarts (into its loader, or
            // after an update) must not be mistaken for another one waiting on the bus.
            if (match_.serial.isEmpty() && match_.path.isEmpty()) {
                if (!unit_.serial.isEmpty())
                    match_.serial = unit_.serial;
                else
                    match_.path = unit_.path;
            }
        }
    }
    switch (result) {
        case HidDevice::OpenResult::Opened: break;
        case HidDevice::OpenResult::NotFound:
        case HidDevice::OpenResult::NoOutputReport: lastFailure_ = OpenFailure::NotFound; return kNoDevice;
        case HidDevice::OpenResult::AccessDenied: lastFailure_ = OpenFailure::AccessDenied; return kNoDevice;
        case HidDevice::OpenResult::Failed: lastFailure_ = OpenFailure::Other; return kNoDevice;
    }
    lastFailure_ = OpenFailure::None;
    {
        std::lock_guard lock(stateMutex_);
        deviceOpen_ = true;
    }
    stateChanged_.notify_all();
    return kOpened;
}

void HIDComm::CloseDevice() {
    if (device_) {
        {
            std::lock_guard lock(stateMutex_);
            closePending_ = true;
        }
        // A read waiting for a report ends now instead of at its time-out.
        device_->InterruptRead();
        {
            std::lock_guard lock(deviceMutex_);
            device_->Close();
            ++connection_;
            deviceOpen_ = false;
            outputLength_ = 0;
            writePos_ = 0;
            discarding_ = false;
        }
        {
            std::lock_guard lock(stateMutex_);
            closePending_ = false;
        }
    }
    // Reading starts again with the next open; a read error of the closed device stays behind.
    readingEnabled_ = true;
    // What arrived from this connection must not reach the next one.
    ClearReceived();
}

int HIDComm::WriteReports(const char* data, int length) {
    if (!deviceOpen_ || outputLength_ < 2) return -1;
    const int payload = outputLength_ - 1;
    QByteArray report(outputLength_, '\0');
    auto* bytes = reinterpret_cast<quint8*>(report.data());
    int total = 0;
    for (int at = 0; at < length; at += payload) {
        const int piece = std::min(payload, length - at);
        std::memset(bytes, 0, size_t(outputLength_));
        bytes[0] = quint8(outputId_);
        std::memcpy(bytes + 1, data + at, size_t(piece));
        const int written = device_->WriteReport(bytes, outputLength_);
        if (written < 0) return written;
        total += written;
    }
    return total;
}

bool HIDComm::PopMessage(UsbMessage* out) {
    std::lock_guard lock(queueMutex_);
    if (queue_.empty()) return false;
    *out = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

void HIDComm::ReaderLoop() {
    for (;;) {
        {
            std::unique_lock lock(stateMutex_);
            const auto canRead = [this] { return !closePending_ && deviceOpen_ && readingEnabled_; };
            stateChanged_.wait_for(lock, kIdleWait, [&] { return terminate_ || canRead(); });
            if (terminate_) return;
            if (!canRead()) continue;
        }
        int r;
        quint64 connection;
        {
            std::lock_guard lock(deviceMutex_);
            if (!deviceOpen_) continue;
            connection = connection_;
            r = ReadMessagePart(kReadTimeoutMs);
            if (r == UsbMessage::kComplete) {
                const int length = int(qstrnlen(buffer_.constData(), size_t(bufferSize_)));
                Enqueue({buffer_.left(length), UsbMessage::kComplete, connection});
                continue;
            }
            // Still this connection's: a reopen that comes before the news is queued below
            // reads on.
            if (r == UsbMessage::kReadError) readingEnabled_ = false;
        }
        if (r != UsbMessage::kTooLong && r != UsbMessage::kReadError) continue;
        std::function<void()> hook;
        {
            std::lock_guard lock(stateMutex_);
            if (terminate_) return;
            hook = beforeQueue_;
        }
        if (hook) hook();
        // Tagged with its connection: news of a device closed meanwhile is dropped on delivery.
        Enqueue({{}, r, connection});
    }
}

void HIDComm::SetBeforeQueueHook(std::function<void()> hook) {
    std::lock_guard lock(stateMutex_);
    beforeQueue_ = std::move(hook);
}

int HIDComm::ReadMessagePart(int timeoutMs) {
    auto* report = reinterpret_cast<quint8*>(report_.data());
    int n = device_->ReadReport(report, int(report_.size()), timeoutMs);
    if (n == 0) return 0;
    if (n < 0) return UsbMessage::kReadError;
    if (numbered_) {
        // The report's ID byte comes first; the text follows it.
        ++report;
        if (--n == 0) return 0;
    }
    const bool ends = report[n - 1] == 0;
    if (discarding_) {
        // The rest of a message that was already reported as too long.
        if (ends) discarding_ = false;
        return 0;
    }
    if (n > bufferSize_ - writePos_) {
        // Nothing is written past the buffer; the message is dropped as a whole, and reading
        // picks up again with the next message.
        writePos_ = 0;
        discarding_ = !ends;
        return UsbMessage::kTooLong;
    }
    std::memcpy(buffer_.data() + writePos_, report, size_t(n));
    writePos_ += n;
    buffer_[bufferSize_ - 1] = '\0';
    if (ends) {
        writePos_ = 0;
        return UsbMessage::kComplete;
    }
    return n;
}

void HIDComm::Enqueue(UsbMessage message) {
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(std::move(message));
    }
    ScheduleDelivery();
}

void HIDComm::ScheduleDelivery() {
    if (!wakePosted_.exchange(true)) QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
}

bool HIDComm::event(QEvent* e) {
    if (e->type() != kWakeEvent) return Transport::event(e);
    Deliver();
    return true;
}

void HIDComm::ClearReceived() {
    {
        std::lock_guard lock(queueMutex_);
        queue_.clear();
    }
    pendingLines_.clear();
}

// One line per call, the next call queued before this line is handed on: a handler that opens
// a modal box does not hold up the lines behind it.
void HIDComm::Deliver() {
    wakePosted_ = false;
    while (pendingLines_.isEmpty()) {
        UsbMessage message;
        if (!PopMessage(&message)) return;
        // Read before the last close: the device it came from is gone (its loss was told).
        if (message.connection != connection_) continue;
        if (message.status == UsbMessage::kTooLong) {
            emit messageTooLong();
            continue;
        }
        if (message.status == UsbMessage::kReadError) {
            CloseDevice();
            emit linkLost(QStringLiteral("USB device disconnected"));
            return;
        }
        qsizetype from = 0;
        while (from < message.text.size()) {
            qsizetype lf = message.text.indexOf('\n', from);
            const qsizetype end = lf < 0 ? message.text.size() : lf + 1;
            pendingLines_.append(message.text.mid(from, end - from));
            from = end;
        }
    }
    const QByteArray line = pendingLines_.takeFirst();
    bool more = !pendingLines_.isEmpty();
    if (!more) {
        std::lock_guard lock(queueMutex_);
        more = !queue_.empty();
    }
    if (more) ScheduleDelivery();
    emit lineReceived(line);
}

}  // namespace corvex
