#include "visit/VisitRecord.h"

#include <limits>

#include "files/SafeFile.h"
#include "status/StatusFrame.h"

namespace corvex {

namespace {

QString Bits(int bits, int count) {
    if (bits < 0) return {};
    QString s;
    for (int i = 0; i < count; ++i) s += (bits >> i & 1) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

}  // namespace

VisitRecord::VisitRecord(QObject* parent) : QObject(parent) {}

void VisitRecord::Start() {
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
        if (!values[q].has || !values[q].ok) continue;
        const double v = values[q].v;
        sample.value[q] = float(v);
        Stats& st = stats_[q];
        st.min = st.count ? qMin(st.min, v) : v;
        st.max = st.count ? qMax(st.max, v) : v;
        st.sum += v;
        ++st.count;
    }
    if (s.lastFrameHadBits) {
        sample.inputs = qint8(s.inputs & 0x0F);
        sample.outputs = qint8(s.outputs & 0x07);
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
        Sample& last = samples_.back();
        for (int q = 0; q < kQuantityCount; ++q)
            if (!std::isnan(sample.value[q])) last.value[q] = sample.value[q];
        if (sample.inputs >= 0) {
            last.inputs = sample.inputs;
            last.outputs = sample.outputs;
        }
    } else {
        samples_.push_back(sample);
        if (int(samples_.size()) > kMaxSamples) samples_.pop_front();
    }
    emit changed();
}

int VisitRecord::Mark(std::optional<qint64> ms) {
    if (samples_.empty() || markers_.size() >= kMaxMarkers) return 0;
    const int number = markers_.isEmpty() ? 1 : markers_.back().number + 1;
    markers_.append({ms.value_or(samples_.back().ms), number});
    emit changed();
    return number;
}

std::optional<double> VisitRecord::SignalMeanAfter(int number) const {
    qint64 from = -1, to = std::numeric_limits<qint64>::max();
    for (int i = 0; i < markers_.size(); ++i) {
        if (markers_[i].number != number) continue;
        from = markers_[i].ms;
        if (i + 1 < markers_.size()) to = markers_[i + 1].ms;
    }
    if (from < 0) return std::nullopt;
    double sum = 0;
    int count = 0;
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
    static const char* const names[] = {"signal", "supply", "battery", "stepup", "onboard"};
    return QLatin1String(names[int(q)]);
}

QString VisitRecord::Unit(Quantity q) { return q == Quantity::Signal ? QStringLiteral("%") : QStringLiteral("V"); }

QString VisitRecord::IsoTime(qint64 ms, bool withMs) {
    // With the offset the PC's zone has at that moment ("Z" where it is UTC).
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(withMs ? Qt::ISODateWithMs : Qt::ISODate);
}

QByteArray VisitRecord::ToCsv() const {
    QByteArray out = "time";
    for (int q = 0; q < kQuantityCount; ++q)
        out += ',' + Name(Quantity(q)).toLatin1() + '_' + (q == 0 ? QByteArray("percent") : QByteArray("V"));
    out += ",inputs,outputs,marker\r\n";
    int marker = 0;
    for (size_t i = 0; i < samples_.size(); ++i) {
        const Sample& s = samples_[i];
        out += IsoTime(s.ms).toLatin1();
        for (int q = 0; q < kQuantityCount; ++q) {
            out += ',';
            if (!std::isnan(s.value[q])) out += QByteArray::number(double(s.value[q]), 'f', q == 0 ? 0 : 2);
        }
        out += ',' + Bits(s.inputs, 4).toLatin1() + ',' + Bits(s.outputs, 3).toLatin1() + ',';
        // The markers dropped within this sample's second (before the next sample's).
        const qint64 next = i + 1 < samples_.size() ? samples_[i + 1].ms : std::numeric_limits<qint64>::max();
        QByteArrayList numbers;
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

}  // namespace corvex
