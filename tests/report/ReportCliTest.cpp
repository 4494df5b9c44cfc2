// corvex-cli report: the PDF of a full 4.21 unit read back with pdftotext in each language,
// against the JSON of the same report; a unit that goes quiet; the many-units file pattern.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ToolProcesses.h"
#include "i18n/Texts.h"

namespace corvex::test {
namespace {

const QString kDeviceName = QStringLiteral("Асансьор №3 Младост");

QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of the PDF (pages from-to, 0: all) with every run of blanks and line breaks as one blank.
QString PdfText(const QString& pdf, int from = 0, int to = 0) {
    QStringList args{QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (from > 0) args << QStringLiteral("-f") << QString::number(from) << QStringLiteral("-l") << QString::number(to);
    args << pdf << QStringLiteral("-");
    return Run(QStringLiteral("pdftotext"), args).simplified();
}

int PdfPages(const QString& pdf) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(Run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QStringList UnitOptions(int numbers) {
    return {"--port", "demo", "--fw", "4.21", "--hw", "4.3", "--numbers", QString::number(numbers), "--events", "100",
            "--device-name", kDeviceName};
}

class ReportCli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        // The earlier visit: one number less and another device name.
        const CliResult saved = RunCli(QStringList{"--port", "demo", "--numbers", "499", "--device-name", "Old lift",
                                                   "save-config", Earlier()});
        ASSERT_EQ(saved.exitCode, 0) << saved.err.constData();
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QString Earlier() { return dir_->filePath(QStringLiteral("earlier.txt")); }
    static QString Path(const QString& name) { return dir_->filePath(name); }

    static QTemporaryDir* dir_;
};
QTemporaryDir* ReportCli::dir_ = nullptr;

TEST_F(ReportCli, FullUnitInEachLanguageReadsBackAsText) {
    const struct {
        const char* code;
        int language;
    } languages[] = {{"bg", Texts::Bulgarian}, {"en", Texts::English}, {"lt", Texts::Lithuanian}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.code);
        const QString pdf = Path(QStringLiteral("visit-%1.pdf").arg(QLatin1String(l.code)));
        const CliResult r = RunCli(UnitOptions(500) + QStringList{"report", pdf, "--technician", "Иван Петров",
                                                                  "--compare", Earlier(), "--language", l.code, "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QJsonObject json = QJsonDocument::fromJson(r.out).object();
        ASSERT_FALSE(json.isEmpty()) << r.out.constData();
        const QString text = PdfText(pdf);
        const auto tx = [&l](int id) { return Texts::Text(id, l.language); };

        // Identity and the periodic test call, by the texts of the language.
        EXPECT_TRUE(text.contains(QStringLiteral("CVX0012345")));
        EXPECT_TRUE(text.contains(json["unit"]["rows"][0]["value"].toString().simplified()));
        EXPECT_TRUE(text.contains(tx(1731)));
        EXPECT_TRUE(text.contains(tx(1734))) << tx(1734).toStdString();  // Lithuanian "Paskutiniai įvykiai"
        EXPECT_TRUE(text.contains(kDeviceName));
        EXPECT_TRUE(text.contains(QStringLiteral("Иван Петров")));

        // The last phone slot sits on a later page of the table, under its repeated header.
        const int pages = PdfPages(pdf);
        ASSERT_GT(pages, 3);
        EXPECT_TRUE(text.contains(tx(1747).replace(QStringLiteral("%s"), QString::number(pages))))
            << "page " << pages << " of " << pages;
        int lastSlotPage = 0;
        for (int p = 2; p <= pages && lastSlotPage == 0; ++p)
            if (PdfText(pdf, p, p).contains(QStringLiteral("+359888110500"))) lastSlotPage = p;
        ASSERT_GT(lastSlotPage, 2);
        const QString numberHeader = json["numbers"]["table"]["header"][1].toString();
        ASSERT_FALSE(numberHeader.isEmpty());
        EXPECT_TRUE(PdfText(pdf, lastSlotPage, lastSlotPage).contains(numberHeader.simplified()));
        EXPECT_EQ(json["numbers"]["table"]["rows"].toArray().size(), 500);

        // An event as the JSON has it, and the count per type.
        const QJsonArray events = json["events"]["table"]["rows"].toArray();
        ASSERT_EQ(events.size(), 50);
        EXPECT_TRUE(text.contains(events[0][1].toString().simplified())) << events[0][1].toString().toStdString();
        EXPECT_TRUE(text.contains(tx(1737)));

        // What changed since the earlier visit.
        EXPECT_TRUE(text.contains(QStringLiteral("numbers[500].number")));
        EXPECT_TRUE(text.contains(QStringLiteral("setup.deviceName")));
        EXPECT_TRUE(text.contains(QStringLiteral("\"Old lift\"")));
    }
}

TEST_F(ReportCli, UnitThatStopsAnsweringStillGivesAReportAndExits1) {
    const QString pdf = Path(QStringLiteral("quiet.pdf"));
    const CliResult r = RunCli(UnitOptions(20) + QStringList{"--silent", "41", "--silent", "471", "report", pdf});
    EXPECT_EQ(r.exitCode, 1) << r.err.constData();
    EXPECT_TRUE(r.err.contains("not read from the unit: status, events")) << r.err.constData();
    const QString text = PdfText(pdf);
    EXPECT_EQ(text.count(Texts::Text(1749, Texts::English).replace(QStringLiteral("%s"), Texts::Text(1756, Texts::English))), 2)
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("+359888110020")));  // the sections read are there
    EXPECT_TRUE(text.contains(Texts::Text(1739, Texts::English)));  // nothing compared
}

TEST_F(ReportCli, ManyUnitsEachGetTheirOwnFile) {
    QDir().mkpath(Path(QStringLiteral("visits")));
    const CliResult r = RunCli({"--port", "demo,demo", "report", Path(QStringLiteral("visits/{n}.pdf"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_GT(PdfPages(Path(QStringLiteral("visits/1.pdf"))), 0);
    EXPECT_GT(PdfPages(Path(QStringLiteral("visits/2.pdf"))), 0);
    // One file for several units would keep only the last unit's report.
    const CliResult one = RunCli({"--port", "demo,demo", "report", Path(QStringLiteral("visits/all.pdf"))});
    EXPECT_EQ(one.exitCode, 2);
}

TEST_F(ReportCli, BadOptionsAreRefusedBeforeTheUnit) {
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"report"}, "exactly one FILE.pdf"},
        {{"report", "x.pdf", "--language", "de"}, "--language must be bg, en or lt"},
        {{"report", "x.pdf", "--last", "5", "--since", "2024-01-01"}, "exclude each other"},
        {{"report", "x.pdf", "--since", "yesterday"}, "--since yesterday"},
        {{"report", "x.pdf", "--compare", "/nonexistent/earlier.txt"}, "no such file"},
        {{"report", "/nonexistent/folder/x.pdf"}, "is not there"},
    };
    for (const auto& c : cases) {
        const CliResult r = RunCli(QStringList{"--port", "demo"} + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.constData();
    }
}

}  // namespace
}  // namespace corvex::test
