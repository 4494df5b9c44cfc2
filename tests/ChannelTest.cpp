/*
 * Tests CommandChannel's request rules through a transport the test plays by hand. It checks one
 * write when acknowledged, and same-byte retries with ordered errors when not. It also checks
 * which acknowledgement or reply ends a wait and that a second request is refused while one waits.
 * Further tests cover receive-path logging, announcements, bad CRCs and masked passwords.
 * ChannelSimTest repeats the retry rules against the simulated device's faults during connect.
 */
#include <QTemporaryDir>
#include <QTimer>
#include <QFile>

#include "SessionFixture.h"
#include "i18n/Texts.h"
#include "i18n/Codec1251.h"

using namespace corvex;
using namespace corvex::test;

namespace {

// A transport whose device the test plays by hand.
class ManualTransport : public Transport {
public:
    bool Open(QString*) override { return open = true; }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    bool Write(const QByteArray& bytes) override {
        written.append(bytes);
        if (onWrite) onWrite(bytes);
        return true;
    }
    QString Name() const override { return QStringLiteral("MANUAL"); }
    // Adds the device's CRLF line end and emits at once, inside the caller.
    void Deliver(const QByteArray& line) { emit lineReceived(line + "\r\n"); }
    // Queued for the event loop, so the line arrives while SendRequest waits rather than inside
    // Write.
    void DeliverLater(const QByteArray& line) {
        QTimer::singleShot(0, this, [this, line] { Deliver(line); });
    }

    bool open = false;
    QList<QByteArray> written;
    std::function<void(const QByteArray&)> onWrite;
};

class ChannelTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        manual.Open(nullptr);
        channel().SetTransport(&manual);
        channel().SetLinkActive(true);
        // A short timeout keeps the cases that expect failure quick.
        channel().SetTimeoutMs(150);
    }
    CommandChannel& channel() { return session->Channel(); }
    // An acknowledgement is command 30 carrying the message id, with the CRC appended.
    QByteArray Ack(quint16 id) { return AppendCrc("$$30," + QByteArray::number(id) + ","); }

    ManualTransport manual;
};

}  // namespace

TEST_F(ChannelTest, AcknowledgedRequestIsWrittenOnceAndLoggedBothWays) {
    // Acknowledges with the id of the request just written.
    manual.onWrite = [this](const QByteArray&) { manual.DeliverLater(Ack(channel().MsgIds().Current())); };
    channel().SetTimeoutMs(5000);
    const QByteArray frame = channel().BuildRequest(41);
    EXPECT_TRUE(channel().SendRequest(frame));
    // Exactly one write, with CRLF appended to the built frame.
    EXPECT_EQ(manual.written, QList<QByteArray>{frame + "\r\n"});
    EXPECT_EQ(MonitorLinesWith(MonitorLog::kSent).size(), 1);
    EXPECT_EQ(MonitorLinesWith(MonitorLog::kReceived).size(), 1);
    EXPECT_EQ(channel().RequiredCmd(), 0);
}

TEST_F(ChannelTest, UnacknowledgedRequestRetriesThenReportsInOrder) {
    // Without monitor text a failed request makes 2 writes; with "block ---," it makes 5.
    const struct { QString monitorText; int writes; } cases[] = {{QString(), 2}, {QStringLiteral("block ---,"), 5}};
    for (const auto& c : cases) {
        manual.written.clear();
        session->Monitor().Clear();
        const QByteArray frame = channel().BuildRequest(41);
        EXPECT_FALSE(channel().SendRequest(frame, 0, c.monitorText));
        EXPECT_EQ(manual.written.size(), c.writes);
        // Retries resend identical bytes, so the message id is not renewed.
        for (const QByteArray& w : manual.written) EXPECT_EQ(w, frame + "\r\n");  // same bytes, same id
        const QStringList errors = MonitorLinesWith(MonitorLog::kError);
        // Text 331 comes first, then text 329 followed by the current id.
        ASSERT_EQ(errors.size(), 2);
        EXPECT_TRUE(errors[0].endsWith(session->Tx(331)));
        EXPECT_TRUE(errors[1].endsWith(session->Tx(329) + QString::number(channel().MsgIds().Current())));
        if (!c.monitorText.isEmpty()) {
            EXPECT_TRUE(MonitorLinesWith(MonitorLog::kSent)[0].endsWith(c.monitorText));
        }
    }
}

