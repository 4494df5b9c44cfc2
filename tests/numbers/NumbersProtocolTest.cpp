/*
 * Drives the phone-number commands against the in-process unit and checks, byte for byte, the
 * frames the tool sends and how replies and replayed lines fill the rows. Each basic slot n has
 * its own report, read and write commands (135+3n, 136+3n, 137+3n). Additional slots share 153,
 * 154 and 155 and name themselves by idInCmd. From firmware 4.05, pages are read with list frames
 * in a layout picked by firmware. Uploads send only rows marked recIsChanged and clear the mark
 * once the unit takes them.
 */
#include <QBuffer>
#include <QSignalSpy>
#include <QTimer>

#include "NumbersFixture.h"
#include "i18n/Codec1251.h"

using namespace corvex;
using namespace corvex::test;

namespace {

// The exact line the channel puts on the wire for a body: the body followed by what AppendCrc
// adds.
QByteArray Framed(const QByteArray& body) {
    return AppendCrc(body);
}
// Message identifiers appear in the lines in decimal.
QByteArray Id(quint16 id) {
    return QByteArray::number(id);
}

}  // namespace

class NumberCommands : public NumbersFixture {};

// Every read and write of a slot, as it leaves the tool.
TEST_F(NumberCommands, EveryLineByteForByte) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    Numbers().InitTable(true);
    // Slot 1 gets every field set, so each position of the write line has a value to check.
    NumbersMT::Row r = Slot(1);
    r.number = "+441234567";
    r.incomingCall = 11;
    r.actionIn1 = 1;
    r.actionIn2 = 2;
    r.smsOut1 = 1;
    r.actionIn3 = 3;
    r.smsOut3 = 1;
    Model().Update(0, r);
    r = Slot(2);
    r.number = "";  // an empty slot is sent without actions
    Model().Update(1, r);
    r = Slot(5);
    r.number = "0044";
    r.incomingCall = 15;
    r.actionIn4 = 2;
    r.smsOut2 = 1;
    Model().Update(4, r);
    // Slot 6 is the first additional slot.
    r = Slot(6);
    r.number = "00359888";
    r.incomingCall = 5;
    Model().Update(5, r);
    r = Slot(500);
    r.incomingCall = 3;  // empty number: the action goes as 0
    Model().Update(499, r);

    // In a basic write, the pieces after the number run: call, input 1, input 2, outputs 1 and 2,
    // input 3, input 4, output 3. Slot 1 therefore gives +441234567,11,1,2,1,0,3,0,1. An
    // additional write carries number, call and idInCmd; slot 6 uses 1 and slot 500 uses 495.
    const struct {
        int slot;
        const char* read;  // %1 = message identifier
        const char* write;
    } cases[] = {
        {1, "$$139,%1,", "$$140,%1,+441234567,11,1,2,1,0,3,0,1"},
        {2, "$$142,%1,", "$$143,%1,,0,0,0,0,0,0,0,0"},
        {3, "$$145,%1,", "$$146,%1,,0,0,0,0,0,0,0,0"},
        {4, "$$148,%1,", "$$149,%1,,0,0,0,0,0,0,0,0"},
        {5, "$$151,%1,", "$$152,%1,0044,15,1,1,0,1,0,2,0"},
        {6, "$$154,%1,1,", "$$155,%1,00359888,5,1"},
        {500, "$$154,%1,495,", "$$155,%1,,0,495"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        const int row = Model().RowOfSlot(c.slot);
        device.ClearReceived();
        // The row's upload sends one frame tagged with the channel's current identifier. The sent
        // line ends in a comma before the trailer.
        EXPECT_TRUE(Numbers().NumbersGridDBTableViewUPLOAD_BTNPropertiesButtonClick(row));
        ASSERT_EQ(Lines().size(), 1);
        const QByteArray write =
            QString::fromLatin1(c.write).arg(session->Channel().MsgIds().Current()).toLatin1();
        EXPECT_EQ(Lines()[0], Framed(write + ','));

        // Reading back what was stored leaves the row as it was sent.
        device.ClearReceived();
        // The row's read sends only the read command, the identifier and, for additional slots,
        // idInCmd.
        EXPECT_TRUE(Numbers().NumbersGridDBTableViewREAD_BTNPropertiesButtonClick(row));
        ASSERT_EQ(Lines().size(), 1);
        EXPECT_EQ(Lines()[0],
                  Framed(QString::fromLatin1(c.read).arg(session->Channel().MsgIds().Current()).toLatin1()));

        // The file form: the same line without the sending "," and trailer, next identifier.
        const quint16 next = quint16(session->Channel().MsgIds().Current() + 1);
        // The file form takes the identifier the channel would hand out next and drops the
        // trailing comma and trailer.
        EXPECT_EQ(Numbers().BuildWriteLine(c.slot, true), QString::fromLatin1(c.write).arg(next).toLatin1());
    }
    // No case raised an error prompt, so every row passed validation.
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(NumberCommands, ReportsAndReplayedWritesFillTheRows) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    Numbers().InitTable(true);

    // A configuration-file line marks the row for upload.
    ASSERT_TRUE(Replay("$$143,7,00441234,3,1,2,1,0,0,0,0"));
    // Replaying slot 2's write line fills the row in write order and marks it due.
    EXPECT_EQ(Slot(2).number, "00441234");
    EXPECT_EQ(Slot(2).incomingCall, 3);
    EXPECT_EQ(Slot(2).actionIn1, 1);
    EXPECT_EQ(Slot(2).actionIn2, 2);
    EXPECT_EQ(Slot(2).smsOut1, 1);
    EXPECT_EQ(Slot(2).smsOut2, 0);
    EXPECT_EQ(Slot(2).recIsChanged, 1);

    // The unit's report clears the mark; with inputs 3 and 4 their pieces count.
    session->Channel().ProcessReceivedLine(
        device.Frame(141, {"+359", "1", "2", "3", "5", "0", "3", "2", "7"}));
    // Report 141 belongs to slot 2 and uses the write order. Output values 5 and 7 are both stored
    // as 1.
    EXPECT_EQ(Slot(2).number, "+359");
    EXPECT_EQ(Slot(2).smsOut1, 1);  // non-zero
    EXPECT_EQ(Slot(2).actionIn3, 3);
    EXPECT_EQ(Slot(2).actionIn4, 2);
    EXPECT_EQ(Slot(2).smsOut3, 1);
    EXPECT_EQ(Slot(2).recIsChanged, 0);

    // A piece that is not a number: nothing of the frame is applied.
    const NumbersMT::Row before = Slot(3);
    // The fourth value, input 2, is a letter: Replay returns false and slot 3 keeps every field.
    EXPECT_FALSE(Replay("$$146,8,+1,1,1,x,0,0,0,0,0"));
    EXPECT_EQ(Slot(3), before);

    // Additional numbers by index: 495 is slot 500; index 0 would be no additional slot, a
    // malformed frame.
    ASSERT_TRUE(Replay("$$155,9,0035912,6,495"));
    // Index 495 is applied to slot 500 and marks it, since 155 is a write.
    EXPECT_EQ(Slot(500).number, "0035912");
    EXPECT_EQ(Slot(500).incomingCall, 6);
    EXPECT_EQ(Slot(500).recIsChanged, 1);
    const NumbersMT::Row five = Slot(5);
    // The report with index 0 is refused, and slot 5, the last basic slot, is untouched.
    EXPECT_FALSE(Replay("$$153,9,1,6,0"));
    EXPECT_EQ(Slot(5), five);

    // Five rows only: slot 500 is not there and nothing changes.
    Numbers().InitTable(false);
    // With only five rows, the report for index 495 is still handled, but the table does not grow.
    ASSERT_TRUE(Replay("$$153,9,0035912,6,495"));
    EXPECT_EQ(Model().Count(), 5);
}

