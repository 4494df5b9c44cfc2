/*
 * Table model of downloaded events, with three columns, or four when the phone column is shown,
 * whose captions and descriptions come from the Texts table. Rows are added by Append and dropped
 * by Clear, each wrapped in the model's insert or reset signals. Descriptions are derived on
 * request from the code modulo 256 and the current input and output names, which is why
 * RefreshTexts re-announces every cell. Time stamps follow the pattern of text 10: Tokenize splits
 * it, TimeText fills the fields using its own civil-date arithmetic, and QtDateTimeFormat and
 * SpreadsheetFormat translate the same tokens into Qt and spreadsheet formats.
 */
#include "events/EventsMT.h"

#include <QLocale>
#include <QTimeZone>

#include "i18n/Texts.h"
#include "protocol/UnitTime.h"

namespace corvex {
namespace {

// 2010-01-01 00:00:00 and 2050-01-01 00:00:00 as the unit counts.
constexpr qint64 kPlausibleFrom = 1262304000;
// Bounds used only to colour a time stamp as doubtful; they are separate from TimeKnown, which
// decides whether a time is shown at all.
constexpr qint64 kPlausibleTo = 2524608000;

using PatternToken = EventsMT::PatternToken;

// The date-time patterns of the texts table: d, m, yyyy, h, n (minutes; "mm" right after an
// hour is minutes too), s, text in single or double quotes, "/" for the date separator, which
// is "." in this program.
QList<PatternToken> Tokenize(const QString& pattern) {
    // Example: "dd/mm/yyyy hh:nn" gives Day 2, Literal ".", Month 2, Literal ".", Year 4, Literal
    // " ", Hour 2, Literal ":", Minute 2.
    QList<PatternToken> out;
    // Stays true after an hour field until a field or a literal other than a space or colon
    // follows. This is what makes "hh:mm" minutes but "dd.mm" a month.
    bool afterHour = false;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = pattern.indexOf(c, i + 1);
            // Quoted text becomes one literal of width 0; a quote that is never closed takes the
            // rest of the pattern.
            out.append({PatternToken::Literal, 0, pattern.mid(i + 1, close < 0 ? -1 : close - i - 1)});
            i = close < 0 ? pattern.size() : close + 1;
            continue;
        }
        const QChar lc = c.toLower();
        int n = 0;
        while (i + n < pattern.size() && pattern[i + n].toLower() == lc) ++n;
        PatternToken t{PatternToken::Literal, n, {}};
        if (lc == QLatin1Char('d')) t.kind = PatternToken::Day;
        else if (lc == QLatin1Char('m')) t.kind = afterHour ? PatternToken::Minute : PatternToken::Month;
        else if (lc == QLatin1Char('y')) t.kind = PatternToken::Year;
        else if (lc == QLatin1Char('h')) t.kind = PatternToken::Hour;
        else if (lc == QLatin1Char('n')) t.kind = PatternToken::Minute;
        else if (lc == QLatin1Char('s')) t.kind = PatternToken::Second;
        else t.text = QString(n, c == QLatin1Char('/') ? QLatin1Char('.') : c);
        if (t.kind != PatternToken::Literal) afterHour = t.kind == PatternToken::Hour;
        else if (!c.isSpace() && c != QLatin1Char(':')) afterHour = false;
        out.append(t);
        i += n;
    }
    return out;
}

}  // namespace

EventsMT::EventsMT(const Texts& texts, QObject* parent) : QAbstractTableModel(parent), texts_(texts) {}

int EventsMT::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int EventsMT::columnCount(const QModelIndex& parent) const {
    // The phone column exists only in the four-column layout, so PhNum is always the last column.
    return parent.isValid() ? 0 : (phoneShown_ ? 4 : 3);
}

Qt::ItemFlags EventsMT::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant EventsMT::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Event& e = rows_[index.row()];
    switch (role) {
        case Qt::DisplayRole:
            // Only the rows on screen get here: the description is derived now, from the names
            // the inputs and outputs carry now.
            return CellText(index.row(), index.column(), index.column() == EvText ? Names() : EventNames{});
        case RawRole:
            if (index.column() == EvTS) return e.seconds;
            if (index.column() == EvCode) return int(e.code);
            return {};
        case TextColourRole:
            if (index.column() == EvTS && OutsidePlausible(e.seconds)) return kOutsideColour;
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == EvCode) return int(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default:
            return {};
    }
}

QVariant EventsMT::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return Caption(section);
}

QString EventsMT::Caption(int column) const {
    switch (column) {
        case EvTS: return texts_.Text(655);
        case EvText: return texts_.Text(657);
        case EvCode: return texts_.Text(656);
        case PhNum: return texts_.Text(912);
        default: return {};
    }
}

// No bounds check is made: row must be below Count(). names matters only for the description
// column.
QString EventsMT::CellText(int row, int column, const EventNames& names) const {
    const Event& e = rows_[row];
    switch (column) {
        case EvTS: return TimeText(e.seconds);
        case EvText: return Describe(e.code, names, texts_);
        case EvCode: return QString::number(e.code);
        case PhNum: return e.phone;
        default: return {};
    }
}