TEST_F(ChannelTest, AcknowledgementRules) {
    // Another identifier does not release the wait; the script console's last one does.
    manual.onWrite = [this](const QByteArray&) { manual.DeliverLater(Ack(channel().MsgIds().Current() + 7)); };
    EXPECT_FALSE(channel().SendRequest(channel().BuildRequest(41)));
    channel().SetScriptMsgId(4242);
    manual.onWrite = [this](const QByteArray&) { manual.DeliverLater(Ack(4242)); };
    EXPECT_TRUE(channel().SendRequest(channel().BuildRequest(41)));
    // Every acknowledgement overwrites the flag, waiting or not.
    manual.Deliver(Ack(1));
    EXPECT_FALSE(channel().AckReceived());
}

TEST_F(ChannelTest, RequiredReplyBeforeOrAfterTheAcknowledgement) {
    channel().SetTimeoutMs(5000);
    for (bool replyFirst : {false, true}) {
        // The reply 379 and the acknowledgement are queued in both orders; either way one write
        // succeeds.
        manual.onWrite = [this, replyFirst](const QByteArray&) {
            const QByteArray reply = AppendCrc("$$379,77,5,");
            const QByteArray ack = Ack(channel().MsgIds().Current());
            manual.DeliverLater(replyFirst ? reply : ack);
            manual.DeliverLater(replyFirst ? ack : reply);
        };
        manual.written.clear();
        EXPECT_TRUE(channel().SendRequest(channel().BuildRequest(380), 379)) << replyFirst;
        EXPECT_EQ(manual.written.size(), 1);
    }
}

TEST_F(ChannelTest, AcknowledgementWithoutRequiredReplyFails) {
    manual.onWrite = [this](const QByteArray&) { manual.DeliverLater(Ack(channel().MsgIds().Current())); };
    // The acknowledgement alone is not enough when reply 379 is required. The test expects 2
    // writes and one error of text 330 followed by 379.
    EXPECT_FALSE(channel().SendRequest(channel().BuildRequest(380), 379));
    EXPECT_EQ(manual.written.size(), 2);
    const QStringList errors = MonitorLinesWith(MonitorLog::kError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].endsWith(session->Tx(330) + QStringLiteral("379")));
}

TEST_F(ChannelTest, NoWaitSendsOnceAndSucceeds) {
    // The fourth argument asks for no wait, so a single write succeeds with no reply.
    EXPECT_TRUE(channel().SendRequest(channel().BuildRequest(31), 0, QString(), true));
    EXPECT_EQ(manual.written.size(), 1);
}

TEST_F(ChannelTest, RefusesWithoutLinkOrEmptyFrame) {
    // Neither an empty frame nor an inactive link writes or logs anything.
    EXPECT_FALSE(channel().SendRequest(QByteArray()));
    channel().SetLinkActive(false);
    EXPECT_FALSE(channel().SendRequest(channel().BuildRequest(41)));
    EXPECT_TRUE(manual.written.isEmpty());
    EXPECT_TRUE(MonitorLines().isEmpty());
}

TEST_F(ChannelTest, SecondRequestWhileWaitingIsRefused) {
    bool inner = true;
    // Acts only on the first write. It schedules a nested request at 0 ms, while the outer one
    // waits, and the outer acknowledgement at 20 ms.
    manual.onWrite = [&](const QByteArray&) {
        if (manual.written.size() != 1) return;
        QTimer::singleShot(0, [&] { inner = channel().SendRequest(channel().BuildRequest(95), 94); });
        QTimer::singleShot(20, [&] { manual.Deliver(Ack(channel().MsgIds().Current())); });
    };
    channel().SetTimeoutMs(5000);
    const QByteArray first = channel().BuildRequest(41);
    EXPECT_TRUE(channel().SendRequest(first));
    // The nested request is refused and logs one error, and only the outer frame was written.
    EXPECT_FALSE(inner);
    EXPECT_EQ(manual.written.size(), 1);  // the refused frame never reached the wire
    EXPECT_EQ(MonitorLinesWith(MonitorLog::kError).size(), 1);
}

