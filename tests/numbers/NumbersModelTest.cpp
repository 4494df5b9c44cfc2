/*
 * Checks the phone-number table on its own, apart from the wire. One part is how a list entry's
 * settings word is split into a slot's fields and what a fresh row holds. Another is how the grid
 * model sizes itself from the connected unit's firmware and hardware versions. Further tests cover
 * which cells the grid lets the user edit, how it colours them, the incoming-call lookup list per
 * hardware and language, and the JSON export and import. The fixture tests connect with ConnectAs
 * first and then build rows with InitTable: false gives the five basic slots, true gives 500 where
 * the unit allows them.
 */
#include <QJsonDocument>
#include <QSignalSpy>

#include "NumbersFixture.h"
#include "numbers/ActionInsMT.h"
#include "numbers/IncomingCallMT.h"
#include "numbers/TPhoneSettings.h"
#include "i18n/Texts.h"
#include "protocol/FrameFields.h"
#include "tool/ServiceTool.h"

using namespace corvex;
using namespace corvex::test;

// Each case pairs an entry "index|number|settings" with the fields it must give; the slot is index
// plus one. In the cases, bits 0-2 and bit 14 form the incoming-call code (16384 gives 8; 32767
// gives 7+8=15). Bits 3-4 hold input 1, 5-6 input 2, 7-9 outputs 1-3, 10-11 input 3 and 12-13
// input 4. Bit 15 and everything above 16 bits are dropped, so 65539 gives code 3.
TEST(TPhoneSettings, UnpacksTheSettingsWord) {
    const struct {
        const char* entry;
        int slot;
        const char* number;
        int call, in1, in2, in3, in4, out1, out2, out3;
    } cases[] = {
        // entry                 slot number       call in1 in2 in3 in4 o1 o2 o3
        {"0|+441234|16384", 1, "+441234", 8, 0, 0, 0, 0, 0, 0, 0},  // 0x4000: output 3 toggle
        {"0|1|32767", 1, "1", 15, 3, 3, 3, 3, 1, 1, 1},             // 0x7FFF: everything
        {"3|+441234567|25", 4, "+441234567", 1, 3, 0, 0, 0, 0, 0, 0},
        {"499|00359|7", 500, "00359", 7, 0, 0, 0, 0, 0, 0, 0},
        {"1||8", 2, "", 0, 1, 0, 0, 0, 0, 0, 0},  // bit 3 belongs to input 1
        {"1|2|32", 2, "2", 0, 0, 1, 0, 0, 0, 0, 0},
        {"1|2|128", 2, "2", 0, 0, 0, 0, 0, 1, 0, 0},
        {"1|2|256", 2, "2", 0, 0, 0, 0, 0, 0, 1, 0},
        {"1|2|512", 2, "2", 0, 0, 0, 0, 0, 0, 0, 1},
        {"1|2|2048", 2, "2", 0, 0, 0, 2, 0, 0, 0, 0},
        {"1|2|12288", 2, "2", 0, 0, 0, 0, 3, 0, 0, 0},
        {"1|2|32768", 2, "2", 0, 0, 0, 0, 0, 0, 0, 0},  // bit 15 unused
        {"1|2|65539", 2, "2", 3, 0, 0, 0, 0, 0, 0, 0},  // only the low 16 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // Each iteration also rebuilds the word with Pack, whose argument order puts outputs 1-3
        // before inputs 3 and 4. The result must equal the parsed word masked to its low 15 bits.
        const TPhoneSettings s{QByteArrayView(c.entry)};
        EXPECT_EQ(s.Slot(), c.slot);
        EXPECT_EQ(s.Number(), QByteArray(c.number));
        EXPECT_EQ(s.IncomingCall(), c.call);
        EXPECT_EQ(s.ActionIn1(), c.in1);
        EXPECT_EQ(s.ActionIn2(), c.in2);
        EXPECT_EQ(s.ActionIn3(), c.in3);
        EXPECT_EQ(s.ActionIn4(), c.in4);
        EXPECT_EQ(s.SmsOut1(), c.out1);
        EXPECT_EQ(s.SmsOut2(), c.out2);
        EXPECT_EQ(s.SmsOut3(), c.out3);
        // The unit packs the same way.
        EXPECT_EQ(TPhoneSettings::Pack(s.IncomingCall(), s.ActionIn1(), s.ActionIn2(), s.SmsOut1(),
                                       s.SmsOut2(), s.SmsOut3(), s.ActionIn3(), s.ActionIn4()),
                  quint16(s.Settings() & 0x7FFF));
    }
}

