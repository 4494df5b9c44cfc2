/*
 * Exercises HIDComm against an in-memory HID bus. Each test plugs a MemoryHidUnit whose output
 * reports are appended to `written`, then builds a HIDComm over a MemoryHidDevice on the same bus.
 * Outgoing text must come out as zero-padded reports that start with a report-ID byte. Incoming
 * reports must be glued back into messages, read either by polling with TakeMessages or as
 * lineReceived, messageTooLong and linkLost signals once the event loop runs. Further cases cover
 * read errors, a stale error from a closed connection, open results, serial filtering, and closing
 * or destroying while a read blocks or deliveries are still queued.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "link/HIDComm.h"
#include "link/MemoryHidDevice.h"
#include "sim/SimUsbLink.h"
#include "usb/TakeMessages.h"

namespace corvex::test {
namespace {

// A unit on an in-memory bus whose output reports are recorded; input reports are queued by
// the test, one by one, exactly as given.
class HIDCommTest : public ::testing::Test {
protected:
    // The default unit has 64-byte input and output payloads; tests that need other sizes replace
    // `bus` and plug again.
    void SetUp() override { Plug(sim::SimUsbLink::ReportDescriptor(64, 64)); }

    // Attaches a new unit to whatever `bus` currently holds, so plugging twice without replacing
    // the bus leaves two units on it, which SerialFilterPicksTheUnit relies on.
    void Plug(const QByteArray& descriptor, const QString& serial = {}) {
        unit = std::make_shared<MemoryHidUnit>(descriptor, HidMatch::kCorvexVendorId, HidMatch::kCorvexProductId,
                                               serial);
        // Output reports are recorded under `mutex`, and the test takes the same lock before
        // reading `written`.
        unit->SetOutputHandler([this](QByteArrayView report) {
            std::lock_guard lock(mutex);
            written.append(report.toByteArray());
        });
        bus->Attach(unit);
    }

    // An empty HidMatch applies no serial filter; SerialFilterPicksTheUnit shows this picks the
    // first attached unit.
    std::unique_ptr<HIDComm> Make(HidMatch match = {}) {
        return std::make_unique<HIDComm>(std::make_unique<MemoryHidDevice>(bus), match);
    }

    // A report of the unit's input size: text, then zeros.
    static QByteArray Report(const QByteArray& text, int size = 64) { return text + QByteArray(size - text.size(), '\0'); }

    // Runs the event loop in slices of up to 5 ms so queued signal deliveries reach the test's
    // lambdas. It stops when `done` holds or `ms` has passed, and says nothing on timeout, so
    // callers check the outcome themselves.
    static void PumpUntil(const std::function<bool()>& done, int ms = 2000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Shared by the fixture and every HIDComm made with Make.
    std::shared_ptr<MemoryHidBus> bus = std::make_shared<MemoryHidBus>();
    std::shared_ptr<MemoryHidUnit> unit;
    std::mutex mutex;
    QList<QByteArray> written;
};

// `pieces` lists the payload bytes in each written report. For example, 130 bytes at a 64-byte
// payload give 64, 64, 2; exactly 128 bytes give two reports and no extra empty one; the 13-byte
// line at payload 8 gives 8 and 5.
TEST_F(HIDCommTest, LinesAreCutIntoZeroPaddedReports) {
    struct Case {
        int payload;
        QByteArray text;
        QList<int> pieces;  // payload bytes of each report
    };
    const QByteArray ten = "0123456789";
    QByteArray long130;
    for (int i = 0; i < 130; ++i) long130 += char('A' + i % 26);
    const Case cases[] = {
        {64, ten + "\r\n", {12}},
        {64, long130, {64, 64, 2}},
        {64, long130.left(128), {64, 64}},
        {8, "$$91,1,*123\r\n", {8, 5}},
    };
    for (const Case& c : cases) {
        // A fresh bus per case, so the new unit is the only one on it.
        bus = std::make_shared<MemoryHidBus>();
        Plug(sim::SimUsbLink::ReportDescriptor(64, c.payload));
        written.clear();
        auto comm = Make();
        ASSERT_EQ(comm->OpenDevice(), HIDComm::kOpened);
        ASSERT_EQ(comm->OutputReportLength(), c.payload + 1);
        // The return value counts whole reports including the ID byte and padding: 130 bytes at
        // payload 64 give 3 × 65 = 195.
        EXPECT_EQ(comm->WriteReports(c.text.constData(), int(c.text.size())), (c.payload + 1) * c.pieces.size());
        std::lock_guard lock(mutex);
        ASSERT_EQ(written.size(), c.pieces.size()) << c.text.constData();
        QByteArray joined;
        for (int i = 0; i < written.size(); ++i) {
            const QByteArray& r = written[i];
            ASSERT_EQ(r.size(), c.payload + 1);
            // The first byte is report ID 0, because the descriptor uses no numbered reports.
            EXPECT_EQ(r[0], '\0') << "report ID";
            // Everything after the piece's payload must be zero padding.
            EXPECT_EQ(r.mid(1 + c.pieces[i]), QByteArray(c.payload - c.pieces[i], '\0')) << "padding of report " << i;
            // Joining the pieces back together must reproduce the text exactly, line ends
            // included.
            joined += r.mid(1, c.pieces[i]);
        }
        EXPECT_EQ(joined, c.text);
    }
}

// A message ends at the first zero byte in a report. A report completely filled with text
// therefore continues into the next one, and an all-zero report closes a message whose last report
// was full.
TEST_F(HIDCommTest, ReportsAreGluedIntoMessages) {
    struct Case {
        const char* name;
        QList<QByteArray> reports;
        QList<UsbMessage> expected;
    };
    const QByteArray full(64, 'x');
    QList<QByteArray> oversized;
    // 33 × 64 = 2112 bytes with no zero, so the message never ends and must be reported as too
    // long.
    for (int i = 0; i < 33; ++i) oversized.append(full);  // 2112 bytes, never a zero
    const Case cases[] = {
        {"one report", {Report("$$30,1,*1\r\n")}, {{"$$30,1,*1\r\n", UsbMessage::kComplete}}},
        {"a message across reports", {full, Report("tail\r\n")}, {{full + "tail\r\n", UsbMessage::kComplete}}},
        {"several lines in one message",
         {Report("$$30,1,*1\r\n$$90,2,X,*2\r\n")},
         {{"$$30,1,*1\r\n$$90,2,X,*2\r\n", UsbMessage::kComplete}}},
        {"a full last report is closed by a zero report",
         {full, QByteArray(64, '\0')},
         {{full, UsbMessage::kComplete}}},
        {"too long: one item, the rest of it dropped, the next message arrives",
         oversized + QList<QByteArray>{Report("end of it"), Report("next\r\n")},
         {{{}, UsbMessage::kTooLong}, {"next\r\n", UsbMessage::kComplete}}},
    };
    for (const Case& c : cases) {
        auto comm = Make();
        ASSERT_EQ(comm->OpenDevice(), HIDComm::kOpened);
        // All reports are queued before anything is taken, so the reader sees them back to back.
        for (const QByteArray& r : c.reports) unit->SendInputReport(r);
        // TakeMessages polls PopMessage and never runs queued calls, so no signal delivery takes
        // part here.
        const QList<UsbMessage> got = corvex::test::TakeMessages(*comm, int(c.expected.size()));
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].status, c.expected[i].status) << c.name;
            EXPECT_EQ(got[i].text, c.expected[i].text) << c.name;
        }
        // Nothing further: a second too-long item or a stray message would show here.
        EXPECT_TRUE(corvex::test::TakeMessages(*comm, 1, 100).isEmpty()) << c.name;
    }
}

// After a failed read the reader hands over one kReadError with empty text. Then it reads nothing
// more until CloseDevice and OpenDevice start a new connection.
TEST_F(HIDCommTest, ReadErrorStopsReadingUntilReopened) {
    auto comm = Make();
    ASSERT_EQ(comm->OpenDevice(), HIDComm::kOpened);
    unit->FailNextRead();
    const QList<UsbMessage> got = corvex::test::TakeMessages(*comm, 1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].status, UsbMessage::kReadError);
    EXPECT_TRUE(got[0].text.isEmpty());
    unit->SendInputReport(Report("late\r\n"));
    // Waits 150 ms to show that the report sent after the error is never picked up.
    EXPECT_TRUE(corvex::test::TakeMessages(*comm, 1, 150).isEmpty());

    comm->CloseDevice();
    ASSERT_EQ(comm->OpenDevice(), HIDComm::kOpened);
    unit->SendInputReport(Report("again\r\n"));
    const QList<UsbMessage> after = corvex::test::TakeMessages(*comm, 1);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].text, "again\r\n");
}

// A read that failed just as the device was closed belongs to the closed connection: after the
// reopen it neither closes the new one (a stale "disconnected") nor stops its reading.
TEST_F(HIDCommTest, ReadErrorOfAnEarlierConnectionIsDroppedAfterAReopen) {
    // Declared first: the reader may still leave the hook while the transport is destroyed.
    std::mutex hold;
    // The hook parks the reader inside the hook until `released` is set; `held` tells the test
    // that the reader has got there.
    std::condition_variable changed;
    bool held = false;
    bool released = false;
    auto comm = Make();
    QList<QByteArray> lines;
    QObject::connect(comm.get(), &Transport::lineReceived, [&](const QByteArray& l) { lines.append(l); });
    QSignalSpy lost(comm.get(), &Transport::linkLost);
    // The hook runs in the reader just before it queues an item. Parking the reader here holds the
    // read error of the first connection back until after the reopen.
    comm->SetBeforeQueueHook([&] {
        std::unique_lock lock(hold);
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    });
    // The flag is set under the lock, so the parked reader cannot miss it between its check and
    // its wait.
    const auto release = [&] {
        {
            std::lock_guard lock(hold);
            released = true;
        }
        changed.notify_all();
    };
    // However the test ends, the reader is let go before the transport is destroyed.
    const auto letGo = qScopeGuard(release);

    // Open with nullptr, as in the other Open calls in this file.
    ASSERT_TRUE(comm->Open(nullptr));
    unit->FailNextRead();
    {
        std::unique_lock lock(hold);
        // Bounded wait: on timeout the ASSERT fails and the scope guard still releases the reader.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return held; }));
    }
    // Close and the reopen must return while the old reader is still parked in the hook; otherwise
    // the test would hang here.
    comm->Close();
    ASSERT_TRUE(comm->Open(nullptr));
    // The old error is queued only now, after the new connection exists, and it must be recognised
    // as stale.
    release();  // the closed connection's read error is queued now

    unit->SendInputReport(Report("$$40,1,*1\r\n"));
    // Also stops on a linkLost, so a wrongly raised loss ends the wait at once instead of after 2
    // s.
    PumpUntil([&] { return !lines.isEmpty() || lost.count() > 0; });
    EXPECT_EQ(lost.count(), 0);
    EXPECT_TRUE(comm->IsOpen());
    EXPECT_EQ(lines, QList<QByteArray>{"$$40,1,*1\r\n"});
}

// One report holding two lines must give two lineReceived signals in order. The 33 full reports
// plus Report("x") form one too-long message, signalled once, before "three" arrives.
TEST_F(HIDCommTest, LinesReachTheOwnerInOrderAndErrorsAsSignals) {
    auto comm = Make();
    QList<QByteArray> lines;
    QObject::connect(comm.get(), &Transport::lineReceived, [&](const QByteArray& l) { lines.append(l); });
    QSignalSpy tooLong(comm.get(), &Transport::messageTooLong);
    QSignalSpy lost(comm.get(), &Transport::linkLost);
    ASSERT_TRUE(comm->Open(nullptr));

    unit->SendInputReport(Report("one\r\ntwo\r\n"));
    for (int i = 0; i < 33; ++i) unit->SendInputReport(QByteArray(64, 'x'));
    unit->SendInputReport(Report("x"));
    unit->SendInputReport(Report("three\r\n"));
    PumpUntil([&] { return lines.size() == 3; });
    EXPECT_EQ(lines, (QList<QByteArray>{"one\r\n", "two\r\n", "three\r\n"}));
    EXPECT_EQ(tooLong.count(), 1);
    EXPECT_TRUE(comm->IsOpen());

    // Unplugging makes the reader fail; the owner gets exactly one linkLost, and the transport
    // reports itself closed.
    unit->Unplug();
    PumpUntil([&] { return lost.count() > 0; });
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(comm->IsOpen());
    EXPECT_FALSE(comm->Write("$$91,2,*1\r\n")) << "writing to a closed device fails";
}

// OpenDevice returns kNoDevice both for a missing unit and for one without permission; only
// LastOpenFailure tells the two apart.
TEST_F(HIDCommTest, OpenResults) {
    auto comm = Make();
    EXPECT_EQ(comm->OpenDevice(), HIDComm::kOpened);
    // A second open of an already open device does not reopen it.
    EXPECT_EQ(comm->OpenDevice(), HIDComm::kAlreadyOpen);
    comm->CloseDevice();
    EXPECT_FALSE(comm->IsOpen());

    unit->Unplug();
    EXPECT_EQ(comm->OpenDevice(), HIDComm::kNoDevice);
    EXPECT_EQ(comm->LastOpenFailure(), Transport::OpenFailure::NotFound);
    // Plugged back but denied access, so the failure now reads AccessDenied.
    unit->Plug();
    unit->SetAccessDenied(true);
    EXPECT_EQ(comm->OpenDevice(), HIDComm::kNoDevice);
    EXPECT_EQ(comm->LastOpenFailure(), Transport::OpenFailure::AccessDenied);

    // A unit without an output report cannot be talked to.
    bus = std::make_shared<MemoryHidBus>();
    // A descriptor that the existing comment describes as having no output report; such a unit
    // counts as not found.
    Plug(QByteArray::fromHex("0600FF 0901 A101 7508 9540 8102 C0"));
    auto inputOnly = Make();
    EXPECT_EQ(inputOnly->OpenDevice(), HIDComm::kNoDevice);
    EXPECT_EQ(inputOnly->LastOpenFailure(), Transport::OpenFailure::NotFound);
}

// Two units on one bus with different output payloads, so OutputReportLength shows which unit was
// opened: 64 + 1 = 65 for the first, 32 + 1 = 33 for the second.
TEST_F(HIDCommTest, SerialFilterPicksTheUnit) {
    bus = std::make_shared<MemoryHidBus>();
    Plug(sim::SimUsbLink::ReportDescriptor(64, 64), QStringLiteral("CVX0000001"));
    auto first = unit;
    Plug(sim::SimUsbLink::ReportDescriptor(64, 32), QStringLiteral("CVX0000002"));
    auto any = Make();
    ASSERT_EQ(any->OpenDevice(), HIDComm::kOpened);
    EXPECT_EQ(any->OutputReportLength(), 65) << "without a filter the first unit";
    auto second = Make({HidMatch::kCorvexVendorId, HidMatch::kCorvexProductId, QStringLiteral("CVX0000002"), QString()});
    ASSERT_EQ(second->OpenDevice(), HIDComm::kOpened);
    EXPECT_EQ(second->OutputReportLength(), 33);
    // A serial that no attached unit carries finds nothing.
    auto none = Make({HidMatch::kCorvexVendorId, HidMatch::kCorvexProductId, QStringLiteral("CVX0000003"), QString()});
    EXPECT_EQ(none->OpenDevice(), HIDComm::kNoDevice);
}

// A device whose read waits until it is interrupted: closing must wake it rather than wait.
class BlockingDevice : public HidDevice {
public:
    // Opening always succeeds and only sets the flag that IsOpen reports.
    OpenResult Open(const HidMatch&, QString*) override {
        open = true;
        return OpenResult::Opened;
    }
    // Fails the test if Close runs while a read is still blocked, so HIDComm has to interrupt and
    // end the read before it closes the device.
    void Close() override {
        EXPECT_FALSE(reading.load()) << "closed under a read";
        open = false;
    }
    bool IsOpen() const override { return open; }
    int OutputReportLength() const override { return 65; }
    int WriteReport(const quint8*, int length) override { return length; }
    // Blocks until InterruptRead and then clears the flag, so each interrupt ends one read only;
    // `reads` counts the reads started.
    int ReadReport(quint8*, int, int) override {
        std::unique_lock lock(mutex);
        reading = true;
        ++reads;
        wake.wait(lock, [this] { return interrupted; });
        interrupted = false;
        reading = false;
        return 0;
    }
    // Sets the flag under the mutex before notifying, so a reader that is just about to wait still
    // sees it.
    void InterruptRead() override {
        std::lock_guard lock(mutex);
        interrupted = true;
        wake.notify_all();
    }

    bool open = false;
    std::atomic<bool> reading{false};
    std::atomic<int> reads{0};
    std::mutex mutex;
    std::condition_variable wake;
    bool interrupted = false;
};

// HIDComm owns the device; `raw` is kept only to watch `reading` and `reads` from the test thread.
TEST_F(HIDCommTest, CloseAndDestructionWakeABlockedRead) {
    auto device = std::make_unique<BlockingDevice>();
    BlockingDevice* raw = device.get();
    auto comm = std::make_unique<HIDComm>(std::move(device));
    ASSERT_EQ(comm->OpenDevice(), HIDComm::kOpened);
    QElapsedTimer t;
    t.start();
    while (!raw->reading && t.elapsed() < 2000) QThread::msleep(1);
    // Closing is tried only once the reader is really blocked inside ReadReport.
    ASSERT_TRUE(raw->reading);
    comm->CloseDevice();  // would hang here if close waited for the read to end by itself
    EXPECT_FALSE(comm->IsOpen());

    ASSERT_EQ(comm->OpenDevice(), HIDComm::kOpened);
    // After the reopen the test waits for a new read to start, then destroys the transport while
    // that read blocks.
    const int before = raw->reads;
    while (raw->reads == before && t.elapsed() < 4000) QThread::msleep(1);
    comm.reset();  // the same while the reader waits
}

// Odd rounds run events once before destruction, so some deliveries have already happened; even
// rounds destroy with every delivery still pending.
TEST_F(HIDCommTest, DestroyedWithMessagesQueuedAndDeliveryPending) {
    for (int round = 0; round < 20; ++round) {
        auto comm = Make();
        QList<QByteArray> lines;
        QObject::connect(comm.get(), &Transport::lineReceived, [&](const QByteArray& l) { lines.append(l); });
        ASSERT_EQ(comm->OpenDevice(), HIDComm::kOpened);
        for (int i = 0; i < 10; ++i) unit->SendInputReport(Report("$$40,1,*1\r\n"));
        if (round % 2) QCoreApplication::processEvents();
        comm.reset();
    }
    // The queued wake-ups of the destroyed objects must not run.
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace corvex::test
