/*
 * Builds a bounded history with at most one sample per second from live status frames, and writes
 * it to CSV and reads it back. Take works only after Start. It folds each frame into the newest
 * sample or appends a new one, keeps ticks for input and output changes, and feeds the statistics.
 * Mark numbers markers at sample times. LoadCsv parses into locals and replaces the members only
 * after the whole file passes. Envelope and SignalMeanAfter read the samples for drawing.
 */
#include "visit/VisitRecord.h"

#include <QFile>

#include <limits>

#include "files/SafeFile.h"
#include "status/StatusFrame.h"

namespace corvex {

namespace {

// Writes the least significant bit first, one character per bit: bits 5 with count 4 gives "1010".
// A negative value gives an empty cell.
QString Bits(int bits, int count) {
    if (bits < 0) return {};
    QString s;
    for (int i = 0; i < count; ++i) s += (bits >> i & 1) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// LoadCsv requires the first line to equal this exactly, so renaming a quantity in Name makes
// files saved earlier unreadable.
QByteArray CsvHeader() {
    QByteArray out = "time";
    for (int q = 0; q < kQuantityCount; ++q)
        out += ',' + VisitRecord::Name(Quantity(q)).toLatin1() + '_' + (q == 0 ? QByteArray("percent") : QByteArray("V"));
    return out + ",inputs,outputs,marker";
}

// "1010" as ToCsv writes bits; -1 for an empty cell, -2 for anything else.
int ParseBits(const QByteArray& cell, int count) {
    if (cell.isEmpty()) return -1;
    if (cell.size() != count) return -2;
    int bits = 0;
    for (int i = 0; i < count; ++i) {
        if (cell[i] == '1')
            bits |= 1 << i;
        else if (cell[i] != '0')
            return -2;
    }
    return bits;
}

}  // namespace

VisitRecord::VisitRecord(QObject* parent) : QObject(parent) {}

void VisitRecord::Start() {
    // Restarting after Stop keeps startedMs_; only Clear or LoadCsv moves it.
    if (running_) return;
    running_ = true;
    if (startedMs_ == 0) startedMs_ = QDateTime::currentMSecsSinceEpoch();
}

void VisitRecord::Stop() { running_ = false; }

void VisitRecord::Clear() {
    samples_.clear();
    ticks_.clear();
    markers_.clear();
    for (Stats& s : stats_) s = {};
    frames_ = 0;
    // A running record restarts its clock now. A stopped one gets 0, which the next Start fills
    // in.
    startedMs_ = running_ ? QDateTime::currentMSecsSinceEpoch() : 0;
    lastInputs_.reset();
    lastOutputs_.reset();
    emit changed();
}

void VisitRecord::Take(const StatusState& s, qint64 ms) {
    if (!running_) return;
    if (startedMs_ == 0) startedMs_ = ms;
    ++frames_;
    Sample sample;
    sample.ms = ms;
    const struct {
        bool has, ok;
        double v;
    } values[kQuantityCount] = {{s.hasSignal, s.signalOk, double(s.signal)},
                                {s.hasSupply, s.supplyOk, s.supply},
                                {s.hasBattery, s.batteryOk, s.battery},
                                {s.hasStepup, s.stepupOk, s.stepup},
                                {s.hasOnboard, s.onboardOk, s.onboard}};
    for (int q = 0; q < kQuantityCount; ++q) {
        // A missing or not-ok value stays NaN in the sample and never enters the statistics.
        if (!values[q].has || !values[q].ok) continue;
        const double v = values[q].v;
        sample.value[q] = float(v);
        stats_[q].Add(v);
    }
    if (s.lastFrameHadBits) {
        sample.inputs = qint8(s.inputs & 0x0F);
        sample.outputs = qint8(s.outputs & 0x07);
        // The first frame with bits only sets the baseline, and frames without bits leave it
        // alone. After that, any change keeps a tick whose XOR shows the flipped bits: inputs
        // 0b0011 then 0b0110 store changedInputs 0b0101.
        if (lastInputs_ && (*lastInputs_ != sample.inputs || *lastOutputs_ != sample.outputs)) {
            ticks_.push_back({ms, sample.inputs, sample.outputs, *lastInputs_ ^ sample.inputs,
                              *lastOutputs_ ^ sample.outputs});
            if (int(ticks_.size()) > kMaxTicks) ticks_.pop_front();
        }
        lastInputs_ = sample.inputs;
        lastOutputs_ = sample.outputs;
    }

    // Frames within the second of the newest sample update it: a flood of frames costs no memory.
    if (!samples_.empty() && ms / kSampleMs == samples_.back().ms / kSampleMs) {
        // Frames at 12345 ms and 12999 ms share second 12. Only non-NaN values and known bits
        // overwrite, so a later frame lacking a quantity keeps the earlier value.
        Sample& last = samples_.back();
        for (int q = 0; q < kQuantityCount; ++q)
            if (!std::isnan(sample.value[q])) last.value[q] = sample.value[q];
        if (sample.inputs >= 0) {
            last.inputs = sample.inputs;
            last.outputs = sample.outputs;
        }
    } else {
        samples_.push_back(sample);
        // Past eight hours the oldest sample goes, but stats_ still cover every frame taken.
        if (int(samples_.size()) > kMaxSamples) samples_.pop_front();
    }
    emit changed();
}

int VisitRecord::Mark(std::optional<qint64> ms) {
    // The number follows the last marker's. Without ms, the time is the newest sample's, not the
    // clock's.
    if (samples_.empty() || markers_.size() >= kMaxMarkers) return 0;
    const int number = markers_.isEmpty() ? 1 : markers_.back().number + 1;
    markers_.append({ms.value_or(samples_.back().ms), number});
    emit changed();
    return number;
}

std::optional<double> VisitRecord::SignalMeanAfter(int number) const {
    // A repeated number takes its last match. For the final marker, to stays at the maximum, so
    // its window runs to the newest sample.
    qint64 from = -1, to = std::numeric_limits<qint64>::max();
    for (int i = 0; i < markers_.size(); ++i) {
        if (markers_[i].number != number) continue;
        from = markers_[i].ms;
        if (i + 1 < markers_.size()) to = markers_[i + 1].ms;
    }
    if (from < 0) return std::nullopt;
    double sum = 0;
    int count = 0;
    // Marker 1 at 10400 ms and marker 2 at 20700 ms take the samples of seconds 10 to 19.
    for (const Sample& s : samples_) {
        // The second a marker falls in belongs to the position it starts.
        if (s.ms / kSampleMs < from / kSampleMs || s.ms / kSampleMs >= to / kSampleMs) continue;
        const float v = s.At(Quantity::Signal);
        if (std::isnan(v)) continue;
        sum += v;
        ++count;
    }
    if (!count) return std::nullopt;
    return sum / count;
}

qint64 VisitRecord::ApproximateBytes() const {
    return qint64(samples_.size()) * qint64(sizeof(Sample)) + qint64(ticks_.size()) * qint64(sizeof(Tick)) +
           qint64(markers_.size()) * qint64(sizeof(Marker));
}

QString VisitRecord::Name(Quantity q) {
    // The array is indexed by the enum's value, so its order must follow Quantity.
    static const char* const names[] = {"signal", "supply", "battery", "stepup", "onboard"};
    return QLatin1String(names[int(q)]);
}

QString VisitRecord::Unit(Quantity q) { return q == Quantity::Signal ? QStringLiteral("%") : QStringLiteral("V"); }

QString VisitRecord::IsoTime(qint64 ms, bool withMs) {
    // With the offset the PC's zone has at that moment ("Z" where it is UTC).
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    // LoadCsv rejects a time that reads back as local time, so every written time needs an
    // explicit offset.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(withMs ? Qt::ISODateWithMs : Qt::ISODate);
}

QByteArray VisitRecord::ToCsv() const {
    QByteArray out = CsvHeader() + "\r\n";
    int marker = 0;
    for (size_t i = 0; i < samples_.size(); ++i) {
        const Sample& s = samples_[i];
        out += IsoTime(s.ms).toLatin1();
        for (int q = 0; q < kQuantityCount; ++q) {
            out += ',';
            // Signal is written as a whole percent and voltages with two decimals; NaN leaves the
            // cell empty.
            if (!std::isnan(s.value[q])) out += QByteArray::number(double(s.value[q]), 'f', q == 0 ? 0 : 2);
        }
        out += ',' + Bits(s.inputs, 4).toLatin1() + ',' + Bits(s.outputs, 3).toLatin1() + ',';
        // The markers dropped within this sample's second (before the next sample's).
        const qint64 next = i + 1 < samples_.size() ? samples_[i + 1].ms : std::numeric_limits<qint64>::max();
        QByteArrayList numbers;
        // Walks markers_ in order, putting every marker earlier than the next sample's time on
        // this line; markers before the first sample land on the first line. LoadCsv gives each
        // one its line's sample time.
        while (marker < markers_.size() && markers_[marker].ms < next) {
            if (markers_[marker].ms >= s.ms / kSampleMs * kSampleMs || i == 0)
                numbers.append(QByteArray::number(markers_[marker].number));
            ++marker;
        }
        out += numbers.join(' ') + "\r\n";
    }
    return out;
}

bool VisitRecord::SaveCsv(const QString& path, QString* error) const {
    return SafeFile::WriteAll(path, ToCsv(), error);
}


// Every check fails before any member changes, because the file is parsed into locals first.
bool VisitRecord::LoadCsv(const QByteArray& csv, QString* error) {
    const auto fail = [error](int line, const QString& what) {
        if (error) *error = line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(what) : what;
        return false;
    };
    QByteArray text = csv;
    if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
    if (text.isEmpty()) return fail(0, QStringLiteral("the file is empty"));
    // Every line ToCsv writes ends with its line end: a last line without one is a cut file.
    if (!text.endsWith('\n')) return fail(int(text.count('\n')) + 1, QStringLiteral("the line has no end: the file is cut"));
    QList<QByteArray> lines = text.split('\n');
    // Splitting after the final line end leaves an empty last piece. Dropping it, and chopping a
    // trailing CR, accepts both CRLF and LF files.
    lines.removeLast();
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    if (lines.first() != CsvHeader())
        return fail(1, QStringLiteral("not a curves file: the first line must be %1").arg(QString::fromLatin1(CsvHeader())));
    if (lines.size() - 1 > kMaxSamples)
        return fail(0, QStringLiteral("more than %1 samples (eight hours)").arg(kMaxSamples));

    std::deque<Sample> samples;
    QList<Marker> markers;
    std::deque<Tick> ticks;
    Stats stats[kQuantityCount];
    std::optional<int> lastIn, lastOut;
    for (int n = 1; n < lines.size(); ++n) {
        const int line = n + 1;
        const QList<QByteArray> cells = lines[n].split(',');
        if (cells.size() != 9) return fail(line, QStringLiteral("%1 cells where there are 9").arg(cells.size()));
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(cells[0]), Qt::ISODate);
        // A time without a zone parses as local time and is refused, since its instant would
        // depend on the reading PC.
        if (!t.isValid() || t.timeSpec() == Qt::LocalTime)
            return fail(line, QStringLiteral("the time is not ISO 8601 with its zone offset: %1").arg(QString::fromLatin1(cells[0].left(40))));
        Sample s;
        s.ms = t.toMSecsSinceEpoch();
        // Seconds must strictly rise, as Take never keeps two samples in one second.
        if (!samples.empty() && s.ms / kSampleMs <= samples.back().ms / kSampleMs)
            return fail(line, QStringLiteral("the time does not move on from the line before"));
        for (int q = 0; q < kQuantityCount; ++q) {
            const QByteArray& cell = cells[q + 1];
            if (cell.isEmpty()) continue;
            bool ok = false;
            const double v = cell.toDouble(&ok);
            // Rejects NaN, infinity, and anything beyond 1000 in size.
            if (!ok || !std::isfinite(v) || std::fabs(v) > 1000)
                return fail(line, QStringLiteral("%1 is not a number: %2").arg(Name(Quantity(q)), QString::fromLatin1(cell.left(40))));
            s.value[q] = float(v);
            stats[q].Add(v);
        }
        const int in = ParseBits(cells[6], 4), out = ParseBits(cells[7], 3);
        // The cells must be both empty or both bits; one without the other is refused.
        if (in == -2 || out == -2 || (in < 0) != (out < 0))
            return fail(line, QStringLiteral("the inputs and outputs are not bits as 1010 and 010"));
        if (in >= 0) {
            s.inputs = qint8(in);
            s.outputs = qint8(out);
            if (lastIn && (*lastIn != in || *lastOut != out))
                ticks.push_back({s.ms, in, out, *lastIn ^ in, *lastOut ^ out});
            if (int(ticks.size()) > kMaxTicks) ticks.pop_front();
            lastIn = in;
            lastOut = out;
        }
        if (!cells[8].trimmed().isEmpty()) {
            // Markers on one line are separated by spaces, and numbers must rise across the file:
            // "3 4" after 2 passes, "4 3" fails.
            for (const QByteArray& m : cells[8].split(' ')) {
                bool ok = false;
                const int number = m.toInt(&ok);
                if (!ok || number <= (markers.isEmpty() ? 0 : markers.back().number) || markers.size() >= kMaxMarkers)
                    return fail(line, QStringLiteral("the markers are not numbers that count up: %1").arg(QString::fromLatin1(cells[8].left(40))));
                markers.append({s.ms, number});
            }
        }
        samples.push_back(s);
    }
    if (samples.empty()) return fail(0, QStringLiteral("the file holds no samples"));

