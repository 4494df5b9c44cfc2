// The window under a hostile unit and on first use: device text as plain text, ranges that
// never alter a held value, read and upload leaving the unit unchanged, the question about
// unsaved edits, ending on SIGTERM.
#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <csignal>

#include "UnitState.h"
#include "app/GuiPrompts.h"
#include "app/NamedControls.h"
#include "app/PhoneTableWidget.h"
#include "app/ScriptPage.h"
#include "configfile/ConfigFile.h"
#include "gui/WindowFixture.h"
#include "i18n/Texts.h"
#include "numbers/NumbersMT.h"
#include "settings/DeviceSettings.h"
#include "settings/SettingField.h"

using namespace corvex;
using namespace corvex::test;

namespace {

class WindowHardening : public WindowFixture {
protected:
    bool ConnectInProcess(double fw, double hw) {
        Make();
        UseInProcessDevice();
        device.Options().firmware = fw;
        device.Options().hardware = hw;
        return window->OpenComPort(QStringLiteral("SIM"));
    }
};

}  // namespace

TEST_F(WindowHardening, DeviceTextIsShownAsPlainText) {
    device.Options().identityText = QStringLiteral("<b>CORVEX</b> <img src=x> FW: 4.21 HW: 4.30");
    ASSERT_TRUE(ConnectInProcess(4.21, 4.3));
    auto* label = Find<QLabel>("DevInfoCaptionLbl");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label->text().contains(QStringLiteral("<b>CORVEX</b>")));

    GuiPrompts boxes(window.get());
    Qt::TextFormat shownAs = Qt::AutoText;
    QTimer::singleShot(100, [&shownAs] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                shownAs = box->textFormat();
                box->accept();
            }
    });
    boxes.Error(QStringLiteral("<b>Unit message</b>"));
    EXPECT_EQ(shownAs, Qt::PlainText);
}

// The filter range of a generation was set on the spin box at every identity reply; the box
// clamped 100 to 60 and the binding wrote 60 back as an edit. Read then upload through the
// window leaves every unit value as it was.
TEST_F(WindowHardening, ReadThenUploadLeavesTheUnitUnchanged) {
    for (const Profile& p : kProfiles) {
        SCOPED_TRACE(testing::Message() << "fw " << p.fw << " hw " << p.hw);
        window.reset();
        SeedOddValues(device);
        const QString before = Stored(device);
        ASSERT_TRUE(ConnectInProcess(p.fw, p.hw));
        EXPECT_FALSE(window->GetTool().Settings().HasEdits());
        EXPECT_EQ(window->GetTool().Settings().Field(QStringLiteral("In1FilterSE"))->Value(), 100);
        ASSERT_TRUE(window->GetTool().Settings().ReadSetupBtnClick());
        ASSERT_TRUE(window->GetTool().Settings().UploadSetupBtnClick()) << prompts.errors.join('\n').toStdString();
        EXPECT_EQ(Stored(device), before);
    }
}

// The box of several answers: the buttons in the order given, Escape takes the last.
TEST_F(WindowHardening, ChoiceBoxOffersTheAnswersInOrderAndEscapeTakesTheLast) {
    Make();
    GuiPrompts boxes(window.get());
    const QStringList answers{QStringLiteral("Save to file..."), QStringLiteral("Discard"), QStringLiteral("Cancel")};
    for (const bool escape : {true, false}) {
        QStringList shown;
        QTimer::singleShot(100, [&shown, escape] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    for (QAbstractButton* b : box->buttons()) shown.append(b->text());
                    if (escape)
                        QTest::keyClick(box, Qt::Key_Escape);
                    else
                        box->buttons().first()->click();
                }
        });
        const int taken = boxes.Choose(QStringLiteral("Edits were not uploaded."), answers);
        EXPECT_EQ(taken, escape ? 2 : int(answers.indexOf(shown.value(0))));
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()), QSet<QString>(answers.begin(), answers.end()));
    }
}