TEST_F(NumberCommands, HardwareWithoutInputs34IgnoresTheirPieces) {
    ASSERT_TRUE(ConnectAs(4.21, 4.2));
    Numbers().InitTable(false);
    // On hardware 4.2 the full write layout is accepted, yet input 3, input 4 and output 3 stay 0.
    ASSERT_TRUE(Replay("$$140,3,+44,1,2,3,1,1,3,2,1"));
    EXPECT_EQ(Slot(1).actionIn2, 3);
    EXPECT_EQ(Slot(1).actionIn3, 0);
    EXPECT_EQ(Slot(1).actionIn4, 0);
    EXPECT_EQ(Slot(1).smsOut3, 0);
    // The older layout without them is complete there.
    ASSERT_TRUE(Replay("$$138,3,+45,1,2,3,0,1"));
    // The six-value report 138 for slot 1 is applied in full.
    EXPECT_EQ(Slot(1).number, "+45");
}

TEST_F(NumberCommands, ListEntriesInBothModes) {
    ASSERT_TRUE(ConnectAs(4.05, 4.3));
    Numbers().InitTable(true);
    // In the first list layout each entry is index:number.settings, with slot = index+1. The word
    // unpacks as in TPhoneSettings: 25 gives call 1 with input 1 at 3, and 16384 gives call 8. A
    // 164 line is a report, so the rows stay unmarked.
    ASSERT_TRUE(Replay("$$164,1,3:+441234567.25,7:00359.16384,*"));
    EXPECT_EQ(Slot(4).number, "+441234567");
    EXPECT_EQ(Slot(4).incomingCall, 1);
    EXPECT_EQ(Slot(4).actionIn1, 3);
    EXPECT_EQ(Slot(4).actionIn2, 0);
    EXPECT_EQ(Slot(8).incomingCall, 8);
    EXPECT_EQ(Slot(8).recIsChanged, 0);

    // A malformed entry ends the frame; the entries before it stay.
    EXPECT_FALSE(Replay("$$166,1,10:111.1,11:222.x,12:333.1"));
    // Index 10, slot 11, is applied and marked because 166 is a write. Entry 11:222.x fails, so
    // slots 12 and 13 are never reached.
    EXPECT_EQ(Slot(11).number, "111");
    EXPECT_EQ(Slot(11).recIsChanged, 1);
    EXPECT_EQ(Slot(12).number, "");
    EXPECT_EQ(Slot(13).number, "");

    session->CloseLink();
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    Numbers().InitTable(true);
    // Mode B: pieces 2 and 3 are no entries.
    ASSERT_TRUE(Replay("$$166,1,500,2,0|+1|1,499|+500|32767,,4|x|1"));
    // In the second layout entries are index|number|settings; 499|+500|32767 gives slot 500 call
    // 15 and input 4 at 3. Nothing after the empty piece is applied, so slot 5 stays empty.
    EXPECT_EQ(Slot(1).number, "+1");
    EXPECT_EQ(Slot(500).incomingCall, 15);
    EXPECT_EQ(Slot(500).actionIn4, 3);
    EXPECT_EQ(Slot(500).recIsChanged, 1);
    EXPECT_EQ(Slot(5).number, "");  // after the empty piece
}

