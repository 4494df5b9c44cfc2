/*
 * Tests a visit record that, once started, takes status frames, keeps one sample per second, and
 * keeps running statistics over every frame. It also numbers markers, turns input changes into
 * ticks, writes and reads a curves CSV, and reduces the samples to an envelope for drawing. Each
 * test calls Start, feeds frames with Take(frame, ms), may call Mark, then checks Samples,
 * StatsOf, Markers, Ticks, the CSV or the envelope.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include "status/StatusFrame.h"
#include "visit/VisitRecord.h"

namespace corvex::test {
namespace {

// A fixed UTC instant keeps every timestamp, and the CSV times compared against it, independent of
// the machine's time zone.
const qint64 kT0 = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();

// Only signal, supply and battery are flagged present, so the other quantities stay absent.
// lastFrameHadBits makes the inputs count for ticks.
StatusState Frame(int signal, double supply, int inputs = 0) {
    StatusState s;
    s.hasSignal = s.hasSupply = s.hasBattery = true;
    s.signal = signal;
    s.supply = supply;
    s.battery = 4.05;
    s.lastFrameHadBits = true;
    s.inputs = inputs;
    return s;
}

TEST(VisitRecord, TakesOneSampleASecondAndKeepsStatisticsOverEveryFrame) {
    VisitRecord r;
    // Before Start, Take keeps nothing.
    r.Take(Frame(50, 12.0), kT0);  // stopped: nothing is taken
    EXPECT_TRUE(r.Samples().empty());
    r.Start();
    // Ten frames a second for three seconds: the signal 40..69, one of them implausible.
    for (int i = 0; i < 30; ++i) {
        StatusState s = Frame(40 + i, 12.0 + i * 0.01);
        // The implausible frame is left out of the signal statistics, which is why the count is 29
        // of 30.
        if (i == 7) s.signalOk = false;
        r.Take(s, kT0 + i * 100);
    }
    ASSERT_EQ(r.Samples().size(), 3u);
    // Each second's sample holds the newest frame of that second.
    EXPECT_FLOAT_EQ(r.Samples()[0].At(Quantity::Signal), 49);
    EXPECT_FLOAT_EQ(r.Samples()[2].At(Quantity::Signal), 69);
    EXPECT_TRUE(std::isnan(r.Samples()[0].At(Quantity::Stepup)));
    const VisitRecord::Stats& signal = r.StatsOf(Quantity::Signal);
    EXPECT_EQ(signal.count, 29);
    EXPECT_EQ(signal.min, 40);
    EXPECT_EQ(signal.max, 69);
    // The sum of 40..69 is 30 * (40 + 69) / 2 = 1635. Dropping 47 (i = 7) leaves 1588 over 29
    // frames.
    EXPECT_NEAR(signal.Mean(), (1635.0 - 47) / 29, 1e-9);  // 40..69 without the implausible 47
    // The supply is unaffected by signalOk, so its maximum is 12.0 + 29 * 0.01.
    EXPECT_NEAR(r.StatsOf(Quantity::Supply).max, 12.29, 1e-9);
}

TEST(VisitRecord, HoldsEightHoursAndDropsTheOldestBeyond) {
    VisitRecord r;
    r.Start();
    const int extra = 100;
    // With one frame a second, each frame becomes one sample, so kMaxSamples + 100 samples are
    // offered.
    for (int i = 0; i < VisitRecord::kMaxSamples + extra; ++i) r.Take(Frame(i % 100, 12.0), kT0 + qint64(i) * 1000);
    EXPECT_EQ(int(r.Samples().size()), VisitRecord::kMaxSamples);
    // The 100 oldest are dropped, so the first kept sample is i = 100.
    EXPECT_EQ(r.Samples().front().ms, kT0 + qint64(extra) * 1000);
    // The statistics still count the dropped frames.
    EXPECT_EQ(r.StatsOf(Quantity::Signal).count, VisitRecord::kMaxSamples + extra);
    EXPECT_LT(r.ApproximateBytes(), 2 * 1024 * 1024);
}

TEST(VisitRecord, MarkersNumberPositionsAndGiveTheSignalMeanBetweenThem) {
    VisitRecord r;
    // With the record not started, Mark returns 0 and numbers nothing.
    EXPECT_EQ(r.Mark(), 0);  // nothing to mark yet
    r.Start();
    // Position 1: signal 30 for 10 s; position 2: 70 for 10 s.
    for (int i = 0; i < 20; ++i) {
        if (i == 0) {
            r.Take(Frame(30, 12), kT0);
            // Markers are numbered from 1, in the order they are set.
            EXPECT_EQ(r.Mark(), 1);
            continue;
        }
        if (i == 10) {
            r.Take(Frame(70, 12), kT0 + i * 1000);
            EXPECT_EQ(r.Mark(), 2);
            continue;
        }
        r.Take(Frame(i < 10 ? 30 : 70, 12), kT0 + i * 1000);
    }
    ASSERT_EQ(r.Markers().size(), 2);
    // The mean runs from marker 1 up to marker 2, over frames 0..9, all at 30.
    EXPECT_DOUBLE_EQ(*r.SignalMeanAfter(1), 30);
    EXPECT_DOUBLE_EQ(*r.SignalMeanAfter(2), 70);
    // An unknown marker number gives an empty result.
    EXPECT_FALSE(r.SignalMeanAfter(3));
    // Clear empties the markers and resets the statistics.
    r.Clear();
    EXPECT_TRUE(r.Markers().isEmpty());
    EXPECT_EQ(r.StatsOf(Quantity::Signal).count, 0);
}

TEST(VisitRecord, InputAndOutputChangesBecomeTicks) {
    VisitRecord r;
    r.Start();
    // The first frame only sets the inputs to compare against, so it makes no tick.
    r.Take(Frame(50, 12, 0b0000), kT0);
    r.Take(Frame(50, 12, 0b0000), kT0 + 1000);
    r.Take(Frame(50, 12, 0b0010), kT0 + 2000);
    StatusState noBits = Frame(50, 12);
    noBits.lastFrameHadBits = false;  // says nothing about the inputs: no tick
    r.Take(noBits, kT0 + 3000);
    // The frame without bits was skipped, so this one is compared with 0b0010 and makes the second
    // tick.
    r.Take(Frame(50, 12, 0b0000), kT0 + 4000);
    ASSERT_EQ(r.Ticks().size(), 2u);
    EXPECT_EQ(r.Ticks()[0].ms, kT0 + 2000);
    EXPECT_EQ(r.Ticks()[0].changedInputs, 0b0010);
    EXPECT_EQ(r.Ticks()[1].ms, kT0 + 4000);
}

TEST(VisitRecord, CsvReadsBackWithZoneOffsetsUnitsAndMarkers) {
    VisitRecord r;
    r.Start();
    r.Take(Frame(61, 12.34, 0b0001), kT0);
    r.Mark();
    // An absent supply becomes an empty CSV cell rather than 0.
    StatusState noSupply = Frame(62, 0);
    noSupply.hasSupply = false;
    r.Take(noSupply, kT0 + 1000);
    r.Take(Frame(63, 11.5), kT0 + 2000);
    r.Mark();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("curves.csv"));
    QString error;
    ASSERT_TRUE(r.SaveCsv(path, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    // The CSV holds the header plus one row per sample.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].trimmed(),
              "time,signal_percent,supply_V,battery_V,stepup_V,onboard_V,inputs,outputs,marker");
    QList<QList<QByteArray>> rows;
    for (int i = 1; i < lines.size(); ++i) rows.append(lines[i].trimmed().split(','));
    for (int i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 9) << lines[i + 1].toStdString();
        // ISO 8601 with the zone: the same moment as the sample, whatever the PC's zone.
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(rows[i][0]), Qt::ISODate);
        ASSERT_TRUE(t.isValid()) << rows[i][0].toStdString();
        // The time must carry a zone: Z, a plus offset, or a minus after the date part, which is
        // past index 10.
        EXPECT_TRUE(rows[i][0].endsWith('Z') || rows[i][0].contains('+') || rows[i][0].lastIndexOf('-') > 10);
        EXPECT_EQ(t.toMSecsSinceEpoch(), kT0 + i * 1000);
    }
    EXPECT_EQ(rows[0][1], "61");
    EXPECT_EQ(rows[0][2], "12.34");
    EXPECT_EQ(rows[1][2], "");  // not in that frame
    // Inputs are written as one character per bit, bit 0 first, so 0b0001 becomes "1000".
    EXPECT_EQ(rows[0][6], "1000");
    // The marker number goes on the row of the sample taken just before Mark.
    EXPECT_EQ(rows[0][8], "1");
    EXPECT_EQ(rows[1][8], "");
    EXPECT_EQ(rows[2][8], "2");

    // A folder that does not exist: an error that names the file, and no file.
    const QString bad = dir.filePath(QStringLiteral("missing/curves.csv"));
    // A missing folder makes SaveCsv fail rather than create it.
    EXPECT_FALSE(r.SaveCsv(bad, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("curves.csv"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(bad));
}

// A saved curves file read back gives the same record: samples, markers with their means, input
// and output changes, statistics; the file written again is the same file.
TEST(VisitRecord, CurvesFileReadsBackAsTheSameRecord) {
    VisitRecord r;
    r.Start();
    for (int i = 0; i < 20; ++i) {
        if (i == 5) r.Mark();
        // Markers fall after sample 4 and after sample 14, the inputs change at i = 12, and the
        // supply is absent at i = 8.
        StatusState s = Frame(40 + i, 12.0 - i * 0.1, i >= 12 ? 0b0100 : 0);
        if (i == 8) s.hasSupply = false;
        // Samples 15 and later are shifted by 30 s, leaving a gap after sample 14.
        r.Take(s, kT0 + i * 1000 + (i == 15 ? 30000 : 0) + (i > 15 ? 30000 : 0));
        if (i == 14) r.Mark();
    }
    const QByteArray csv = r.ToCsv();
    VisitRecord back;
    QString error;
    ASSERT_TRUE(back.LoadCsv(csv, &error)) << error.toStdString();
    // Writing the loaded record again must give the same bytes.
    EXPECT_EQ(back.ToCsv(), csv);
    // A loaded record is not running.
    EXPECT_FALSE(back.Running());
    ASSERT_EQ(back.Samples().size(), r.Samples().size());
    EXPECT_EQ(back.Markers().size(), 2);
    EXPECT_EQ(back.SignalMeanAfter(1), r.SignalMeanAfter(1));
    EXPECT_EQ(back.Ticks().size(), r.Ticks().size());
    for (Quantity q : {Quantity::Signal, Quantity::Supply, Quantity::Battery}) {
        EXPECT_EQ(back.StatsOf(q).count, r.StatsOf(q).count);
        // The tolerance covers the rounding of the written cells.
        EXPECT_NEAR(back.StatsOf(q).min, r.StatsOf(q).min, 0.005);
        EXPECT_NEAR(back.StatsOf(q).Mean(), r.StatsOf(q).Mean(), 0.005);
        EXPECT_NEAR(back.StatsOf(q).max, r.StatsOf(q).max, 0.005);
    }
    // No frame had a step-up value, so loading creates none.
    EXPECT_EQ(back.StatsOf(Quantity::Stepup).count, 0);
}

// A file that is not such a CSV is refused with the line and what is wrong, and the record
// keeps what it held.
TEST(VisitRecord, BadCurvesFilesAreRefusedAndTheRecordIsKept) {
    const QByteArray header = "time,signal_percent,supply_V,battery_V,stepup_V,onboard_V,inputs,outputs,marker\r\n";
    // The cells are inputs "1000", outputs "000" and an empty marker.
    const QByteArray good = "2026-12-14T10:00:00Z,61,12.34,4.05,,,1000,000,\r\n";
    const struct {
        const char* name;
        QByteArray csv;
        const char* says;
    } cases[] = {
        {"empty", "", "empty"},
        {"JSON", "{\"signal\": 5}\n", "line 1"},
        {"no samples", header, "no samples"},
        {"cut last line", header + good + "2026-12-14T10:00:01Z,62,12.", "line 3"},
        {"no zone", header + "2026-12-14T10:00:00,61,12.34,4.05,,,1000,000,\r\n", "line 2"},
        {"time goes back", header + good + "2026-12-14T09:59:59Z,61,12.34,4.05,,,1000,000,\r\n", "line 3"},
        {"not a number", header + "2026-12-14T10:00:00Z,6x,12.34,4.05,,,1000,000,\r\n", "signal"},
        {"bits", header + "2026-12-14T10:00:00Z,61,12.34,4.05,,,1020,000,\r\n", "line 2"},
        {"markers count down", header + "2026-12-14T10:00:00Z,61,12.34,4.05,,,1000,000,2 1\r\n", "markers"},
        {"cells", header + "2026-12-14T10:00:00Z,61,12.34\r\n", "3 cells"},
    };
    VisitRecord r;
    QString error;
    // One good sample at signal 61 is the state each refused load must leave untouched.
    ASSERT_TRUE(r.LoadCsv(header + good, &error)) << error.toStdString();
    for (const auto& c : cases) {
        error.clear();
        EXPECT_FALSE(r.LoadCsv(c.csv, &error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << c.name << ": " << error.toStdString();
        ASSERT_EQ(r.Samples().size(), 1u) << c.name;
        EXPECT_EQ(r.Samples().front().At(Quantity::Signal), 61.f) << c.name;
    }
}

// The curve the report draws keeps each column's lowest and highest value, so that a short dip
// among thousands of samples is still seen, and breaks where the values stop.
TEST(VisitRecord, EnvelopeKeepsTheDipsAndTheGaps) {
    VisitRecord r;
    r.Start();
    // 3000 one-second samples at 12 V, with a single 7.5 V dip at i = 1234.
    for (int i = 0; i < 3000; ++i) r.Take(Frame(50, i == 1234 ? 7.5 : 12.0), kT0 + i * 1000);
    r.Take(Frame(50, 12.5), kT0 + 3100 * 1000);  // after a gap of 100 s
    // Each of the 100 columns gives at most its lowest and highest point, plus a few points for
    // breaks.
    const QList<QPointF> points = r.Envelope(Quantity::Supply, 100);
    EXPECT_LE(points.size(), 2 * 100 + 4);
    double low = 100, high = 0;
    int gaps = 0;
    for (const QPointF& p : points) {
        if (std::isnan(p.y())) {
            ++gaps;
            continue;
        }
        low = std::min(low, p.y());
        high = std::max(high, p.y());
    }
    EXPECT_EQ(low, 7.5);
    EXPECT_EQ(high, 12.5);
    // The 100 s gap shows as exactly one NaN point, which breaks the curve.
    EXPECT_EQ(gaps, 1);
    // x is in seconds from the first sample, and the last one came 3100 s after it.
    EXPECT_DOUBLE_EQ(points.back().x(), 3100.0);
}

}  // namespace
}  // namespace corvex::test
