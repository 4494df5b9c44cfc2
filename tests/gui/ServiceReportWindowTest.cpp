#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "WindowFixture.h"
#include "session/Operation.h"

using namespace corvex;
using namespace corvex::test;

namespace {

// File -> "Service report...": the dialog, the report read as one operation of the window, the
// PDF in the last folder.
class ServiceReportWindowTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        // The last folder of the file dialogs is where the report goes.
        SettingsFolder::Create();
        SettingsFolder::RememberFileOf(folder.filePath(QStringLiteral("earlier.txt")));
    }
    QAction* ReportAction() const { return window->findChild<QAction*>(QStringLiteral("ServiceReportMI")); }
    // Clicks File -> "Service report..." and lets `fill` work on the dialog once it is shown;
    // `accept` presses OK, else Cancel.
    void Report(const std::function<void(QDialog&)>& fill, bool accept = true) {
        dialogSeen = false;
        QTimer::singleShot(0, [&, fill, accept] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != QStringLiteral("ServiceReportDlg")) return;
            dialogSeen = true;
            fill(*dialog);
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("ReportButtons"));
            buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        ReportAction()->trigger();
    }
    QStringList Pdfs() const {
        return QDir(folder.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }
    template <typename W>
    static W* In(QDialog& d, const char* name) {
        return d.findChild<W*>(QLatin1String(name));
    }

    QTemporaryDir folder;
    bool dialogSeen = false;
};

}  // namespace

// The report goes to the last folder as <serial>_<date-time>.pdf, the tool offers to open it,
// and the dialog shows the same technician, site and event count the next time.
TEST_F(ServiceReportWindowTest, SavesThePdfInTheLastFolderAndRemembersTheDialog) {
    Make().show();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(ReportAction()->isEnabled());
    prompts.defaultAnswer = false;  // do not open the file

    Report([](QDialog& d) {
        In<QLineEdit>(d, "ReportTechnicianEdit")->setText(QStringLiteral("Иван Петров"));
        In<QLineEdit>(d, "ReportSiteEdit")->setText(QStringLiteral("Блок 12, асансьор 2"));
        In<QPlainTextEdit>(d, "ReportNotesEdit")->setPlainText(QStringLiteral("battery replaced"));
        In<QSpinBox>(d, "ReportEventsSE")->setValue(20);
    });
    ASSERT_TRUE(dialogSeen);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
    const QStringList pdfs = Pdfs();
    ASSERT_EQ(pdfs.size(), 1) << pdfs.join(' ').toStdString();
    EXPECT_TRUE(pdfs[0].startsWith(device.Options().serialNumber + QLatin1Char('_'))) << pdfs[0].toStdString();
    QFile pdf(folder.filePath(pdfs[0]));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions[0].contains(QDir::toNativeSeparators(folder.filePath(pdfs[0]))))
        << prompts.questions[0].toStdString();
    // Nothing failed, so nothing is said to have failed.
    EXPECT_FALSE(prompts.questions[0].contains(QStringLiteral("could not be read")));
    EXPECT_TRUE(ReportAction()->isEnabled());

    // The next dialog starts from what was given; a second report in the same minute does not
    // replace the first.
    QString technician, site;
    int events = 0;
    Report([&](QDialog& d) {
        technician = In<QLineEdit>(d, "ReportTechnicianEdit")->text();
        site = In<QLineEdit>(d, "ReportSiteEdit")->text();
        events = In<QSpinBox>(d, "ReportEventsSE")->value();
    });
    ASSERT_TRUE(dialogSeen);
    EXPECT_EQ(technician, QStringLiteral("Иван Петров"));
    EXPECT_EQ(site, QStringLiteral("Блок 12, асансьор 2"));
    EXPECT_EQ(events, 20);
    EXPECT_EQ(Pdfs().size(), 2) << Pdfs().join(' ').toStdString();

    // Cancel makes nothing.
    Report([](QDialog&) {}, false);
    ASSERT_TRUE(dialogSeen);
    EXPECT_EQ(Pdfs().size(), 2);
}

// Stop in the middle: the sections not read say so in the report and in the question, and the
// window is ready for the next report.
TEST_F(ServiceReportWindowTest, StopLeavesAReportThatSaysWhatWasNotRead) {
    Make().show();
    ASSERT_TRUE(Connect());
    prompts.defaultAnswer = false;
    bool stopClicked = false;
    QObject::connect(&window->GetSession(), &Session::operationStarted, window.get(), [&](Operation* op) {
        if (stopClicked || op->Name() != QStringLiteral("service report")) return;
        QTimer::singleShot(0, [&] {
            if (auto* stop = Button("StopOperationBtn"); stop && stop->isEnabled()) {
                stop->click();
                stopClicked = true;
            }
        });
    });

    Report([](QDialog&) {});
    ASSERT_TRUE(dialogSeen);
    ASSERT_TRUE(stopClicked);
    ASSERT_EQ(Pdfs().size(), 1);
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions[0].startsWith(QStringLiteral("Sections that could not be read: ")))
        << prompts.questions[0].toStdString();
    EXPECT_FALSE(window->GetSession().OperationInProgress());
    EXPECT_TRUE(ReportAction()->isEnabled());
}

// Without a unit the action says so instead of opening the dialog.
TEST_F(ServiceReportWindowTest, WithoutAUnitItSaysSo) {
    Make().show();
    Report([](QDialog&) {});
    EXPECT_FALSE(dialogSeen);
    ASSERT_EQ(prompts.infos.size(), 1);
    EXPECT_EQ(prompts.infos[0], QStringLiteral("No unit is connected."));
    EXPECT_TRUE(Pdfs().isEmpty());
}

// The dialog shows where the report goes; a folder that is not there is made before the unit is
// read, and one that cannot be made is said in the dialog, which stays open, and nothing is read.
TEST_F(ServiceReportWindowTest, FileIsShownAndAMissingFolderIsMadeOrRefusedBeforeTheUnitIsRead) {
    Make().show();
    ASSERT_TRUE(Connect());
    prompts.defaultAnswer = false;

    QString shown;
    const QString wanted = folder.filePath(QStringLiteral("new/sub/visit.pdf"));
    Report([&](QDialog& d) {
        auto* file = In<QLineEdit>(d, "ReportFileEdit");
        shown = QDir::fromNativeSeparators(file->text());
        file->setText(QDir::toNativeSeparators(wanted));
    });
    ASSERT_TRUE(dialogSeen);
    EXPECT_EQ(QFileInfo(shown).absolutePath(), QFileInfo(folder.filePath(QStringLiteral("x"))).absolutePath());
    EXPECT_TRUE(QFileInfo(shown).fileName().startsWith(device.Options().serialNumber + QLatin1Char('_')));
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(wanted).isFile());

    // A "folder" that is a file cannot be made: the dialog says so and nothing is read.
    QFile blocker(folder.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const int framesBefore = device.FrameCount();
    QString problem;
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        In<QLineEdit>(*dialog, "ReportFileEdit")->setText(folder.filePath(QStringLiteral("blocker/visit.pdf")));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("ReportButtons"));
        buttons->button(QDialogButtonBox::Ok)->click();
        stayedOpen = dialog->isVisible();
        problem = In<QLabel>(*dialog, "ReportProblemL")->text();
        buttons->button(QDialogButtonBox::Cancel)->click();
    });
    ReportAction()->trigger();
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(problem.contains(QStringLiteral("blocker"))) << problem.toStdString();
    EXPECT_EQ(device.FrameCount(), framesBefore);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("blocker/visit.pdf"))));
}