QString EventsMT::ClipboardText() const {
    const int columns = columnCount();
    const EventNames names = Names();
    QString out;
    out.reserve(qsizetype(rows_.size() + 1) * 64);
    for (int c = 0; c < columns; ++c) out += (c ? QStringLiteral("\t") : QString()) + Caption(c);
    out += QLatin1Char('\n');
    for (int r = 0; r < rows_.size(); ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c) out += QLatin1Char('\t');
            out += CellText(r, c, names);
        }
        out += QLatin1Char('\n');
    }
    return out;
}

QString EventsMT::FooterText() const {
    // Uses English digit grouping whatever the window language: 1400 rows show as "1,400".
    return QLocale(QLocale::English).toString(Count());
}

void EventsMT::SetPhoneColumnShown(bool shown) {
    if (shown == phoneShown_) return;
    if (shown) {
        // The flag changes between begin and end, so views see the old column count before the
        // change and the new one after it.
        beginInsertColumns({}, PhNum, PhNum);
        phoneShown_ = true;
        endInsertColumns();
    } else {
        beginRemoveColumns({}, PhNum, PhNum);
        phoneShown_ = false;
        endRemoveColumns();
    }
}

void EventsMT::Clear() {
    if (rows_.isEmpty()) return;
    beginResetModel();
    rows_.clear();
    // squeeze releases the capacity left by a large download, which ApproximateBytes would
    // otherwise still count.
    rows_.squeeze();
    endResetModel();
}

void EventsMT::Append(const QList<Event>& events) {
    // Skipped when empty, because inserting no rows would give a last row below the first.
    if (events.isEmpty()) return;
    const int first = int(rows_.size());
    beginInsertRows({}, first, first + int(events.size()) - 1);
    rows_.append(events);
    endInsertRows();
}

qint64 EventsMT::ApproximateBytes() const {
    // Counts reserved capacity rather than rows in use. Each non-empty phone adds 2 bytes per
    // reserved character plus 32 for its header.
    qint64 bytes = rows_.capacity() * qint64(sizeof(Event));
    for (const Event& e : rows_)
        if (!e.phone.isEmpty()) bytes += 2 * e.phone.capacity() + 32;  // shared data header
    return bytes;
}

void EventsMT::RefreshTexts() {
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    // Cells read texts and names only when drawn, so announcing every header and cell as changed
    // makes views show the current ones.
    if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, columnCount() - 1));
}