class NumberReads : public NumbersFixture {
protected:
    // Stores a slot in the simulated unit, which a later read reports back.
    void SetUnitSlot(int slot, const QByteArray& number, int call) {
        Unit().At(slot).number = number;
        Unit().At(slot).incomingCall = call;
    }
    // The commands of the frames the unit received.
    QList<quint16> Commands() const { return device.ReceivedCommands(); }
};

TEST_F(NumberReads, ReadAllSlotBySlotBelowFirmware4) {
    const struct {
        double fw, hw;
        int rows;
    } cases[] = {{2.12, 2.2, 500}, {2.10, 2.2, 5}, {3.9, 2.1, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fw " << c.fw << " hw " << c.hw);
        ASSERT_TRUE(ConnectAs(c.fw, c.hw));
        SetUnitSlot(2, "+441111", 3);
        Unit().At(2).actionIn2 = 2;
        Unit().At(2).smsOut2 = 1;
        SetUnitSlot(77, "0035977", 4);
        SetUnitSlot(500, "+500", 6);
        QSignalSpy progress(&Numbers(), &PhoneNumbers::progress);
        // ReadAll sizes the table itself; no InitTable call precedes it.
        ASSERT_TRUE(Numbers().ReadAll());
        ASSERT_EQ(Model().Count(), c.rows);

        // Requests go one slot at a time: the five basic reads, then one 154 per additional slot.
        QList<quint16> expected{139, 142, 145, 148, 151};
        for (int i = 6; i <= c.rows; ++i) expected.append(154);
        EXPECT_EQ(Commands(), expected);
        if (c.rows == 500) {
            // The first 154 asks for idInCmd 1 and the last for 495.
            EXPECT_EQ(LinesOf(154).first(), Framed("$$154," + Id(device.Received()[5].msgId) + ",1,"));
            EXPECT_EQ(device.Received().last().pieces[2], "495");
            EXPECT_EQ(Slot(77).number, "0035977");
            EXPECT_EQ(Slot(77).incomingCall, 4);
            EXPECT_EQ(Slot(500).number, "+500");
            // The last progress signal carries 500 and 500.
            EXPECT_EQ(progress.last(), (QList<QVariant>{500, 500}));
        }
        EXPECT_EQ(Slot(2).number, "+441111");
        EXPECT_EQ(Slot(2).actionIn2, 2);
        EXPECT_EQ(Slot(2).smsOut2, 1);
        // Rows that were read come back unmarked, and the current row returns to the first.
        EXPECT_EQ(Slot(2).recIsChanged, 0);
        EXPECT_EQ(Model().CurrentRow(), 0);
        session->CloseLink();
    }
}

TEST_F(NumberReads, ReadFirstFiveAndItsButton) {
    ASSERT_TRUE(ConnectAs(3.9, 2.2));
    Numbers().InitTable(false);
    SetUnitSlot(5, "+5", 7);
    ASSERT_TRUE(Numbers().ReadFirstFive());
    // ReadFirstFive sends only the five basic reads and shows no message.
    EXPECT_EQ(Commands(), (QList<quint16>{139, 142, 145, 148, 151}));
    EXPECT_EQ(Slot(5).number, "+5");
    EXPECT_TRUE(prompts.infos.isEmpty());

    device.ClearReceived();
    // The button sends 91 before the five reads and reports success with one info message.
    ASSERT_TRUE(Numbers().ReadFirstFiveBtnClick());
    EXPECT_EQ(Commands(), (QList<quint16>{91, 139, 142, 145, 148, 151}));
    EXPECT_EQ(prompts.infos, QStringList{"First five phone numbers settings have been read successfully."});

    // A slot that is not answered ends the read there, without a message.
    device.Options().noReplyCommands = {145};
    device.ClearReceived();
    prompts.infos.clear();
    // With 145 unanswered, the read stops at slot 3, never asks for slot 4, and the button stays
    // silent.
    EXPECT_FALSE(Numbers().ReadFirstFiveBtnClick());
    EXPECT_FALSE(Commands().contains(148));
    EXPECT_TRUE(prompts.infos.isEmpty());
}

TEST_F(NumberReads, ListReadModeAAndModeB) {
    const struct {
        double fw;
        const char* first;
        const char* next;  // %1 = next list index
    } cases[] = {{4.05, "0,500", "%1,500"}, {4.1, "F,500", "N,%1"}, {5.05, "F,500", "N,%1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fw);
        ASSERT_TRUE(ConnectAs(c.fw, 4.3));
        // A page of four entries forces the read across several replies.
        Unit().SetListPageSize(4);
        SetUnitSlot(1, "+1", 9);
        Unit().At(1).actionIn3 = 2;
        Unit().At(1).smsOut3 = 1;
        // Each additional slot gets "00" followed by its slot number, and call 2 plus slot mod 5;
        // slot 6 gets 3.
        for (int slot : {6, 7, 40, 41, 42, 300, 500})
            SetUnitSlot(slot, "00" + QByteArray::number(slot), 2 + slot % 5);

        ASSERT_TRUE(Numbers().ReadList());
        ASSERT_EQ(Model().Count(), 500);
        // Every number must match the unit. The call is compared only for basic or non-empty
        // slots, because empty additional slots are not listed and keep their default.
        for (int slot = 1; slot <= 500; ++slot) {
            SCOPED_TRACE(slot);
            const auto& unit = Unit().At(slot);
            const NumbersMT::Row& row = Slot(slot);
            ASSERT_EQ(row.number, QString::fromLatin1(unit.number));
            if (slot <= 5 || !unit.number.isEmpty()) {
                ASSERT_EQ(row.incomingCall, unit.incomingCall);
            }
        }
        EXPECT_EQ(Slot(1).actionIn3, 2);
        EXPECT_EQ(Slot(1).smsOut3, 1);

        // Indices 0-3 | 4, 5, 6, 39 | 40, 41, 299, 499: three replies.
        const QList<ParsedFrame>& got = device.Received();
        // Replies list the basic indices 0-4 and those of non-empty slots. At four per page the
        // second request starts at 4, the third at 40, and no request follows the page ending at
        // 499.
        ASSERT_EQ(got.size(), 3);
        EXPECT_EQ(got[0].line, Framed("$$165," + Id(got[0].msgId) + "," + c.first + ","));
        const QByteArray second = QString::fromLatin1(c.next).arg(4).toLatin1();
        EXPECT_EQ(got[1].line, Framed("$$165," + Id(got[1].msgId) + "," + second + ","));
        const QByteArray third = QString::fromLatin1(c.next).arg(40).toLatin1();
        EXPECT_EQ(got[2].line, Framed("$$165," + Id(got[2].msgId) + "," + third + ","));
        session->CloseLink();
    }
}

// Hand-made list replies: where the read stops.
TEST_F(NumberReads, ListReadEndsWhereTheUnitSays) {
    // In the second layout the reply's first piece is the next index. 500 or a non-number ends
    // with success, while the same index twice ends with failure after two requests. In the first
    // layout an empty reply ends with success, and a repeat of the previous entries ends with
    // failure.
    const struct {
        double fw;
        QList<QList<QByteArray>> replies;  // arguments of the successive 164 replies
        bool ok;
        int requests;
    } cases[] = {
        {4.21, {{"500", "1", "0|+1|1"}}, true, 1},  // next index 500
        {4.21, {{"x", "1", "0|+1|1"}}, true, 1},    // not a number counts as 500
        {4.21, {{"3", "1", "0|+1|1"}, {"500", "0"}}, true, 2},
        {4.05, {{"0:+1.1"}, {}}, true, 2},                                 // no entries: done
        {4.21, {{"7", "1", "0|+1|1"}, {"7", "0"}, {"7", "0"}}, false, 2},  // stuck: stops
        {4.05, {{"0:+1.1"}, {"0:+1.1"}, {"0:+1.1"}}, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fw << " " << c.replies.size());
        ASSERT_TRUE(ConnectAs(c.fw, 4.3));
        int n = 0;
        // Answers request n with reply n, repeating the last reply once requests outrun the list.
        device.Register(165, [&](const ParsedFrame&) {
            const QList<QByteArray> args = c.replies.value(std::min<qsizetype>(n++, c.replies.size() - 1));
            return QList<QByteArray>{device.Frame(164, args)};
        });
        EXPECT_EQ(Numbers().ReadList(), c.ok);
        EXPECT_EQ(device.ReceivedCommands().size(), c.requests);
        // Slot 1 from the first reply stays, whether the read succeeds or fails.
        EXPECT_EQ(Slot(1).number, "+1");
        session->CloseLink();
    }
}

TEST_F(NumberReads, ReadAllButtonTakesTheBusyGuardAndReports) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    // The busy flag goes true and then false once around the read, and readingChanged fires twice.
    QSignalSpy busy(session, &Session::operationInProgressChanged);
    QSignalSpy reading(&Numbers(), &PhoneNumbers::readingChanged);
    ASSERT_TRUE(Numbers().ReadAllNumsBtnClickClick());
    EXPECT_EQ(prompts.infos, QStringList{"Read phone numbers settings successfully."});
    ASSERT_EQ(busy.size(), 2);
    EXPECT_TRUE(busy[0][0].toBool());
    EXPECT_FALSE(busy[1][0].toBool());
    ASSERT_EQ(reading.size(), 2);
    EXPECT_FALSE(session->OperationInProgress());

    // A failed read: no message, the guard is still released.
    prompts.infos.clear();
    // Leaving 165 unanswered makes the list read fail.
    device.Options().silentCommands = {165};
    EXPECT_FALSE(Numbers().ReadAllNumsBtnClickClick());
    EXPECT_TRUE(prompts.infos.isEmpty());
    EXPECT_FALSE(session->OperationInProgress());
}

TEST_F(NumberReads, SlotBySlotReadStopsAtTheFirstFailure) {
    ASSERT_TRUE(ConnectAs(2.12, 2.2));
    // Slot 9 is never answered; every slot before it is read, none after.
    device.Register(154, [this](const ParsedFrame& f) -> QList<QByteArray> {
        if (f.pieces[2] == "4") return {};
        return {device.Frame(153, {"+" + f.pieces[2], "2", f.pieces[2]})};
    });
    EXPECT_FALSE(Numbers().ReadAll());
    // Slot 8, index 3, was read. 154 went out for indices 1, 2 and 3 and twice for 4, so an
    // unanswered slot is tried once more before the read fails.
    EXPECT_EQ(Slot(8).number, "+3");
    EXPECT_EQ(LinesOf(154).size(), 3 + 2);  // slot 9 tried twice
    EXPECT_EQ(device.Received().last().pieces[2], "4");
}

class NumberUploads : public NumbersFixture {};

TEST_F(NumberUploads, OnlyChangedRowsAreSent) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    // ReadList leaves every row unmarked, so only the edits below are due.
    ASSERT_TRUE(Numbers().ReadList());
    device.ClearReceived();
    Edit(2, NumbersMT::NUMBER, "+442222");
    Edit(2, NumbersMT::ACTION_IN3, 2);
    Edit(300, NumbersMT::NUMBER, "0035930");
    Edit(300, NumbersMT::INCOMING_CALL, 12);

    // Slot 2 goes out as its own 143 write and slot 300 as a 155. Unedited fields such as input 1
    // keep what was read.
    ASSERT_TRUE(Numbers().UploadAllNumsBtnClick());
    EXPECT_EQ(prompts.infos, QStringList{"Upload phone numbers settings complete successfully."});
    EXPECT_EQ(device.ReceivedCommands(), (QList<quint16>{143, 155}));
    EXPECT_EQ(Unit().At(2).number, "+442222");
    EXPECT_EQ(Unit().At(2).actionIn3, 2);
    EXPECT_EQ(Unit().At(2).actionIn1, 1);
    EXPECT_EQ(Unit().At(300).number, "0035930");
    EXPECT_EQ(Unit().At(300).incomingCall, 12);
    EXPECT_EQ(Slot(2).recIsChanged, 0);
    EXPECT_EQ(Slot(300).recIsChanged, 0);
    EXPECT_EQ(Model().CurrentRow(), 299);  // the row sent last

    device.ClearReceived();
    // Nothing is left due, so a second upload sends nothing.
    ASSERT_TRUE(Numbers().UploadChanges());
    EXPECT_TRUE(device.Received().isEmpty());
}

