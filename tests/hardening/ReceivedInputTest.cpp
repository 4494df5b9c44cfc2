// What a hostile or broken unit sends: numbers that overflow or wrap, text that would break the
// frames sent back, over-long lines, floods of messages.
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "link/LineSplitter.h"
#include "monitor/MonitorLog.h"
#include "numbers/NumbersMT.h"
#include "settings/DeviceSettings.h"
#include "settings/SettingField.h"
#include "settings/SetupGroups.h"
#include "sim/SimNumbers.h"
#include "tool/SettingsJson.h"

using namespace corvex;
using namespace corvex::test;

namespace {

class ReceivedInput : public SessionFixture {
protected:
    void ConnectAs(double fw, double hw) {
        device.Options().firmware = fw;
        device.Options().hardware = hw;
        ASSERT_TRUE(Connect());
    }
    Dispatcher::Result Dispatch(const QByteArray& body) {
        return session->GetDispatcher().DispatchFrame(AppendCrc(body), true);
    }
    QList<NumbersMT::Row> Rows() const {
        QList<NumbersMT::Row> rows;
        const NumbersMT& m = tool->Numbers().Model();
        for (int r = 0; r < m.Count(); ++r) rows.append(m.At(r));
        return rows;
    }
};

}  // namespace

// A command or message identifier travels as a 16-bit number: anything outside 0-65535 would
// wrap onto a real one (65566 onto 30, -65534 onto 2).
TEST(ReceivedFrames, IdentifiersOutside16BitsAreBadFrames) {
    for (const QByteArray body : {"$$65566,2,", "$$30,-65534,", "$$30,65536,", "$$-1,2,", "$$30,99999999999,"}) {
        const ParsedFrame f = ParseFrame(AppendCrc(body), true);
        EXPECT_EQ(f.status, ParsedFrame::Status::BadNumber) << body.constData();
    }
    EXPECT_TRUE(ParseFrame(AppendCrc("$$65535,65535,"), true).accepted());
    EXPECT_TRUE(ParseFrame(AppendCrc("$$30,0,"), true).accepted());
}

TEST_F(ReceivedInput, WrappedAcknowledgementDoesNotAcknowledge) {
    ConnectAs(4.21, 4.3);
    device.Options().silentCommands = {91};
    session->Channel().SetTimeoutMs(300);
    // Whatever identifier the request gets, 65536 more of it must not count as its acknowledgement.
    QObject::connect(&session->Channel(), &CommandChannel::busyChanged, [this](bool busy) {
        if (!busy) return;
        const int wrapped = session->Channel().MsgIds().Current() + 65536;
        QMetaObject::invokeMethod(
            session,
            [this, wrapped] {
                session->Channel().ProcessReceivedLine(AppendCrc("$$30," + QByteArray::number(wrapped) + ','));
            },
            Qt::QueuedConnection);
    });
    EXPECT_FALSE(session->Channel().SendRequest(session->Channel().BuildRequest(91)));
}

