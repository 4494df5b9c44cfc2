/*
 * Drives a real PhoneTableWidget, built on the fixture's tool and shown on screen, through its
 * grid editors and buttons, then checks what the simulated unit received and what the table model
 * holds. SetUp waits until the window is exposed before any click, and looks up the grid by object
 * name, which each test depends on. Every test connects first with ConnectAs; the pair of values
 * it passes decides which columns and buttons the widget shows. The device's received-command list
 * builds up across a test, so expectations about commands list everything sent since the last
 * ClearReceived.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "NumbersFixture.h"
#include "app/PhoneTableWidget.h"
#include "numbers/IncomingCallMT.h"
#include "tool/ServiceTool.h"

using namespace corvex;
using namespace corvex::test;

class PhoneTableWidgetTest : public NumbersFixture {
protected:
    void SetUp() override {
        NumbersFixture::SetUp();
        widget = std::make_unique<PhoneTableWidget>(*tool);
        widget->resize(1000, 600);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        grid = widget->findChild<QTableView*>("NumbersGrid");
        ASSERT_TRUE(grid);
    }
    // The widget is destroyed here, before the fixture object whose tool it was constructed with.
    void TearDown() override { widget.reset(); }

    QPushButton* Button(const char* name) { return widget->findChild<QPushButton*>(name); }
    // Slots and grid rows are mapped through RowOfSlot rather than used as each other; after slot
    // 300 is read, the test expects the current row to be 299.
    QModelIndex Cell(int slot, int column) { return Model().index(Model().RowOfSlot(slot), column); }
    void ClickCell(const QModelIndex& index) {
        // Scrolling first brings the cell into the viewport, so the centre of its visual rect
        // lands on the cell itself.
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }

    std::unique_ptr<PhoneTableWidget> widget;
    QTableView* grid = nullptr;
};

// Edits a row through the grid's editors and uploads it with the button: the unit stores it.
TEST_F(PhoneTableWidgetTest, EditedRowReachesTheUnit) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    EXPECT_EQ(widget->findChild<QGroupBox*>("PhoneNumberGB")->title(), "Authorized phone numbers");
    EXPECT_TRUE(Button("ReadFirstFiveBtn")->isHidden());  // firmware 4 reads the whole list

    QTest::mouseClick(Button("ReadAllNumsBtnClick"), Qt::LeftButton);
    ASSERT_EQ(Model().Count(), 500);
    EXPECT_EQ(prompts.infos, QStringList{"Read phone numbers settings successfully."});
    EXPECT_TRUE(widget->findChild<QProgressBar*>("NumbersProgressBar")->isHidden());
    // Clears the commands from the read, so the check after the upload sees only the upload's
    // commands.
    device.ClearReceived();

    // The number, typed into its editor.
    const QModelIndex number = Cell(2, NumbersMT::NUMBER);
    grid->setCurrentIndex(number);
    grid->edit(number);
    auto* line = qobject_cast<QLineEdit*>(grid->indexWidget(number));
    ASSERT_TRUE(line);
    line->selectAll();
    QTest::keyClicks(line, "+44777123");
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();  // the grid takes the value on its next turn
    EXPECT_EQ(Slot(2).number, "+44777123");

    // The incoming-call action from its list.
    const QModelIndex call = Cell(2, NumbersMT::INCOMING_CALL);
    grid->setCurrentIndex(call);
    grid->edit(call);
    auto* combo = qobject_cast<QComboBox*>(grid->indexWidget(call));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 16);
    // The combo's rows are not the action codes; RowOfCode finds the row that holds code 12.
    combo->setCurrentIndex(tool->Numbers().IncomingCalls().RowOfCode(12));
    QTest::keyClick(combo, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Slot(2).incomingCall, 12);

    // The SMS flag for output 2, by its check box.
    grid->setCurrentIndex(Cell(2, NumbersMT::SMS_OUT2));
    // Space toggles the check box of the current cell, and the row is also flagged as changed; the
    // upload clears that flag again.
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(Slot(2).smsOut2, 1);
    EXPECT_EQ(Slot(2).recIsChanged, 1);

    // An additional number, left in an open editor when the button is clicked.
    const QModelIndex far = Cell(300, NumbersMT::NUMBER);
    grid->scrollTo(far);
    grid->setCurrentIndex(far);
    grid->edit(far);
    auto* farLine = qobject_cast<QLineEdit*>(grid->indexWidget(far));
    ASSERT_TRUE(farLine);
    // The editor is left open with no Return pressed; the unit's slot 300 still gets this number,
    // so the upload button must commit any pending edit.
    QTest::keyClicks(farLine, "0035930");

    QTest::mouseClick(Button("UploadAllNumsBtn"), Qt::LeftButton);
    // The upload is expected to send exactly these two commands, in this order.
    EXPECT_EQ(device.ReceivedCommands(), (QList<quint16>{143, 155}));
    const sim::SimNumbers::Slot& two = Unit().At(2);
    EXPECT_EQ(two.number, "+44777123");
    EXPECT_EQ(two.incomingCall, 12);
    EXPECT_EQ(two.smsOut2, 1);
    EXPECT_EQ(two.actionIn1, 1);
    EXPECT_EQ(Unit().At(300).number, "0035930");
    EXPECT_EQ(Slot(2).recIsChanged, 0);
    EXPECT_EQ(prompts.infos.last(), "Upload phone numbers settings complete successfully.");
}

TEST_F(PhoneTableWidgetTest, RowButtonsAndEditingRules) {
    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    tool->Numbers().InitTable(true);
    Unit().At(300).number = "+300";

    // The row's read button fetches one slot only, with a single command, and makes that slot's
    // row current.
    ClickCell(Cell(300, NumbersMT::READ_BTN));
    EXPECT_EQ(device.ReceivedCommands(), QList<quint16>{154});
    EXPECT_EQ(Slot(300).number, "+300");
    EXPECT_EQ(Model().CurrentRow(), 299);

    // The unit's copy is emptied, so the number it holds after the row upload can only have come
    // from the model; a single-row upload shows no info prompt.
    Unit().At(300).number.clear();
    ClickCell(Cell(300, NumbersMT::UPLOAD_BTN));
    EXPECT_EQ(device.ReceivedCommands(), (QList<quint16>{154, 155}));
    EXPECT_EQ(Unit().At(300).number, "+300");
    EXPECT_TRUE(prompts.infos.isEmpty());

    // Action cells of an additional slot open no editor; those of a basic slot do.
    grid->edit(Cell(300, NumbersMT::ACTION_IN1));
    EXPECT_FALSE(grid->indexWidget(Cell(300, NumbersMT::ACTION_IN1)));
    grid->edit(Cell(3, NumbersMT::ACTION_IN1));
    auto* actions = qobject_cast<QComboBox*>(grid->indexWidget(Cell(3, NumbersMT::ACTION_IN1)));
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->count(), 4);
    EXPECT_EQ(actions->currentText(), "Start conversation");
}

TEST_F(PhoneTableWidgetTest, ColumnsFollowTheHardware) {
    const QStringList inputs34{"NumbersGridDBTableViewACTION_IN3", "NumbersGridDBTableViewACTION_IN4",
                               "NumbersGridDBTableViewSMS_OUT3"};
    ASSERT_TRUE(ConnectAs(3.9, 4.2));
    // With the first ConnectAs pair, the columns for inputs 3 and 4 and for output 3 stay hidden.
    for (const QString& c : inputs34) EXPECT_FALSE(widget->IsColumnShown(c)) << c.toStdString();
    EXPECT_TRUE(widget->IsColumnShown("NumbersGridDBTableViewACTION_IN2"));
    // The changed-flag column is never shown, whatever the connection.
    EXPECT_FALSE(widget->IsColumnShown("NumbersGridDBTableViewREC_IS_CHANGED"));
    // Unlike the connection in the first test, this one shows the read-first-five button.
    EXPECT_FALSE(Button("ReadFirstFiveBtn")->isHidden());
    // The link is closed before connecting again with another pair.
    session->CloseLink();

    ASSERT_TRUE(ConnectAs(4.21, 4.3));
    for (const QString& c : inputs34) EXPECT_TRUE(widget->IsColumnShown(c)) << c.toStdString();
    // Left to right: the actions of the four inputs, then the SMS flags of the three outputs.
    QHeaderView* h = grid->horizontalHeader();
    EXPECT_LT(h->visualIndex(NumbersMT::ACTION_IN4), h->visualIndex(NumbersMT::SMS_OUT1));
    EXPECT_LT(h->visualIndex(NumbersMT::SMS_OUT3), h->visualIndex(NumbersMT::READ_BTN));
    tool->Numbers().InitTable(true);  // a reset keeps the arrangement
    EXPECT_LT(h->visualIndex(NumbersMT::ACTION_IN4), h->visualIndex(NumbersMT::SMS_OUT1));
    EXPECT_FALSE(widget->IsColumnShown("NumbersGridDBTableViewID"));

    // Stored widths by column identifier.
    widget->SetColumnWidths({{"NumbersGridDBTableViewNUMBER", 177}, {"NoSuchColumn", 50}});
    EXPECT_EQ(widget->ColumnWidths().value("NumbersGridDBTableViewNUMBER"), 177);
    widget->grab();  // the two-row header and the button cells paint without complaint
}

TEST_F(PhoneTableWidgetTest, ButtonsFollowTheBusyGuardAndTheLanguage) {
    ASSERT_TRUE(ConnectAs(3.9, 2.2));
    {
        // While the guard is in scope the read and upload buttons are disabled; they are enabled
        // again once it goes out of scope.
        Session::BusyGuard busy(*session);
        EXPECT_FALSE(Button("ReadAllNumsBtnClick")->isEnabled());
        EXPECT_FALSE(Button("UploadAllNumsBtn")->isEnabled());
    }
    EXPECT_TRUE(Button("ReadAllNumsBtnClick")->isEnabled());

    session->GetTexts().SetLanguageIndex(Texts::Lithuanian);
    // Changing the language index alone does not relabel the widget; Retranslate is called for
    // that.
    widget->Retranslate();
    EXPECT_EQ(Button("UploadAllNumsBtn")->text(), Texts::Text(105, Texts::Lithuanian));
    EXPECT_EQ(widget->GroupBox()->title(), Texts::Text(155, Texts::Lithuanian));

    QTest::mouseClick(Button("ReadFirstFiveBtn"), Qt::LeftButton);
    // Reading the first five sends these six commands, and the success prompt comes in the
    // selected language.
    EXPECT_EQ(device.ReceivedCommands(), (QList<quint16>{91, 139, 142, 145, 148, 151}));
    EXPECT_EQ(prompts.infos, QStringList{Texts::Text(342, Texts::Lithuanian)});
}
