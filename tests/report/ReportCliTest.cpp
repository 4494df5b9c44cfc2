// corvex-cli report: the PDF of a full 4.21 unit read back with pdftotext in each language,
// against the JSON of the same report and its schema; a unit that goes quiet; bad files of an
// earlier visit; a file that cannot be written; the many-units file pattern.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ReportSchema.h"
#include "ToolProcesses.h"
#include "checks/Checks.h"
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

const QJsonObject Json(const CliResult& r) { return QJsonDocument::fromJson(r.out).object(); }

// A value with the unit of a window pattern ("0 min") in a language.
QString WithUnit(int value, int patternId, int language) {
    return Texts::Text(patternId, language).replace(QLatin1Char('0'), QString::number(value));
}

class ReportCli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        // The earlier visit: one number less, another device name, a call of 15 minutes and a
        // test call every 72 hours.
        const CliResult saved = RunCli(QStringList{"--port", "demo", "--numbers", "499", "--device-name", "Old lift",
                                                   "save-config", Earlier()});
        ASSERT_EQ(saved.exitCode, 0) << saved.err.constData();
        QFile file(Earlier());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromLatin1(file.readAll());
        file.close();
        const QString before = text;
        // The value after the message identifier of a write line.
        const auto setValue = [&text](const QString& command, const QString& value) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("\\$\\$%1,\\d+,(\\d+)").arg(command)).match(text);
            if (m.hasMatch()) text.replace(m.capturedStart(1), m.capturedLength(1), value);
        };
        setValue(QStringLiteral("381"), QStringLiteral("15"));  // call duration
        setValue(QStringLiteral("384"), QStringLiteral("72"));  // periodic test call
        ASSERT_NE(text, before);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toLatin1());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QString Earlier() { return dir_->filePath(QStringLiteral("earlier.txt")); }
    static QString Path(const QString& name) { return dir_->filePath(name); }
    static QString Write(const QString& name, const QByteArray& bytes) {
        QFile f(Path(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return f.fileName();
    }

    static QTemporaryDir* dir_;
};
QTemporaryDir* ReportCli::dir_ = nullptr;

TEST_F(ReportCli, FullUnitInEachLanguageReadsBackAsText) {
    const struct {
        const char* code;
        int language;
        const char* date;
    } languages[] = {{"bg", Texts::Bulgarian, "dd.MM.yyyy"}, {"en", Texts::English, "yyyy-MM-dd"},
                     {"lt", Texts::Lithuanian, "yyyy-MM-dd"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.code);
        const QString pdf = Path(QStringLiteral("visit-%1.pdf").arg(QLatin1String(l.code)));
        const CliResult r = RunCli(UnitOptions(500) + QStringList{"report", pdf, "--technician", "Иван Петров",
                                                                  "--compare", Earlier(), "--language", l.code, "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QJsonObject json = Json(r);
        ASSERT_FALSE(json.isEmpty()) << r.out.constData();
        EXPECT_EQ(ReportSchemaErrors(json), QStringList());
        const QString text = PdfText(pdf);
        const auto tx = [&l](int id) { return Texts::Text(id, l.language); };

        // The checks on page 1, each result in words: the unit reports by SMS only.
        const QString page1 = PdfText(pdf, 1, 1);
        EXPECT_TRUE(page1.contains(tx(2000)));
        EXPECT_TRUE(page1.contains(Checks::Title(QStringLiteral("periodic-test"), l.language) + QLatin1Char(' ') +
                                   Checks::OutcomeText(CheckResult::Outcome::Fail, l.language)))
            << page1.toStdString();
        EXPECT_EQ(json["checks"][0]["id"].toString(), QStringLiteral("periodic-test"));
        EXPECT_EQ(json["checks"][0]["result"].toString(), QStringLiteral("fail"));

        // Identity and the periodic test call, by the texts of the language; typed keys in JSON.
        EXPECT_EQ(json["unit"]["serial"].toString(), QStringLiteral("CVX0012345"));
        EXPECT_EQ(json["unit"]["firmware"].toDouble(), 4.21);
        EXPECT_TRUE(text.contains(QStringLiteral("CVX0012345")));
        EXPECT_TRUE(text.contains(tx(1731)));
        EXPECT_TRUE(text.contains(tx(1734))) << tx(1734).toStdString();  // Lithuanian "Paskutiniai įvykiai"
        EXPECT_TRUE(text.contains(kDeviceName));
        EXPECT_TRUE(text.contains(QStringLiteral("Иван Петров")));
        // Dates one reading only: the day first in Bulgarian, the year first in the others.
        EXPECT_TRUE(text.contains(QDate::currentDate().toString(QLatin1String(l.date))));
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\b\\d{1,2}/\\d{1,2}/\\d{4}\\b"))));

        // The last phone slot sits on a later page of the table, under its repeated header.
        const int pages = PdfPages(pdf);
        ASSERT_GT(pages, 3);
        EXPECT_TRUE(text.contains(tx(1747).replace(QStringLiteral("%s"), QString::number(pages))))
            << "page " << pages << " of " << pages;
        int lastSlotPage = 0;
        for (int p = pages; p > 1 && lastSlotPage == 0; --p)
            if (PdfText(pdf, p, p).contains(QStringLiteral("+359888110500"))) lastSlotPage = p;
        ASSERT_GT(lastSlotPage, 2);
        EXPECT_TRUE(PdfText(pdf, lastSlotPage, lastSlotPage).contains(tx(1753)));
        const QJsonArray inUse = json["numbers"]["slots"].toArray();
        ASSERT_EQ(inUse.size(), 500);
        EXPECT_EQ(inUse[499]["slot"].toInt(), 500);
        EXPECT_EQ(inUse[499]["number"].toString(), QStringLiteral("+359888110500"));

        // The newest events as the JSON has them: codes as numbers, times with their zone.
        const QJsonArray events = json["events"]["list"].toArray();
        ASSERT_EQ(events.size(), 50);
        EXPECT_EQ(events[0]["place"].toInt(), 100);
        EXPECT_TRUE(events[0]["code"].isDouble());
        EXPECT_TRUE(text.contains(events[0]["description"].toString().simplified()))
            << events[0]["description"].toString().toStdString();
        EXPECT_TRUE(text.contains(tx(1737)));

        // What changed since the earlier visit: under the window's labels, with its units, the
        // earlier file's serial and date above; no internal key.
        EXPECT_TRUE(text.contains(tx(1858).section(QLatin1Char(':'), 0, 0)));
        EXPECT_TRUE(text.contains(tx(30) + QStringLiteral(" ") + WithUnit(15, 201, l.language) + QStringLiteral(" ") +
                                  WithUnit(3, 201, l.language)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(WithUnit(72, 202, l.language) + QStringLiteral(" ") + WithUnit(24, 202, l.language)));
        EXPECT_TRUE(text.contains(QStringLiteral("Old lift ") + kDeviceName));
        EXPECT_TRUE(text.contains(tx(1753) + QStringLiteral(" 500")));
        for (const char* key : {"setup.", "numbers[", "autoReport", "callDuration", "deviceName"})
            EXPECT_FALSE(text.contains(QLatin1String(key))) << key;
        const QJsonArray changes = json["changes"]["list"].toArray();
        ASSERT_FALSE(changes.isEmpty());
        EXPECT_TRUE(changes[0]["marked"].toBool());  // the periodic test call first
        EXPECT_EQ(json["changes"]["state"].toString(), QStringLiteral("compared"));
    }
}

TEST_F(ReportCli, UnitThatStopsAnsweringStillGivesAReportAndExits1) {
    const QString pdf = Path(QStringLiteral("quiet.pdf"));
    const CliResult r = RunCli(UnitOptions(20) + QStringList{"--silent", "41", "--silent", "471", "report", pdf, "--json"});
    EXPECT_EQ(r.exitCode, 1) << r.err.constData();
    EXPECT_TRUE(r.err.contains("not read from the unit: status, events")) << r.err.constData();
    EXPECT_EQ(ReportSchemaErrors(Json(r)), QStringList());
    EXPECT_EQ(Json(r)["status"]["state"].toString(), QStringLiteral("failed"));
    EXPECT_FALSE(Json(r)["report"]["complete"].toBool(true));
    const QString text = PdfText(pdf);
    EXPECT_EQ(text.count(Texts::Text(1749, Texts::English).replace(QStringLiteral("%s"), Texts::Text(1756, Texts::English))), 2)
        << text.toStdString();
    // Page 1 says the report is incomplete.
    EXPECT_TRUE(PdfText(pdf, 1, 1).contains(QStringLiteral("This report is incomplete.")));
    EXPECT_TRUE(text.contains(QStringLiteral("+359888110020")));  // the sections read are there
    EXPECT_TRUE(text.contains(Texts::Text(1739, Texts::English)));  // nothing compared
}

// A file of another unit is said, not compared: its header names serial B2.
TEST_F(ReportCli, FileOfAnotherUnitIsSaidAndNotCompared) {
    const QString other = Path(QStringLiteral("other-unit.txt"));
    ASSERT_EQ(RunCli({"--port", "demo", "--serial", "B2", "save-config", other}).exitCode, 0);
    const QString pdf = Path(QStringLiteral("other.pdf"));
    const CliResult r = RunCli(UnitOptions(5) + QStringList{"report", pdf, "--compare", other, "--json"});
    EXPECT_EQ(r.exitCode, 1) << r.err.constData();
    EXPECT_TRUE(r.err.contains("another unit (serial B2; this unit: CVX0012345)")) << r.err.constData();
    EXPECT_FALSE(r.err.contains("No differences"));
    EXPECT_EQ(Json(r)["changes"]["state"].toString(), QStringLiteral("failed"));
    EXPECT_FALSE(Json(r)["changes"]["sameUnit"].toBool(true));
    EXPECT_EQ(ReportSchemaErrors(Json(r)), QStringList());
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("is of another unit (serial B2")));
}

// A PDF that cannot be written fails, and the JSON asked for is printed all the same.
TEST_F(ReportCli, UnwritablePdfFailsAndStillPrintsTheJson) {
    const CliResult full = RunCli(UnitOptions(5) + QStringList{"report", "/dev/full", "--json"});
    EXPECT_NE(full.exitCode, 0);
    EXPECT_TRUE(full.err.contains("/dev/full")) << full.err.constData();
    EXPECT_FALSE(full.out.contains("saved"));
    EXPECT_EQ(Json(full)["unit"]["serial"].toString(), QStringLiteral("CVX0012345")) << full.out.constData();

}

// Characters the font has no glyph for are printed as "?" and named on page 1.
TEST_F(ReportCli, CharactersTheFontLacksAreNamed) {
    const QString pdf = Path(QStringLiteral("glyphs.pdf"));
    const CliResult r = RunCli(UnitOptions(1) + QStringList{"report", pdf, "--technician", QStringLiteral("李 Иван")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QString page1 = PdfText(pdf, 1, 1);
    EXPECT_TRUE(page1.contains(QStringLiteral("printed as ?: U+674E"))) << page1.toStdString();
    EXPECT_TRUE(page1.contains(QStringLiteral("? Иван")));
}

TEST_F(ReportCli, ManyUnitsEachGetTheirOwnFile) {
    QDir().mkpath(Path(QStringLiteral("visits")));
    const CliResult r = RunCli({"--port", "demo,demo", "report", Path(QStringLiteral("visits/{n}.pdf"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_GT(PdfPages(Path(QStringLiteral("visits/1.pdf"))), 0);
    EXPECT_GT(PdfPages(Path(QStringLiteral("visits/2.pdf"))), 0);
    // One file for several units would keep only the last unit's report: refused before any
    // unit is read, and nothing is written.
    const CliResult one = RunCli({"--port", "demo,demo", "report", Path(QStringLiteral("visits/all.pdf"))});
    EXPECT_EQ(one.exitCode, 2);
    EXPECT_TRUE(one.err.contains("one file a unit")) << one.err.constData();
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("visits/all.pdf"))));
}

// The many-units record says how far a report got that stopped in its phone table.
TEST_F(ReportCli, ManyUnitsRecordSaysHowFarTheReportGot) {
    QDir().mkpath(Path(QStringLiteral("far")));
    const QString runs = Path(QStringLiteral("far/runs.json"));
    const CliResult r = RunCli({"--port", "demo,demo", "--numbers", "100", "--lose-link-at", "16", "report",
                                Path(QStringLiteral("far/{n}.pdf")), "--report", runs});
    EXPECT_EQ(r.exitCode, 1) << r.err.constData();
    QFile file(runs);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << r.err.constData();
    const QByteArray record = file.readAll();
    EXPECT_TRUE(record.contains("numbers up to slot")) << record.constData();
    EXPECT_FALSE(record.contains("service report: 5 of 5")) << record.constData();
}

// The curves the window saved make "During the visit" of a report made on the command line.
TEST_F(ReportCli, CurvesFileGoesIntoDuringTheVisit) {
    const QString csv = Write(QStringLiteral("curves.csv"),
                              "time,signal_percent,supply_V,battery_V,stepup_V,onboard_V,inputs,outputs,marker\r\n"
                              "2026-12-14T10:00:00+02:00,41,12.10,4.05,,,0000,000,1\r\n"
                              "2026-12-14T10:00:01+02:00,43,11.90,4.05,,,0000,000,\r\n"
                              "2026-12-14T10:00:02+02:00,65,8.75,4.04,,,1000,000,2\r\n");
    const QString pdf = Path(QStringLiteral("curves.pdf"));
    const CliResult r = RunCli(UnitOptions(5) + QStringList{"report", pdf, "--curves", csv, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonObject json = Json(r);
    EXPECT_EQ(ReportSchemaErrors(json), QStringList());
    EXPECT_EQ(json["visit"]["source"].toString(), csv);
    EXPECT_EQ(json["visit"]["samples"].toInt(), 3);
    EXPECT_EQ(json["visit"]["quantities"]["supply"]["min"].toDouble(), 8.75);
    EXPECT_EQ(json["visit"]["markers"].toArray().size(), 2);
    // The same moment, with the PC's own offset.
    EXPECT_EQ(QDateTime::fromString(json["visit"]["from"].toString(), Qt::ISODate),
              QDateTime::fromString(QStringLiteral("2026-12-14T10:00:00+02:00"), Qt::ISODate));
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("During the visit")));
    EXPECT_TRUE(text.contains(QStringLiteral("Read from the curves file curves.csv."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("8.75 V")));
}

TEST_F(ReportCli, BadOptionsAndBadFilesAreRefusedBeforeTheUnit) {
    const QString cut = Write(QStringLiteral("cut.txt"), QByteArray("$$381,"));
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
        {{"report", "x.pdf", "--compare", Write(QStringLiteral("empty.txt"), {})}, "not a configuration file to compare"},
        {{"report", "x.pdf", "--compare", Write(QStringLiteral("binary.txt"), QByteArray("PK\x03\x04\x00\x00", 6))},
         "not a configuration file to compare"},
        {{"report", "x.pdf", "--compare", Write(QStringLiteral("settings.json"), "{\"setup\":{}}")},
         "is a JSON settings document"},
        {{"report", "x.pdf", "--compare", cut}, "not a configuration file to compare"},
        {{"report", "x.pdf", "--curves", "/nonexistent/curves.csv"}, "--curves: not a curves file"},
        {{"report", "x.pdf", "--curves", Earlier()}, "line 1: not a curves file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult r = RunCli(QStringList{"--port", "demo", "--monitor"} + c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.constData();
        // Nothing was sent to the unit.
        EXPECT_FALSE(r.err.contains("$$")) << r.err.constData();
    }
}

}  // namespace
}  // namespace corvex::test