TEST_F(ChannelTest, ReceivePathLoggingAndAnnouncements) {
    QString serial;
    int resets = 0;
    QObject::connect(&channel(), &CommandChannel::serialNumberAnnounced, [&](const QString& s) { serial = s; });
    QObject::connect(&channel(), &CommandChannel::factoryResetFinished, [&] { ++resets; });

    manual.Deliver(AppendCrc("$$40,12,1,0,"));  // status: dispatched, never shown
    manual.Deliver(AppendCrc("$$77,3,"));       // unknown command: handled and shown
    manual.Deliver("abc");
    // The test expects only the ten digits as the serial, both in the signal and in the identity.
    manual.Deliver("SN# 0123456789xyz");
    const QStringList lines = MonitorLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(MonitorLog::kReceived) && lines[0].endsWith("$$77,3," + QString("*") +
                                                                                 QString::number(LineCrc16("$$77,3,"))));
    EXPECT_EQ(lines[1], QStringLiteral("DBG:  abc"));
    EXPECT_EQ(serial, QStringLiteral("0123456789"));
    EXPECT_EQ(session->Identity().SerialNumber(), QStringLiteral("0123456789"));

    // The first reset line only sets the flag. The second emits factoryResetFinished, and "Reset
    // complete." emits again and clears the flag; info text 343 appears twice.
    manual.Deliver("Resetting device to the factory state.");
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(channel().FactoryResetFlag());
    manual.Deliver("Resetting device to the factory state.");
    EXPECT_EQ(resets, 1);
    manual.Deliver("Reset complete.");
    EXPECT_EQ(resets, 2);
    EXPECT_FALSE(channel().FactoryResetFlag());
    EXPECT_EQ(prompts.infos, QStringList({session->Tx(343), session->Tx(343)}));
}

TEST_F(ChannelTest, BadCrcIsShownTwiceAndNotDispatched) {
    // The trailer "*1" does not match, so the line is shown as Bad CRC and as DBG. The firmware
    // version staying 0 shows it was not dispatched.
    manual.Deliver("$$90,1,CORVEX FW: 4.21 HW: 4.30,*1");
    const QStringList lines = MonitorLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Bad CRC - $$90,1,CORVEX FW: 4.21 HW: 4.30,*1  "));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("DBG:  $$90")));
    EXPECT_EQ(session->Identity().FirmwareVersion(), 0.0);
}

TEST_F(ChannelTest, PasswordIsMaskedInMonitorAndCapture) {
    QTemporaryDir dir;
    session->Monitor().SetCapturePath(dir.filePath("cap.txt"));
    session->Monitor().SetCaptureEnabled(true);
    manual.onWrite = [this](const QByteArray&) { manual.DeliverLater(Ack(channel().MsgIds().Current())); };
    channel().SetTimeoutMs(5000);
    EXPECT_TRUE(channel().SendRequest(channel().BuildRequest(602, "1,internet,user,Sup3rSecret,0,")));
    manual.Deliver(AppendCrc("$$600,5,1,internet,user,Sup3rSecret,0,"));
    QFile f(dir.filePath("cap.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray capture = f.readAll();
    EXPECT_FALSE(capture.contains("Sup3rSecret"));
    EXPECT_FALSE(MonitorLines().join('\n').contains(QStringLiteral("Sup3rSecret")));
    // One mask for the sent request 602 and one for the received 600.
    EXPECT_EQ(capture.count("***"), 2);
}

// The same rules against the simulated device and its faults, on the identity part of the
// after-connect sequence alone.
class ChannelSimTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        // An empty loader limits Connect to the identity part of the sequence.
        session->SetConfigurationLoader({});
    }
};

TEST_F(ChannelSimTest, DroppedAcknowledgementIsRetried) {
    device.Options().dropAckEvery = 2;  // every second acknowledgement is lost
    ASSERT_TRUE(Connect(300));
    // Commands 95, 97 and 105 each appear twice, once for the lost acknowledgement and once for
    // the retry.
    EXPECT_EQ(device.ReceivedCommands(), (QList<quint16>{91, 95, 95, 97, 97, 105, 105}));
    EXPECT_EQ(session->Identity().SerialNumber(), device.Options().serialNumber);
}

TEST_F(ChannelSimTest, CorruptedLinesAreRetriedAndShown) {
    device.Options().corruptCrcEvery = 4;  // hits the replies 94, 96 and 104 once each
    ASSERT_TRUE(Connect(300));
    EXPECT_FALSE(MonitorLinesWith(MonitorLog::kBadCrc).isEmpty());
    EXPECT_EQ(session->Identity().OperatorId(), device.Options().operatorId);
}

TEST_F(ChannelSimTest, DelayedRepliesStillArriveWithinTheTimeout) {
    device.Options().replyDelayMs = 50;
    ASSERT_TRUE(Connect(1000));
    // A 50 ms delay needs no retry: each command is received once.
    EXPECT_EQ(device.ReceivedCommands(), (QList<quint16>{91, 95, 97, 105}));
}