TEST_F(NumberUploads, AFailedRowStopsAndStaysDue) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    Numbers().InitTable(true);
    Edit(3, NumbersMT::NUMBER, "+3");
    Edit(10, NumbersMT::NUMBER, "+10");
    Edit(11, NumbersMT::NUMBER, "+11");
    // With 155 unanswered, slot 3's 143 succeeds and is cleared. Slot 10 is tried twice and the
    // upload stops there, leaving slots 10 and 11 due and the current row on slot 10.
    device.Options().silentCommands = {155};
    EXPECT_FALSE(Numbers().UploadAllNumsBtnClick());
    EXPECT_TRUE(prompts.infos.isEmpty());
    EXPECT_EQ(Slot(3).recIsChanged, 0);
    EXPECT_EQ(Slot(10).recIsChanged, 1);
    EXPECT_EQ(Slot(11).recIsChanged, 1);
    EXPECT_EQ(LinesOf(155).size(), 2);  // slot 10, twice; slot 11 never
    EXPECT_EQ(Model().CurrentRow(), 9);
}

TEST_F(NumberUploads, ReplayedFileLineIsUploaded) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    Numbers().InitTable(true);
    ASSERT_TRUE(Replay("$$143,7,00441234,3,1,2,1,0,0,0,0"));
    // The replayed values go out unchanged, with a fresh identifier and the sending comma.
    ASSERT_TRUE(Numbers().UploadChanges());
    ASSERT_EQ(device.Received().size(), 1);
    EXPECT_EQ(device.Received()[0].line,
              Framed("$$143," + Id(device.Received()[0].msgId) + ",00441234,3,1,2,1,0,0,0,0,"));
}