QDateTime EventsMT::ToDateTime(qint64 seconds) {
    // UTC, so the unit's seconds are shown as counted, with no shift by the computer's time zone.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

bool EventsMT::OutsidePlausible(qint64 seconds) {
    return seconds < kPlausibleFrom || seconds > kPlausibleTo;
}

bool EventsMT::TimeKnown(qint64 seconds) { return UnitTime::PlausibleSeconds(seconds); }

QString EventsMT::Describe(int code, const EventNames& names, const Texts& texts) {
    // Normalises to 0..255 even for negative codes: -1 gives 255 and 266 gives 10.
    const int c = ((code % 256) + 256) % 256;
    switch (c) {
        case 1: return texts.Text(661);
        case 2: return texts.Text(662);
        case 3: return texts.Text(663);
        case 4: return texts.Text(664);
        case 5: return texts.Text(665);
        case 6: return texts.Text(666);
        case 7: return texts.Text(667);
        case 8: return texts.Text(920);
        case 60: return texts.Text(668);
        case 61: return texts.Text(669);
        case 70: return texts.Text(638);
        case 71: return texts.Text(639);
        case 72: return texts.Text(917);
        case 75: return texts.Text(640);
        case 76: return texts.Text(641);
        case 78: return texts.Text(918);
        case 80: return texts.Text(645);
        case 81: return texts.Text(646);
        case 82: return texts.Text(919);
        case 83: return texts.Text(652);
        case 85: return texts.Text(647);
        case 86: return texts.Text(648);
        default: break;
    }
    // Inputs 10..17 and outputs 20..25 in pairs: even restored / off, odd activated / on.
    if (c >= 10 && c <= 17) {
        // Two codes per input: 13 gives input index 1, shown as IN2, with text 671 because 13 is
        // odd.
        const int input = (c - 10) / 2;
        return names.inputs[input] + QStringLiteral(" (IN%1) ").arg(input + 1) + texts.Text(c % 2 ? 671 : 670);
    }
    if (c >= 20 && c <= 25) {
        const int output = (c - 20) / 2;
        return names.outputs[output] + QStringLiteral(" (OUT%1) ").arg(output + 1) + texts.Text(c % 2 ? 673 : 672);
    }
    return texts.Text(660);
}

namespace {

void AppendNumber(QString& out, qint64 v, int width) {
    const QString digits = QString::number(v);
    // Pads with zeros up to width but never cuts: 5 at width 2 gives "05", and 123 at width 2
    // stays "123".
    if (digits.size() < width) out += QString(width - digits.size(), QLatin1Char('0'));
    out += digits;
}

}  // namespace

// Written out by hand rather than through QDateTime::toString, which reads the pattern again
// for every one of a hundred thousand rows of an export.
QString EventsMT::TimeText(qint64 seconds) const {
    if (!TimeKnown(seconds)) return QStringLiteral("?");
    const QString pattern = texts_.Text(10);
    // Tokenize runs again only when text 10 changes, so a long export reuses one token list.
    if (pattern != tokensOf_) {
        tokens_ = Tokenize(pattern);
        tokensOf_ = pattern;
    }
    // Days since 1970 to the civil date (proleptic Gregorian).
    const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const qint64 sod = seconds - days * 86400;
    // Counts days from the start of a March-based year 719468 days before 1970, so the leap day
    // ends each year; era counts 400-year blocks of 146097 days.
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March, with 0 for March and 10 for January, and month maps it back to
    // 1..12. January and February belong to the next year, hence the +1 below.
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 day = doy - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    // A year outside 1..9999 cannot be written in four digits, so the raw seconds are shown
    // instead.
    if (year < 1 || year > 9999) return QString::number(seconds);
    QString out;
    out.reserve(20);
    for (const PatternToken& t : tokens_) {
        switch (t.kind) {
            case PatternToken::Day:
                // Three or more d or m letters ask for day or month names, which this loop cannot
                // spell. The whole text then comes from QDateTime, and what was built so far is
                // dropped.
                if (t.width > 2) return ToDateTime(seconds).toString(TimeFormat());  // day names
                AppendNumber(out, day, t.width);
                break;
            case PatternToken::Month:
                if (t.width > 2) return ToDateTime(seconds).toString(TimeFormat());  // month names
                AppendNumber(out, month, t.width);
                break;
            // Three or more y letters give the four-digit year; one or two give year % 100,
            // zero-padded to two digits.
            case PatternToken::Year: AppendNumber(out, t.width >= 3 ? year : year % 100, t.width >= 3 ? 4 : 2); break;
            case PatternToken::Hour: AppendNumber(out, sod / 3600, qMin(t.width, 2)); break;
            case PatternToken::Minute: AppendNumber(out, sod / 60 % 60, qMin(t.width, 2)); break;
            case PatternToken::Second: AppendNumber(out, sod % 60, qMin(t.width, 2)); break;
            case PatternToken::Literal: out += t.text; break;
        }
    }
    return out;
}

QString EventsMT::TimeFormat() const {
    return QtDateTimeFormat(texts_.Text(10));
}

QString EventsMT::QtDateTimeFormat(const QString& pattern) {
    QString out;
    // The same tokens in Qt form: M for month, m for minute and H for the 24-hour clock. Literal
    // letters and quotes are wrapped in quotes so that Qt prints them as written; a single quote
    // becomes four quotes.
    for (const PatternToken& t : Tokenize(pattern)) {
        const int w = t.width;
        switch (t.kind) {
            case PatternToken::Day: out += QString(qMin(w, 4), QLatin1Char('d')); break;
            case PatternToken::Month: out += QString(qMin(w, 4), QLatin1Char('M')); break;
            case PatternToken::Year: out += w >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy"); break;
            case PatternToken::Hour: out += QString(qMin(w, 2), QLatin1Char('H')); break;
            case PatternToken::Minute: out += QString(qMin(w, 2), QLatin1Char('m')); break;
            case PatternToken::Second: out += QString(qMin(w, 2), QLatin1Char('s')); break;
            case PatternToken::Literal:
                for (QChar ch : t.text) {
                    if (ch.isLetter() || ch == QLatin1Char('\''))
                        out += QLatin1Char('\'') + (ch == QLatin1Char('\'') ? QStringLiteral("''") : QString(ch)) +
                               QLatin1Char('\'');
                    else
                        out += ch;
                }
                break;
        }
    }
    return out;
}

QString EventsMT::SpreadsheetFormat(const QString& pattern) {
    QString out;
    for (const PatternToken& t : Tokenize(pattern)) {
        const int w = t.width;
        switch (t.kind) {
            case PatternToken::Day: out += QString(qMin(w, 4), QLatin1Char('d')); break;
            case PatternToken::Month: out += QString(qMin(w, 4), QLatin1Char('m')); break;
            case PatternToken::Year: out += w >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy"); break;
            case PatternToken::Hour: out += QString(qMin(w, 2), QLatin1Char('h')); break;
            // A spreadsheet reads "m" next to an hour or a second as minutes.
            case PatternToken::Minute: out += QString(qMin(w, 2), QLatin1Char('m')); break;
            case PatternToken::Second: out += QString(qMin(w, 2), QLatin1Char('s')); break;
            case PatternToken::Literal:
                for (QChar ch : t.text) {
                    // Only space, colon, dot and hyphen pass through bare; any other literal
                    // character gets a backslash, so T becomes \T.
                    if (ch == QLatin1Char(' ') || ch == QLatin1Char(':') || ch == QLatin1Char('.') ||
                        ch == QLatin1Char('-'))
                        out += ch;
                    else
                        out += QLatin1Char('\\') + QString(ch);
                }
                break;
        }
    }
    return out;
}

}  // namespace corvex