TEST_F(WindowHardening, UnsavedEditsAreAskedAboutBeforeClosing) {
    ASSERT_TRUE(ConnectInProcess(4.21, 4.3));
    auto* duration = Find<QSpinBox>("DurationOfConversationSE");
    ASSERT_NE(duration, nullptr);
    duration->setValue(duration->value() + 1);  // as the user types
    ASSERT_TRUE(window->GetTool().Settings().HasEdits());

    // Cancel keeps the link and the edit; Discard closes.
    enum { kSave, kDiscard, kCancel };
    prompts.choices = {kCancel};
    Button("CommOpenCloseBtn")->click();
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(window->GetSession().LinkActive());
    prompts.choices = {kCancel};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->GetSession().LinkActive());

    // Save to file: a save dialog left without a file keeps everything; a written file closes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unit.txt"));
    QString chosen;
    ScriptPage::SetFileChooser([&chosen](QWidget*, bool) { return chosen; });
    prompts.choices = {kSave};
    Button("CommOpenCloseBtn")->click();
    EXPECT_TRUE(window->GetSession().LinkActive());
    chosen = path;
    prompts.choices = {kSave};
    Button("CommOpenCloseBtn")->click();
    ScriptPage::SetFileChooser({});
    EXPECT_FALSE(window->GetSession().LinkActive());
    QString text, error;
    ASSERT_TRUE(ConfigFile::ReadText(path, &text, &error)) << error.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("$$")));

    ASSERT_TRUE(window->OpenComPort(QStringLiteral("SIM")));
    duration->setValue(duration->value() + 1);
    prompts.choices = {kDiscard};
    Button("CommOpenCloseBtn")->click();
    EXPECT_FALSE(window->GetSession().LinkActive());

    // Nothing changed: no question.
    ASSERT_TRUE(window->OpenComPort(QStringLiteral("SIM")));
    const qsizetype asked = prompts.questions.size();
    Button("CommOpenCloseBtn")->click();
    EXPECT_EQ(prompts.questions.size(), asked);
}

// SIGTERM ends the window as closing it does: the window state is written.
TEST(WindowSignals, TerminationClosesTheWindowAndSavesItsState) {
    QTemporaryDir home;
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(CORVEX_APP_PATH), {});
    ASSERT_TRUE(app.waitForStarted(5000));