TEST_F(NumberUploads, Validation) {
    // An empty slot-1 number is refused only below firmware 4.0. A number is refused for a space,
    // a letter or a comma, while "+0+" passes. An empty number on another slot passes.
    const struct {
        double fw;
        int slot;
        const char* number;
        const char* error;  // nullptr: passes
    } cases[] = {
        {3.9, 1, "", "No primary phone specified"},
        {4.0, 1, "", nullptr},
        {4.21, 2, "+44 1234", "Invalid '+44 1234'"},
        {4.21, 7, "12a", "Invalid '12a'"},
        {4.21, 3, "1,2", "Invalid '1,2'"},
        {4.21, 4, "+0+", nullptr},
        {3.9, 2, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fw << " slot " << c.slot << " '" << c.number << "'");
        ASSERT_TRUE(ConnectAs(c.fw, 4.3));
        Numbers().InitTable(true);
        // Slot 1 gets a number so that the primary check cannot stop cases for other slots.
        if (c.slot != 1) Edit(1, NumbersMT::NUMBER, "+1");
        // Setting the call marks the row even when the number edit writes back the same empty
        // value.
        Edit(c.slot, NumbersMT::INCOMING_CALL, 3);
        Edit(c.slot, NumbersMT::NUMBER, c.number);
        device.ClearReceived();
        prompts.errors.clear();

        // Upload changes.
        EXPECT_EQ(Numbers().UploadChanges(), c.error == nullptr);
        if (c.error) {
            EXPECT_EQ(prompts.errors, QStringList{c.error});
            EXPECT_TRUE(device.Received().isEmpty());
            EXPECT_EQ(Model().CurrentRow(), c.slot - 1);
        } else {
            EXPECT_TRUE(prompts.errors.isEmpty());
            // A passing row is sent with its own write: 140 for slot 1, 137+3n for slots 2-5 (slot
            // 4 gives 149), and 155 beyond.
            EXPECT_FALSE(LinesOf(quint16(c.slot == 1   ? 140
                                         : c.slot <= 5 ? 137 + 3 * c.slot
                                                       : 155))
                             .isEmpty());
        }

        // The row's own upload checks the same.
        device.ClearReceived();
        prompts.errors.clear();
        // The row's upload button applies the same check and gives the same result.
        EXPECT_EQ(Numbers().NumbersGridDBTableViewUPLOAD_BTNPropertiesButtonClick(c.slot - 1),
                  c.error == nullptr);
        if (c.error) {
            EXPECT_EQ(prompts.errors, QStringList{c.error});
            EXPECT_TRUE(device.Received().isEmpty());
        }
        session->CloseLink();
    }
    // From firmware 4 an empty primary number goes out with all values 0.
    ASSERT_TRUE(ConnectAs(4.0, 4.3));
    Numbers().InitTable(false);
    Edit(1, NumbersMT::INCOMING_CALL, 3);
    // Code 3 on slot 1 is not sent, because its number is empty.
    ASSERT_TRUE(Numbers().UploadChanges());
    ASSERT_EQ(device.Received().size(), 1);
    EXPECT_EQ(device.Received()[0].line,
              Framed("$$140," + Id(device.Received()[0].msgId) + ",,0,0,0,0,0,0,0,0,"));
}