// Every form here must throw FrameError rather than yield a partial entry: a non-numeric index or
// settings word, two or four pieces, an empty entry, a leading space, or an empty settings piece.
TEST(TPhoneSettings, MalformedEntriesRaise) {
    for (const char* entry : {"x|+44|1", "1|+44|x", "1|+44", "", "1|+44|1|2", " 1|+44|1", "1|+44|"}) {
        SCOPED_TRACE(entry);
        EXPECT_THROW(TPhoneSettings{QByteArrayView(entry)}, FrameError);
    }
}

// Only slot 1 is named with a capital T. A basic slot starts with idInCmd 0, incoming call 1 and
// inputs 1 and 2 at 1. An additional slot gets idInCmd of slot minus five (500 gives 495),
// incoming call 2 and input 1 at 0, and starts unmarked.
TEST(NumbersMTRows, SlotNamesAndFreshRows) {
    EXPECT_EQ(NumbersMT::SlotName(1), "T1");
    EXPECT_EQ(NumbersMT::SlotName(2), "t2");
    EXPECT_EQ(NumbersMT::SlotName(500), "t500");
    const NumbersMT::Row basic = NumbersMT::DefaultRow(5);
    EXPECT_EQ(basic.idInCmd, 0);
    EXPECT_EQ(basic.incomingCall, 1);
    EXPECT_EQ(basic.actionIn1, 1);
    EXPECT_EQ(basic.actionIn2, 1);
    EXPECT_EQ(basic.actionIn3, 0);
    const NumbersMT::Row extra = NumbersMT::DefaultRow(500);
    EXPECT_EQ(extra.idInCmd, 495);
    EXPECT_EQ(extra.incomingCall, 2);
    EXPECT_EQ(extra.actionIn1, 0);
    EXPECT_EQ(extra.recIsChanged, 0);
}

class NumbersModel : public NumbersFixture {};

// The table stays empty until a unit's identity is known. InitTable(false) then gives 5 rows and
// InitTable(true) gives 500, but only from firmware 2.12 and hardware 2.2 together, as the two
// later connects show. Closing the link empties it again.
TEST_F(NumbersModel, TableSizeFollowsTheUnitAndTheLink) {
    EXPECT_EQ(Model().Count(), 0);
    Numbers().InitTable(true);  // no identity yet
    EXPECT_EQ(Model().Count(), 0);

    ASSERT_TRUE(ConnectAs(2.12, 2.2));
    EXPECT_EQ(Model().Count(), 0);  // emptied on connect, no loader installed
    Numbers().InitTable(false);
    EXPECT_EQ(Model().Count(), 5);
    Numbers().InitTable(true);
    EXPECT_EQ(Model().Count(), 500);
    EXPECT_EQ(Slot(500).name, "t500");
    // A rebuilt table puts the current row on the first row.
    EXPECT_EQ(Model().CurrentRow(), 0);

    session->CloseLink();
    EXPECT_EQ(Model().Count(), 0);

    ASSERT_TRUE(ConnectAs(2.11, 2.2));
    Numbers().InitTable(true);
    EXPECT_EQ(Model().Count(), 5);  // no additional slots before firmware 2.12
    session->CloseLink();
    ASSERT_TRUE(ConnectAs(2.12, 2.1));
    Numbers().InitTable(true);
    EXPECT_EQ(Model().Count(), 5);  // nor before hardware 2.2
}