    // frames_ becomes the sample count, since merged frames were never written, and the statistics
    // cover only the saved samples.
    running_ = false;
    samples_ = std::move(samples);
    markers_ = std::move(markers);
    ticks_ = std::move(ticks);
    for (int q = 0; q < kQuantityCount; ++q) stats_[q] = stats[q];
    startedMs_ = samples_.front().ms;
    frames_ = int(samples_.size());
    lastInputs_ = lastIn;
    lastOutputs_ = lastOut;
    emit changed();
    return true;
}

bool VisitRecord::LoadCsvFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // Eight hours of samples are well under a few megabytes.
    const QByteArray data = file.read(16 * 1024 * 1024 + 1);
    // Reading one byte past 16 MiB tells an oversized file from one exactly at the limit.
    if (data.size() > 16 * 1024 * 1024) {
        if (error) *error = QStringLiteral("%1: too large for a curves file").arg(path);
        return false;
    }
    QString why;
    if (!LoadCsv(data, &why)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

QList<QPointF> VisitRecord::Envelope(Quantity q, int buckets) const {
    QList<QPointF> points;
    if (samples_.empty() || buckets < 1) return points;
    const qint64 first = samples_.front().ms;
    // The +1 keeps every bucket below buckets. With samples 999 ms apart and 10 buckets, the last
    // lands at 9.99, which is bucket 9.
    const double span = double(samples_.back().ms - first) + 1;
    const qreal gap = std::numeric_limits<qreal>::quiet_NaN();
    int bucket = -1;
    // The lowest and highest of the bucket being filled, with their times.
    std::optional<QPointF> low, high;
    qint64 lastMs = 0;
    bool open = false;
    const auto flush = [&] {
        if (!low) return;
        if (low->x() <= high->x()) {
            points.append(*low);
            if (*high != *low) points.append(*high);
        } else {
            points.append(*high);
            points.append(*low);
        }
        low.reset();
        high.reset();
    };
    for (const Sample& s : samples_) {
        const float v = s.At(q);
        // A missing value or more than five seconds since the last drawn value breaks the curve.
        // open makes each break add a single NaN point.
        const bool broken = std::isnan(v) || (open && s.ms - lastMs > 5 * kSampleMs);
        if (broken && open) {
            flush();
            points.append(QPointF(gap, gap));
            open = false;
        }
        if (std::isnan(v)) continue;
        const int b = int(double(s.ms - first) / span * buckets);
        if (b != bucket) {
            flush();
            bucket = b;
        }
        const QPointF p(double(s.ms - first) / 1000.0, v);
        if (!low || v < low->y()) low = p;
        if (!high || v > high->y()) high = p;
        lastMs = s.ms;
        open = true;
    }
    flush();
    return points;
}

}  // namespace corvex