TEST_F(NumberUploads, PerRowUploadLeavesTheMark) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    Numbers().InitTable(true);
    Edit(6, NumbersMT::NUMBER, "+6");
    // Row 5 is slot 6. The row upload reaches the unit, but unlike UploadChanges it leaves the row
    // marked.
    ASSERT_TRUE(Numbers().NumbersGridDBTableViewUPLOAD_BTNPropertiesButtonClick(5));
    EXPECT_EQ(Unit().At(6).number, "+6");
    EXPECT_EQ(Slot(6).recIsChanged, 1);
}

TEST_F(NumberUploads, WriteAllForAFile) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    Numbers().InitTable(false);
    Edit(1, NumbersMT::NUMBER, "+1");
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    // WriteAll numbers its lines consecutively, starting from the identifier after the channel's
    // current one.
    const quint16 first = quint16(session->Channel().MsgIds().Current() + 1);
    ASSERT_TRUE(Numbers().WriteAll(file));
    const QList<QByteArray> lines = file.data().split('\n');
    // With five rows, each row's write line ends in a line feed.
    ASSERT_EQ(lines.size(), 6);  // five lines and the empty rest after the last line feed
    // Slot 1 keeps its defaults after the number: call 1 and inputs 1 and 2 at 1.
    EXPECT_EQ(lines[0], "$$140," + Id(first) + ",+1,1,1,1,0,0,0,0,0");
    EXPECT_EQ(lines[4], "$$152," + Id(first + 4) + ",,0,0,0,0,0,0,0,0");
    // Writing the file sends nothing to the unit.
    EXPECT_TRUE(device.Received().isEmpty());
}

