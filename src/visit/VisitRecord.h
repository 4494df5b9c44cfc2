#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

namespace corvex {

struct StatusState;

// The quantities the unit reports in its status frames, in the order of the curves and of the
// CSV's columns.
enum class Quantity { Signal, Supply, Battery, Stepup, Onboard };
constexpr int kQuantityCount = 5;

// The visit's record of the live status while the technician works at the unit: one sample a
// second at most (frames in between update the second's sample), the numbered markers dropped
// at antenna positions, and the changes of the inputs and outputs. Kept in memory, bounded:
// eight hours of samples; beyond that the oldest go and the statistics since the start stay.
class VisitRecord : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSampleMs = 1000;
    static constexpr int kMaxSamples = 8 * 3600;
    static constexpr int kMaxTicks = 10000;
    static constexpr int kMaxMarkers = 999;

    struct Sample {
        qint64 ms = 0;  // the PC's time, milliseconds since 1970 UTC
        // NaN where the frame did not carry the value or it was implausible.
        float value[kQuantityCount] = {NAN, NAN, NAN, NAN, NAN};
        qint8 inputs = -1;  // bits; -1 where the frames did not say
        qint8 outputs = -1;
        float At(Quantity q) const { return value[int(q)]; }
    };
    struct Marker {
        qint64 ms = 0;
        int number = 0;  // 1, 2, ...: "position 2"
    };
    // An input or output changed: the bits after the change.
    struct Tick {
        qint64 ms = 0;
        int inputs = 0;
        int outputs = 0;
        int changedInputs = 0;  // bits that changed
        int changedOutputs = 0;
    };
    // Since the start (or the last Clear), over every frame taken.
    struct Stats {
        int count = 0;
        double min = 0, max = 0, sum = 0;
        double Mean() const { return count ? sum / count : 0; }
        void Add(double v) {
            min = count ? std::min(min, v) : v;
            max = count ? std::max(max, v) : v;
            sum += v;
            ++count;
        }
    };

    explicit VisitRecord(QObject* parent = nullptr);

    // Start and Stop; a stopped record takes no frames. Starts stopped.
    void Start();
    void Stop();
    bool Running() const { return running_; }
    // Empties the samples, markers, ticks and statistics.
    void Clear();

    // One status frame as the status left its state, at the PC's time `ms`.
    void Take(const StatusState& s, qint64 ms);
    // "Mark": a numbered marker now (the time of the last sample when given none). Returns the
    // number, or 0 when there is nothing to mark yet or the markers are full.
    int Mark(std::optional<qint64> ms = std::nullopt);

    const std::deque<Sample>& Samples() const { return samples_; }
    const QList<Marker>& Markers() const { return markers_; }
    const std::deque<Tick>& Ticks() const { return ticks_; }
    const Stats& StatsOf(Quantity q) const { return stats_[int(q)]; }
    // The signal's mean between marker `number` and the next one (or the newest sample);
    // empty when no sample in between carried a signal.
    std::optional<double> SignalMeanAfter(int number) const;
    qint64 StartedAt() const { return startedMs_; }
    int FramesTaken() const { return frames_; }
    // Memory the record holds now, for the benchmark.
    qint64 ApproximateBytes() const;

    // The samples as CSV: a header, then one line a sample; time in ISO 8601 with the zone
    // offset of the PC, one column a quantity (empty where unknown), inputs and outputs as
    // bits ("1010"), and the marker numbered at that second. Written whole or not at all.
    QByteArray ToCsv() const;
    bool SaveCsv(const QString& path, QString* error) const;
    // A CSV as ToCsv writes it, read back into a stopped record in place of what it held: the
    // samples, markers, the input and output changes, and the statistics over the samples.
    // False with the line and what is wrong; the record is then left as it was.
    bool LoadCsv(const QByteArray& csv, QString* error);
    bool LoadCsvFile(const QString& path, QString* error);

    // One quantity's curve for a drawing of at most `buckets` columns: for each column the
    // lowest and the highest value in time order, x in seconds since the first sample. A NaN y
    // stands where the curve breaks (no value, or a gap of more than five seconds).
    QList<QPointF> Envelope(Quantity q, int buckets) const;
    qint64 FirstMs() const { return samples_.empty() ? 0 : samples_.front().ms; }
    qint64 LastMs() const { return samples_.empty() ? 0 : samples_.back().ms; }

    // A time as ISO 8601 with the PC's zone offset: "2026-12-14T10:00:00+02:00" ("Z" in UTC).
    static QString IsoTime(qint64 ms, bool withMs = false);
    static QString Name(Quantity q);  // "signal", "supply", ... (CSV and JSON keys)
    static QString Unit(Quantity q);  // "%", "V"

signals:
    // A sample was added or changed, a marker dropped, or the record cleared.
    void changed();

private:
    std::deque<Sample> samples_;
    std::deque<Tick> ticks_;
    QList<Marker> markers_;
    Stats stats_[kQuantityCount];
    bool running_ = false;
    qint64 startedMs_ = 0;
    int frames_ = 0;
    std::optional<int> lastInputs_, lastOutputs_;
};

}  // namespace corvex