TEST_F(NumbersModel, RowLabelsAreUniformAndEmptyAdditionalSlotsShowNoAction) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    Numbers().InitTable(true);
    // Reads a cell's display text through RowOfSlot, so the test does not rely on any row
    // numbering.
    const auto shown = [this](int slot, int column) {
        return Model().data(Model().index(Model().RowOfSlot(slot), column), Qt::DisplayRole).toString();
    };
    // The display capitalises every label, while the stored name keeps SlotName's lowercase "t".
    EXPECT_EQ(shown(1, NumbersMT::NAME), "T1");
    EXPECT_EQ(shown(2, NumbersMT::NAME), "T2");
    EXPECT_EQ(shown(500, NumbersMT::NAME), "T500");
    EXPECT_EQ(Slot(2).name, "t2");  // the stored name keeps the unit's spelling
    // Slot 6 has the preset code 2 but no number: nothing to show.
    EXPECT_EQ(shown(6, NumbersMT::INCOMING_CALL), "");
    // The edit role still carries code 2; only the display hides it while the additional slot has
    // no number.
    EXPECT_EQ(Model().data(Model().index(Model().RowOfSlot(6), NumbersMT::INCOMING_CALL), Qt::EditRole).toInt(), 2);
    // A basic slot shows its action with or without a number.
    EXPECT_FALSE(shown(2, NumbersMT::INCOMING_CALL).isEmpty());
    // Once slot 6 has a number, its code 2 shows as English text 502.
    Edit(6, NumbersMT::NUMBER, QStringLiteral("+359888123456"));
    EXPECT_EQ(shown(6, NumbersMT::INCOMING_CALL), Texts::Text(502, Texts::English));
}

// Frame 90 carrying bootloader version strings drops every row.
TEST_F(NumbersModel, BootLoaderEmptiesTheTable) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    Numbers().InitTable(true);
    ASSERT_EQ(Model().Count(), 500);
    session->Channel().ProcessReceivedLine(
        device.Frame(90, {"CORVEX BOOTLOADER FW VER. 1.02", "HW VER. 4.30"}));
    EXPECT_EQ(Model().Count(), 0);
    // The started unit has not told its firmware yet: the table stays empty.
    session->Channel().ProcessReceivedLine("System is started!");
    EXPECT_EQ(Model().Count(), 0);
}

TEST_F(NumbersModel, EditingRulesAndColours) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    Numbers().InitTable(true);
    const auto flags = [this](int slot, int column) {
        // These two helpers index rows as slot minus one, unlike Edit and Slot, which go through
        // RowOfSlot.
        return Model().flags(Model().index(slot - 1, column));
    };
    const auto colour = [this](int slot, int column) {
        return Model().index(slot - 1, column).data(NumbersMT::CellColourRole);
    };
    // Slots 1 and 5 are the edges of the basic range; 6 and 500 are the edges of the additional
    // one.
    for (int slot : {1, 5, 6, 500}) {
        SCOPED_TRACE(slot);
        const bool basic = slot <= 5;
        EXPECT_FALSE(flags(slot, NumbersMT::NAME) & Qt::ItemIsEditable);
        EXPECT_TRUE(flags(slot, NumbersMT::NUMBER) & Qt::ItemIsEditable);
        EXPECT_TRUE(flags(slot, NumbersMT::INCOMING_CALL) & Qt::ItemIsEditable);
        // Input actions are editable, and SMS outputs checkable, only on basic slots.
        for (int c :
             {NumbersMT::ACTION_IN1, NumbersMT::ACTION_IN2, NumbersMT::ACTION_IN3, NumbersMT::ACTION_IN4})
            EXPECT_EQ(bool(flags(slot, c) & Qt::ItemIsEditable), basic);
        for (int c : {NumbersMT::SMS_OUT1, NumbersMT::SMS_OUT2, NumbersMT::SMS_OUT3})
            EXPECT_EQ(bool(flags(slot, c) & Qt::ItemIsUserCheckable), basic);
        // Basic rows tint name, number and call with 0xC0DCC0, and additional rows leave them
        // uncoloured. Action and output cells are tinted on every row, in grey 0xC0C0C0 where they
        // cannot be changed.
        for (int c : {NumbersMT::NAME, NumbersMT::NUMBER, NumbersMT::INCOMING_CALL}) {
            if (basic)
                EXPECT_EQ(colour(slot, c).toUInt(), 0xC0DCC0u);
            else
                EXPECT_FALSE(colour(slot, c).isValid());
        }
        EXPECT_EQ(colour(slot, NumbersMT::ACTION_IN2).toUInt(), basic ? 0xC0DCC0u : 0xC0C0C0u);
        EXPECT_EQ(colour(slot, NumbersMT::SMS_OUT3).toUInt(), basic ? 0xC0DCC0u : 0xC0C0C0u);
    }

    // A real change marks the row; writing the same value or a refused edit does not.
    Edit(2, NumbersMT::NUMBER, Slot(2).number);
    // Writing slot 2's own number back left the row unmarked.
    EXPECT_EQ(Slot(2).recIsChanged, 0);
    // Row 1 is slot 2 and row 5 is slot 6. Input action 4 is out of range, an additional slot
    // takes no input action, and the name is read-only; each setData returns false and marks
    // nothing.
    EXPECT_FALSE(Model().setData(Model().index(1, NumbersMT::ACTION_IN1), 4, Qt::EditRole));
    EXPECT_FALSE(Model().setData(Model().index(5, NumbersMT::ACTION_IN1), 2, Qt::EditRole));
    EXPECT_FALSE(Model().setData(Model().index(1, NumbersMT::NAME), "x", Qt::EditRole));
    EXPECT_EQ(Slot(2).recIsChanged, 0);
    // Checking an output through CheckStateRole stores 1 and marks the row.
    Edit(2, NumbersMT::SMS_OUT2, Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(Slot(2).smsOut2, 1);
    EXPECT_EQ(Slot(2).recIsChanged, 1);
    // The 24-character number is cut to its first 19 characters, and the cut value still counts as
    // a change.
    Edit(7, NumbersMT::NUMBER, "+12345678901234567890123");
    EXPECT_EQ(Slot(7).number, "+123456789012345678");  // the field holds 19 characters
    EXPECT_EQ(Slot(7).recIsChanged, 1);
}