#ifdef Q_OS_LINUX
    // Once the program catches SIGTERM (a loaded machine may take seconds to get there); a
    // signal before that ends it the system's way, which is no fault of the program.
    const auto catchesTerm = [&app] {
        QFile status(QStringLiteral("/proc/%1/status").arg(app.processId()));
        if (!status.open(QIODevice::ReadOnly)) return false;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("SigCgt:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
        return false;
    };
    for (int waited = 0; !catchesTerm() && waited < 30000; waited += 50) QThread::msleep(50);
    ASSERT_TRUE(catchesTerm());
#endif
    QThread::msleep(500);
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    QDirIterator ini(home.path(), {QStringLiteral("QVTool.ini")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_TRUE(ini.hasNext());
}

// Hand-edited positions and sizes far off any screen are ignored without overflowing.
TEST_F(WindowHardening, StoredPositionsOffEveryScreenAreIgnored) {
    WriteIni(SettingsFolder::MainWindowIni(), {{"QVServMainF/Left", 2147483647}, {"QVServMainF/Top", 2147483647},
                                              {"QVServMainF/Width", 2147483647}, {"QVServMainF/Height", -2147483647 - 1},
                                              {"MainP/Width", 2147483647},
                                              {"NumbersGrid/" + PhoneTableWidget::ColumnObjectName(NumbersMT::NUMBER),
                                               2147483647},
                                              {"EventsGrid/EvTS", 2147483647},
                                              {"LanguageCBox/ItemIndex", 7}});
    WriteIni(SettingsFolder::MonitorWindowIni(), {{"TransferViewM/Left", 2147483647}, {"TransferViewM/Top", 2147483647},
                                                 {"TransferViewM/Width", 2147483647},
                                                 {"TransferViewM/DockedWidth", 2147483647}});
    TQVServMainF& w = Make();
    w.show();
    EXPECT_LT(w.x(), 100000);
    EXPECT_LT(w.width(), 100000 + 1);
    // Column widths a screen cannot show are forgotten, so the grids' arithmetic cannot overflow.
    EXPECT_LT(Find<QTableView>("NumbersGrid")->columnWidth(NumbersMT::NUMBER), 100000);
    EXPECT_LT(Find<QTableView>("EventsGridDBTableView")->columnWidth(0), 100000);
    EXPECT_EQ(Find<QComboBox>("LanguageCBox")->currentIndex(), int(Texts::English));
}

// The monitor's copy item follows the language like the other items.
TEST_F(WindowHardening, MonitorCopyItemIsTranslated) {
    TQVServMainF& w = Make();
    auto* copy = w.findChild<QAction*>(QStringLiteral("N1"));
    ASSERT_NE(copy, nullptr);
    for (int language : {Texts::English, Texts::Lithuanian, Texts::Bulgarian}) {
        Find<QComboBox>("LanguageCBox")->setCurrentIndex(language);
        EXPECT_EQ(copy->text(), Texts::Text(659, language));
    }
}

// Inputs 3-4 and output 3 stand in the columns of rows 1-2 with the same editors, and a list
// still shows its longest item after a switch to a language with longer texts.
TEST_F(WindowHardening, InOutRowsStayInLineAndListsFitAfterALanguageSwitch) {
    ASSERT_TRUE(ConnectInProcess(4.21, 4.3));
    window->resize(1200, 900);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Tabs()->setCurrentWidget(window->TabPage(QStringLiteral("InTab")));
    Find<QComboBox>("LanguageCBox")->setCurrentIndex(Texts::Lithuanian);
    QApplication::processEvents();
    ASSERT_FALSE(Find("Inputs34P")->isHidden());
    ASSERT_FALSE(Find("Out3P")->isHidden());

    const auto column = [this](const char* name) {
        QWidget* w = Find(name);
        return std::pair(w->mapTo(window.get(), QPoint(0, 0)).x(), w->width());
    };
    const std::pair<const char*, const char*> sameColumn[] = {
        {"In1FilterSE", "In3FilterSE"}, {"In2FilterSE", "In4FilterSE"}, {"In1TxtEdit", "In3TxtEdit"},
        {"In1RestoreCB", "In4RestoreCB"}, {"Out1TimeSE", "Out3TimeSE"}, {"Out1NumModeCBox", "Out3NumModeCBox"},
        {"Out2RestoreCB", "Out3RestoreCB"}};
    // The page's section that holds a control, in view (inputs and outputs have one each).
    const auto showWhere = [this](const char* name) {
        for (QWidget* p = Find(name); p; p = p->parentWidget())
            if (QTabWidget* tabs = NamedControls::TabWidgetOf(p)) tabs->setCurrentWidget(p);
        QApplication::processEvents();
    };
    for (const auto& [first, other] : sameColumn) {
        showWhere(first);
        EXPECT_EQ(column(first), column(other)) << other;
        EXPECT_TRUE(Find(other)->isVisibleTo(window.get())) << other;
    }
    for (const auto& [first, other] : {std::pair("In1FilterSE", "In3FilterSE"), std::pair("Out1TimeSE", "Out3TimeSE")}) {
        EXPECT_FALSE(Find<QSpinBox>(first)->suffix().isEmpty());
        EXPECT_EQ(Find<QSpinBox>(other)->suffix(), Find<QSpinBox>(first)->suffix());
    }
    showWhere("Out2NumModeCBox");
    auto* mode = Find<QComboBox>("Out2NumModeCBox");  // "Indikatorius" is its longest item
    const int longest = mode->findText(Texts::Text(514, Texts::Lithuanian));
    ASSERT_GE(longest, 0);
    EXPECT_GE(mode->width(), mode->fontMetrics().horizontalAdvance(mode->itemText(longest)) + 20);
}