// The grid stays editable while an upload waits for the unit: an edit made meanwhile is not
// what the unit got, so the row stays due.
TEST_F(NumberUploads, RowEditedDuringItsUploadStaysDue) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    Numbers().InitTable(true);
    Edit(3, NumbersMT::NUMBER, "+3");
    Edit(10, NumbersMT::NUMBER, "+10");
    bool edited = false;
    // When the monitor logs the first 155 line, a zero-delay timer queues the edit. The edit then
    // runs from the event loop while the upload is still waiting for the delayed reply.
    QObject::connect(&session->Monitor(), &MonitorLog::lineAdded, [&](const QString& line) {
        if (edited || !line.contains("$$155,")) return;
        edited = true;
        QTimer::singleShot(0, [this] { Edit(10, NumbersMT::NUMBER, "+1010"); });
    });
    // A 50 ms reply delay under a 2 s timeout keeps the upload waiting long enough for the queued
    // edit, without timing out.
    device.Options().replyDelayMs = 50;
    session->Channel().SetTimeoutMs(2000);
    ASSERT_TRUE(Numbers().UploadChanges());
    // The unit holds the value that was sent, while the row keeps the newer edit and stays marked.
    // Slot 3, sent earlier, is cleared.
    EXPECT_EQ(Unit().At(10).number, "+10");
    EXPECT_EQ(Unit().At(3).number, "+3");
    EXPECT_EQ(Slot(3).recIsChanged, 0);
    EXPECT_EQ(Slot(10).number, "+1010");
    EXPECT_EQ(Slot(10).recIsChanged, 1);
}