TEST_F(NumbersModel, LookupListsFollowTheHardwareAndTheLanguage) {
    IncomingCallMT& calls = Numbers().IncomingCalls();
    const auto codes = [&calls] {
        QList<int> c;
        for (int i = 0; i < calls.Count(); ++i) c.append(calls.CodeAt(i));
        return c;
    };
    // With no unit connected, all 16 codes are offered in the list's own order, not in numeric
    // order.
    const QList<int> all{0, 1, 2, 4, 8, 3, 5, 9, 6, 10, 12, 7, 11, 13, 14, 15};
    EXPECT_EQ(codes(), all);
    EXPECT_EQ(calls.ModeOf(9), "Start conversation + Output 3 toggle");

    // Hardware 4.2 narrows the list to codes 0-7.
    ASSERT_TRUE(ConnectAs(4.21, 4.2));
    EXPECT_EQ(codes(), (QList<int>{0, 1, 2, 4, 3, 5, 6, 7}));
    // A code the list lacks still shows in the grid.
    Numbers().InitTable(false);
    // The replayed write stores code 9 in slot 1, and the grid falls back to showing the bare
    // number.
    ASSERT_TRUE(Replay("$$140,3,+44,9,0,0,0,0"));
    EXPECT_EQ(Model().index(0, NumbersMT::INCOMING_CALL).data().toString(), "9");
    session->CloseLink();
    // Reconnecting with hardware 4.3 brings all 16 codes back.
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    EXPECT_EQ(codes(), all);

    Numbers().InitTable(false);
    // After the language switch, RetranslateLookups runs. Then the lookup texts, the lookup
    // header, the grid cells and both grid header roles read in Bulgarian.
    session->GetTexts().SetLanguageIndex(Texts::Bulgarian);
    Numbers().RetranslateLookups();
    EXPECT_EQ(calls.ModeOf(0), Texts::Text(500, Texts::Bulgarian));
    EXPECT_EQ(Numbers().InputActions().ModeOf(3), Texts::Text(511, Texts::Bulgarian));
    EXPECT_EQ(calls.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              Texts::Text(26, Texts::Bulgarian));
    EXPECT_EQ(Model().index(0, NumbersMT::INCOMING_CALL).data().toString(),
              Texts::Text(501, Texts::Bulgarian));
    EXPECT_EQ(Model().headerData(NumbersMT::NUMBER, Qt::Horizontal, Qt::DisplayRole).toString(),
              Texts::Text(900, Texts::Bulgarian));
    EXPECT_EQ(Model().headerData(NumbersMT::SMS_OUT3, Qt::Horizontal, NumbersMT::BandRole).toString(),
              Texts::Text(910, Texts::Bulgarian));
}

