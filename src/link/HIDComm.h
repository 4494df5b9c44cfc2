#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "link/HidDevice.h"
#include "link/Transport.h"

namespace corvex {

// One item of the receive queue: a whole message (one or more lines separated by LF), or the
// news that a message was too long or that reading failed.
struct UsbMessage {
    enum Status : int { kComplete = -3, kTooLong = -2, kReadError = -1 };
    QByteArray text;  // empty for the error items
    int status = kComplete;
    // The connection (open device) it came from: what the reader read just before a close
    // belongs to a device that is gone and is not handed on (a second "link lost" after one
    // unplug).
    quint64 connection = 0;
};

// The unit over USB HID. Lines go out cut into output reports (report ID 0, or the output
// report's own ID on a unit whose descriptor numbers its reports; zero padded, no length field:
// the line's own CR LF and the padding delimit it). A reader thread glues input reports into
// messages (a numbered report's ID byte removed): a report whose last byte is 0 ends one.
// Messages wait in a locked queue; the thread wakes the owner's thread with a queued call,
// which hands the lines on.
//
// Once a unit was opened, opening again (after it restarted or was unplugged) finds only that
// unit: by its serial number, or by the USB port it is plugged into when it has none.
class HIDComm : public Transport {
    Q_OBJECT
public:
    static constexpr int kBufferSize = 2048;
    static constexpr int kReadTimeoutMs = 20;
    // OpenDevice results.
    enum : int { kOpened = 0, kAlreadyOpen = -1, kNoDevice = -2 };

    // The reader thread starts here and runs until destruction. bufferSize below 1 is refused
    // ("Bad buffer value" in *error, and the object never opens).
    explicit HIDComm(std::unique_ptr<HidDevice> device, HidMatch match = {}, int bufferSize = kBufferSize,
                     QObject* parent = nullptr, QString* error = nullptr);
    ~HIDComm() override;
    HIDComm(const HIDComm&) = delete;
    HIDComm& operator=(const HIDComm&) = delete;

    // Transport
    bool Open(QString* error) override;
    void Close() override { CloseDevice(); }
    bool IsOpen() const override { return IsDeviceOpen(); }
    bool Write(const QByteArray& bytes) override { return WriteReports(bytes.constData(), int(bytes.size())) >= 0; }
    QString Name() const override { return QStringLiteral("USB"); }
    bool IsUsb() const override { return true; }
    OpenFailure LastOpenFailure() const override { return lastFailure_; }

    // kOpened, kAlreadyOpen or kNoDevice (none found, none with an output report, or not
    // openable: LastOpenFailure and *detail tell which).
    int OpenDevice(QString* detail = nullptr);
    // Waits for a read in progress to end (it is woken at once), then closes the device.
    void CloseDevice();
    bool IsDeviceOpen() const { return deviceOpen_.load(); }
    int OutputReportLength() const { return outputLength_; }
    // The unit this transport opened (empty before the first open).
    HidUnitInfo Unit() const { return unit_; }
    // The filter the next open uses.
    HidMatch Match() const { return match_; }
    // Bytes written, or the first failing report write's negative result.
    int WriteReports(const char* data, int length);
    // Takes the oldest queued message; false when none is waiting. Taking messages here
    // instead of from lineReceived is for tests; a transport in use hands them on itself.
    bool PopMessage(UsbMessage* out);
    // For tests: run on the reader thread after a read failed or overran and before that news
    // is queued. The device is free then, so a close and a reopen can come in between.
    void SetBeforeQueueHook(std::function<void()> hook);

protected:
    bool event(QEvent* e) override;

private:
    void ReaderLoop();
    // One report into the reassembly buffer: 0 nothing arrived, negative read error, a message
    // status when one ended, else the number of bytes appended.
    int ReadMessagePart(int timeoutMs);
    void Enqueue(UsbMessage message);
    void Deliver();
    void ScheduleDelivery();
    void ClearReceived();

    std::unique_ptr<HidDevice> device_;
    HidMatch match_;
    HidUnitInfo unit_;
    bool numbered_ = false;  // under deviceMutex_ for the reader
    quint64 connection_ = 0;  // changed on open and close under deviceMutex_
    int outputId_ = 0;
    const int bufferSize_;
    int outputLength_ = 0;
    OpenFailure lastFailure_ = OpenFailure::None;

    // Reader side. The device lock is held around each read and around close, so closing never
    // pulls the device away under a read.
    std::thread reader_;
    std::mutex deviceMutex_;
    std::mutex stateMutex_;
    std::condition_variable stateChanged_;
    bool terminate_ = false;      // under stateMutex_
    std::function<void()> beforeQueue_;  // under stateMutex_
    bool closePending_ = false;   // under stateMutex_: the reader keeps off the device lock
    std::atomic<bool> deviceOpen_{false};
    std::atomic<bool> readingEnabled_{true};
    QByteArray buffer_;           // reassembly buffer, the reader's own (and close's, under lock)
    int writePos_ = 0;
    bool discarding_ = false;     // dropping the rest of a message that was too long
    QByteArray report_;           // one input report

    // The queue both threads change.
    std::mutex queueMutex_;
    std::deque<UsbMessage> queue_;
    std::atomic<bool> wakePosted_{false};

    // Owner-thread side: lines of the message being handed on, one per queued call.
    QList<QByteArray> pendingLines_;
};

}  // namespace corvex