// Slot and next-index arithmetic on numbers from the unit: range-checked first, and a frame out
// of range is malformed (not handled) and changes nothing.
TEST_F(ReceivedInput, NumberListIndexesOutOfRangeAreMalformed) {
    struct Case {
        double fw;
        QByteArray body;
    };
    const Case cases[] = {
        {4.21, "$$164,1,0,1,2147483647||0,"},
        {4.21, "$$166,1,0,1,2147483647||0,"},
        {4.21, "$$164,1,0,1,500|+359|0,"},
        {4.21, "$$164,1,2147483647,1,0|+359|0,"},
        {4.21, "$$164,1,-1,1,0|+359|0,"},
        {4.00, "$$164,1,2147483647:.0,"},
        {4.00, "$$164,1,-2147483648:.0,"},
        {2.12, "$$153,1,,0,2147483647,"},
        {2.12, "$$153,1,+359,0,496,"},
        {2.12, "$$155,1,+359,0,-2147483648,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.constData());
        SetUp();
        ConnectAs(c.fw, 2.2);
        tool->Numbers().InitTable(true);
        const QList<NumbersMT::Row> before = Rows();
        EXPECT_FALSE(Dispatch(c.body).handled);
        EXPECT_EQ(Rows(), before);
    }
}

// "*" ends a piece even without the "," before the CRC; NUL, TAB and other control characters
// are not kept. Sent back, the name makes a frame that passes its own CRC check.
TEST_F(ReceivedInput, DeviceTextEndsAtStarAndLosesControlCharacters) {
    ConnectAs(4.21, 4.3);
    SettingField* name = tool->Settings().Setup().DeviceNameEdit;
    const QByteArray cases[][2] = {
        {"$$100,5,NAME", "NAME"},
        {QByteArray("$$100,5,NA\tM") + '\0' + "E\x01,", "NAME"},
        {"$$100,5,N\x7f" "AME,", "NAME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0].constData());
        // Without the "," before the trailer, as some units send it.
        QByteArray line = c[0];
        const quint16 crc = LineCrc16(line);
        line += '*' + QByteArray::number(crc);
        session->Channel().ProcessReceivedLine(line);
        EXPECT_EQ(name->TextValue(), QString::fromLatin1(c[1]));
        const QByteArray frame = tool->Settings().BuildWriteLine(GroupId::DeviceName);
        EXPECT_TRUE(CheckLineCrc(frame)) << frame.constData();
        EXPECT_EQ(ParseFrame(frame, true).pieces.value(2), c[1]);
    }
}

// A 2 MB line in one read is cut before it reaches the monitor or the dispatcher.
TEST(ReceivedLines, OverlongLinesAreCut) {
    LineSplitter splitter;
    const QByteArray huge = QByteArray(2 * 1024 * 1024, 'A') + "\r\n$$30,2,\r\n";
    for (const QByteArray& tail : {QByteArray(), QByteArray(5000, 'B')}) {
        const QList<QByteArray> lines = splitter.Feed(huge + tail + "\r\n$$30,3,\r\n");
        ASSERT_GE(lines.size(), 2);
        for (const QByteArray& line : lines) EXPECT_LE(line.size(), LineSplitter::kMaxLine + 2);
        // The frames behind the junk arrive whole.
        EXPECT_TRUE(lines.contains("$$30,2,\r\n"));
        EXPECT_EQ(lines.last(), "$$30,3,\r\n");
    }
    // A firmware block frame (2048 bytes as hexadecimal text and its header) still fits.
    const QByteArray block = "$$65,7,1," + QByteArray(4096, '0') + ",*12345\r\n";
    EXPECT_EQ(splitter.Feed(block), QList<QByteArray>{block});
}

TEST(ReceivedLines, MonitorHistoryIsBoundedInCharacters) {
    MonitorLog log;
    const QString megabyte(1024 * 1024, QLatin1Char('x'));
    for (int i = 0; i < 40; ++i) log.Log(megabyte, MonitorLog::kDeviceText, false);
    qsizetype total = 0;
    for (const QString& line : log.History()) total += line.size();
    EXPECT_LE(total, log.HistoryCharLimit());
    EXPECT_FALSE(log.History().isEmpty());
    // The line bound holds as before.
    log.SetHistoryLimit(3);
    for (int i = 0; i < 10; ++i) log.Log(QStringLiteral("short"), MonitorLog::kDeviceText, false);
    EXPECT_EQ(log.History().size(), 3);
}

// Each message of the unit opened a box from inside the wait of the previous one; a flood
// nested thousands of boxes. Now one is shown at a time, distinct ones queue (bounded) and
// repeats go to the monitor.
TEST_F(ReceivedInput, FloodOfUnitMessagesNeverNestsBoxes) {
    class ModalPrompts : public FakePrompts {
    public:
        int depth = 0, maxDepth = 0;
        void Error(const QString& text) override {
            FakePrompts::Error(text);
            ++depth;
            maxDepth = std::max(maxDepth, depth);
            // A modal box runs the event loop: the next lines arrive meanwhile.
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
            --depth;
        }
    } modal;
    ServiceTool floodTool(modal);
    Session& s = floodTool.GetSession();
    s.SetTransportFactory([this](const QString& name) -> std::unique_ptr<Transport> {
        return std::make_unique<sim::SimTransport>(device, name);
    });
    ASSERT_TRUE(s.OpenComLink(QStringLiteral("SIM"), 2000));
    for (int i = 0; i < 5000; ++i)
        device.SendUnsolicited(device.Frame(5, {"Unit message " + QByteArray::number(i % 50)}));
    Pump(300);
    EXPECT_EQ(modal.maxDepth, 1);
    EXPECT_GE(modal.errors.size(), 1);
    EXPECT_LE(modal.errors.size(), 50);
    EXPECT_TRUE(s.LinkActive());
    EXPECT_TRUE(s.RequestIdentity());
}

// A value outside the range of a double-to-integer conversion is refused before converting.
TEST_F(ReceivedInput, HugeNumbersInTheUploadFileAreRefused) {
    ConnectAs(4.21, 4.3);
    for (const char* text : {R"({"setup":{"callDuration":1e19}})", R"({"setup":{"callDuration":-1e300}})",
                             R"({"numbers":[{"slot":1e19,"number":"1"}]})",
                             R"({"numbers":[{"slot":1,"number":"1","incomingCall":1e19}]})",
                             R"({"numbers":[{"slot":1,"number":"1","actionIn":[-1e19]}]})"}) {
        SCOPED_TRACE(text);
        QString error;
        QStringList ignored;
        EXPECT_FALSE(SettingsJson::FromJson(*tool, QJsonDocument::fromJson(text).object(), &error, &ignored));
        EXPECT_FALSE(error.isEmpty());
    }
}

// A unit answering just inside the time-out gets its request once: the timer is precise.
TEST_F(ReceivedInput, AnswerJustInsideTheTimeoutIsNotRequestedAgain) {
    ConnectAs(4.21, 4.3);
    session->Channel().SetTimeoutMs(1000);
    device.Options().replyDelayMs = 965;
    device.ClearReceived();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(session->RequestIdentity());
    EXPECT_EQ(device.ReceivedCommands().count(91), 4);
}