TEST_F(NumbersModel, JsonRoundTrip) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    Numbers().InitTable(true);
    NumbersMT::Row one = Slot(1);
    one.number = "+441234567";
    one.incomingCall = 9;
    one.actionIn1 = 3;
    one.actionIn2 = 2;
    one.actionIn4 = 1;
    one.smsOut1 = 1;
    one.smsOut3 = 1;
    // Update replaces whole rows by index: row 0 is slot 1 with every field set, and row 449 is
    // slot 450.
    Model().Update(0, one);
    NumbersMT::Row far = Slot(450);
    far.number = "00359888";
    far.incomingCall = 5;
    Model().Update(449, far);

    // Only rows with a number are exported. Slot 1 carries its actionIn and smsOut arrays;
    // additional slot 450 carries only slot, number and incomingCall. Keys come out sorted because
    // QJsonObject keeps them sorted.
    const QJsonArray json = Numbers().ToJson();
    ASSERT_EQ(json.size(), 2);
    EXPECT_EQ(
        QJsonDocument(json).toJson(QJsonDocument::Compact),
        R"([{"actionIn":[3,2,0,1],"incomingCall":9,"number":"+441234567","slot":1,"smsOut":[true,false,true]},)"
        R"({"incomingCall":5,"number":"00359888","slot":450}])");

    // Into an empty table (no unit): the table grows to the highest slot and the rows are due.
    FakePrompts otherPrompts;
    // The second tool has its own prompts and no unit, so its table starts with no rows.
    ServiceTool otherTool(otherPrompts);
    QString error;
    ASSERT_TRUE(otherTool.Numbers().FromJson(json, &error)) << error.toStdString();
    const NumbersMT& m = otherTool.Numbers().Model();
    // Import grows the table to the highest slot, 450, and fills the gaps with DefaultRow. Every
    // imported row is marked as changed, and exporting again gives the same array.
    ASSERT_EQ(m.Count(), 450);
    NumbersMT::Row expectOne = one;
    expectOne.recIsChanged = 1;
    EXPECT_EQ(m.At(0), expectOne);
    NumbersMT::Row expectFar = far;
    expectFar.recIsChanged = 1;
    EXPECT_EQ(m.At(449), expectFar);
    EXPECT_EQ(m.At(1), NumbersMT::DefaultRow(2));
    EXPECT_EQ(otherTool.Numbers().ToJson(), json);
}

TEST_F(NumbersModel, BadJsonChangesNothing) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    Numbers().InitTable(false);
    // Each input is wrong in one way: not an object, slot 0 or 501, slot 1.5, or a number with a
    // letter, a comma or 20 characters. Others have incoming call 16, input action 4, four
    // outputs, a non-bool output, input actions on additional slot 6, an unknown key, or the same
    // slot twice.
    const char* bad[] = {
        R"([1])",
        R"([{"slot":0,"number":"1","incomingCall":1}])",
        R"([{"slot":501,"number":"1","incomingCall":1}])",
        R"([{"slot":1.5,"number":"1","incomingCall":1}])",
        R"([{"slot":2,"number":"12a","incomingCall":1}])",
        R"([{"slot":2,"number":"1,2","incomingCall":1}])",
        R"([{"slot":2,"number":"12345678901234567890","incomingCall":1}])",
        R"([{"slot":2,"number":"1","incomingCall":16}])",
        R"([{"slot":2,"number":"1","incomingCall":1,"actionIn":[1,4]}])",
        R"([{"slot":2,"number":"1","incomingCall":1,"smsOut":[true,true,true,true]}])",
        R"([{"slot":2,"number":"1","incomingCall":1,"smsOut":["yes"]}])",
        R"([{"slot":6,"number":"1","incomingCall":1,"actionIn":[1]}])",
        R"([{"slot":2,"number":"1","incomingCall":1,"colour":"red"}])",
        // A good entry before a bad one is not applied either.
        R"([{"slot":300,"number":"1","incomingCall":1},{"slot":300,"number":"2","incomingCall":1}])",
    };
    // A copy of every row, compared after each failed import.
    const QList<NumbersMT::Row> before = [this] {
        QList<NumbersMT::Row> rows;
        for (int i = 0; i < Model().Count(); ++i) rows.append(Model().At(i));
        return rows;
    }();
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        QString error;
        // Every failure must give an error starting "phone number entry " and leave the count at
        // 5, even for slot 300. No row may change, so nothing is applied until the whole array
        // passes.
        EXPECT_FALSE(Numbers().FromJson(QJsonDocument::fromJson(text).array(), &error));
        EXPECT_TRUE(error.startsWith("phone number entry ")) << error.toStdString();
        ASSERT_EQ(Model().Count(), before.size());
        for (int i = 0; i < before.size(); ++i) EXPECT_EQ(Model().At(i), before[i]);
    }
}
