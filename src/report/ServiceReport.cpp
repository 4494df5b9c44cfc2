/*
 * Turns a ServiceReport into the texts the report shows and into one JSON object for a records
 * system. The helpers in the unnamed namespace map a section's state, optional values, bit lists
 * and rows to JSON, using null where nothing is known. Tx, TimeText, WithUnit and DurationText
 * format values in the report's language. FailedSections lists the sections not wholly read;
 * FailedSectionTitles and ToJson's "complete" and "incomplete" keys are both built from that list.
 * ToJson writes a section's read values only when the section HasValues, so a failed or stopped
 * section carries just its state and note.
 */
#include "report/ServiceReport.h"

#include <QHash>
#include <QJsonArray>

#include "checks/Checks.h"
#include "events/EventsMT.h"
#include "i18n/Texts.h"

namespace corvex {
namespace {

// Fixed words a records system can rely on, whatever the report's language.
QString StateWord(ReportSection::State s) {
    // NotOnUnit leaves the switch, so the return after it covers that case and any value the cases
    // do not list.
    switch (s) {
        case ReportSection::State::Read:
            return QStringLiteral("read");
        case ReportSection::State::Partial:
            return QStringLiteral("partial");
        case ReportSection::State::Failed:
            return QStringLiteral("failed");
        case ReportSection::State::Stopped:
            return QStringLiteral("stopped");
        case ReportSection::State::NotOnUnit:
            break;
    }
    return QStringLiteral("not-on-unit");
}

// ISO 8601 with the zone offset of the PC: the unit counts local time without a zone, so its
// times carry the PC's offset at that moment.
QJsonValue IsoTime(const QDateTime& t) {
    // An invalid time becomes JSON null rather than an empty string.
    if (!t.isValid()) return QJsonValue::Null;
    QDateTime local = t;
    // A time without a fixed offset is turned into one at its own offset, so the ISO text ends
    // with the offset: local 10:00 at +2 h is written with "+02:00".
    if (local.timeSpec() != Qt::OffsetFromUTC) local = local.toOffsetFromUtc(local.offsetFromUtc());
    return local.toString(Qt::ISODate);
}

// A time as the unit counts it (its wall clock, held as UTC without a shift), read as the PC's
// local time.
QJsonValue UnitIsoTime(const QDateTime& t) {
    // The date and time are rebuilt unchanged as local time, so the unit's 08:30 stays 08:30 and
    // only gains the PC's offset for that date; no UTC shift is applied.
    return t.isValid() ? IsoTime(QDateTime(t.date(), t.time(), Qt::LocalTime)) : QJsonValue(QJsonValue::Null);
}

// "state" is always written; "readAt" and "note" appear only when set.
QJsonObject SectionJson(const ReportSection& s) {
    QJsonObject o{{QStringLiteral("state"), StateWord(s.state)}};
    if (s.readAt.isValid()) o.insert(QStringLiteral("readAt"), IsoTime(s.readAt));
    if (!s.note.isEmpty()) o.insert(QStringLiteral("note"), s.note);
    return o;
}

// An absent optional becomes null, so a value the unit did not give differs from an empty one.
QJsonValue Text(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

template <typename T>
QJsonValue Number(const std::optional<T>& v) {
    // Both int and double optionals are written as JSON numbers (doubles).
    return v ? QJsonValue(double(*v)) : QJsonValue(QJsonValue::Null);
}

QJsonArray Bools(const QList<bool>& bits) {
    QJsonArray a;
    for (bool b : bits) a.append(b);
    return a;
}

QJsonArray RowsJson(const QList<ReportRow>& rows) {
    QJsonArray a;
    for (const ReportRow& r : rows)
        a.append(QJsonObject{{QStringLiteral("label"), r.label}, {QStringLiteral("value"), r.value}});
    return a;
}

}  // namespace

// Looks the text up through Checks::Text with this report's language, so every text of the report
// follows one language setting.
QString ServiceReport::Tx(int id, const QStringList& fill) const { return Checks::Text(id, language, fill); }

QString ServiceReport::TimeText(const QDateTime& t, bool seconds) const {
    if (!t.isValid()) return QStringLiteral("?");
    // A date with the month first reads the other way round to a European reader.
    const QString date = language == Texts::Bulgarian ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("yyyy-MM-dd");
    // 2024-03-01 14:05:09 reads "01.03.2024 14:05:09" in Bulgarian and "2024-03-01 14:05:09" in
    // any other language; without seconds it stops at the minutes.
    return t.toString(date + (seconds ? QStringLiteral(" HH:mm:ss") : QStringLiteral(" HH:mm")));
}

QString ServiceReport::Shown(const QString& value) {
    // A value of only spaces counts as empty too and shows as the em dash.
    return value.trimmed().isEmpty() ? QStringLiteral("\u2014") : value;
}

QString ServiceReport::WithUnit(qint64 value, int patternId) const {
    QString pattern = Tx(patternId);
    // The first '0' of the pattern is where the number goes: "0 min" with 3 gives "3 min". A
    // pattern without a '0' gets the number put in front of it, with a space.
    const qsizetype zero = pattern.indexOf(QLatin1Char('0'));
    if (zero < 0) return QString::number(value) + QLatin1Char(' ') + pattern.trimmed();
    return pattern.replace(zero, 1, QString::number(value));
}

QString ServiceReport::DurationText(qint64 seconds) const {
    // The window's number patterns: seconds, minutes, hours.
    constexpr int kSeconds = 200, kMinutes = 201, kHours = 202;
    // The sign is dropped: -90 seconds reads the same as 90.
    const qint64 a = qAbs(seconds);
    if (a < 60) return WithUnit(a, kSeconds);
    // 725 seconds gives 12 min and 725 % 60 = 5 s, "12 min 5 s".
    if (a < 3600) return WithUnit(a / 60, kMinutes) + QLatin1Char(' ') + WithUnit(a % 60, kSeconds);
    // From an hour on the seconds are dropped: 3725 gives 1 h and (3725 % 3600) / 60 = 2 min, "1 h
    // 2 min".
    return WithUnit(a / 3600, kHours) + QLatin1Char(' ') + WithUnit(a % 3600 / 60, kMinutes);
}

QStringList ServiceReport::FailedSections() const {
    QStringList out;
    // The keys come out in this fixed order, whatever order the sections were read in.
    const struct {
        const char* key;
        const ReportSection* section;
    } all[] = {{"unit", &unit},         {"status", &status},   {"clock", &clock},
               {"settings", &settings}, {"numbers", &numbers}, {"events", &events}};
    for (const auto& s : all)
        if (s.section->Incomplete()) out.append(QLatin1String(s.key));
    // A file that could not be read counts as the failed section "changes"; a comparison that left
    // out the phone table does not.
    if (!compareError.isEmpty()) out.append(QStringLiteral("changes"));
    return out;
}

QStringList ServiceReport::FailedSectionTitles() const {
    // Each key FailedSections can give has its title text here.
    static const QHash<QString, int> titles{{"unit", 1706},     {"status", 1713},  {"clock", 1724},  {"settings", 1732},
                                            {"numbers", 1733}, {"events", 1734}, {"changes", 1738}};
    QStringList out;
    for (const QString& key : FailedSections()) out.append(Tx(titles.value(key)));
    return out;
}

QJsonObject ServiceReport::ToJson() const {
    const QStringList incomplete = FailedSections();
    QJsonObject header{{QStringLiteral("toolVersion"), toolVersion},
                       {QStringLiteral("madeAt"), IsoTime(madeAt)},
                       {QStringLiteral("language"), QStringList{"bg", "en", "lt"}.value(language, QStringLiteral("en"))},
                       {QStringLiteral("technician"), technician},
                       {QStringLiteral("site"), site},
                       {QStringLiteral("company"), company},
                       {QStringLiteral("notes"), notes},
                       {QStringLiteral("complete"), incomplete.isEmpty()},
                       {QStringLiteral("incomplete"), QJsonArray::fromStringList(incomplete)}};

    QJsonObject unitJson = SectionJson(unit);
    // Identity values are written only when the unit section was read in whole or in part.
    if (unit.HasValues()) {
        unitJson.insert(QStringLiteral("identity"), identity.identity);
        unitJson.insert(QStringLiteral("firmware"), identity.firmware);
        unitJson.insert(QStringLiteral("hardware"), identity.hardware);
        unitJson.insert(QStringLiteral("serial"), Text(identity.serial));
        unitJson.insert(QStringLiteral("sim"), Text(identity.sim));
        unitJson.insert(QStringLiteral("operator"), Text(identity.operatorId));
    }

    QJsonObject statusJson = SectionJson(status);
    if (status.HasValues()) {
        statusJson.insert(QStringLiteral("signal"), Number(statusValues.signal));
        statusJson.insert(QStringLiteral("supplyVolts"), Number(statusValues.supply));
        statusJson.insert(QStringLiteral("batteryVolts"), Number(statusValues.battery));
        statusJson.insert(QStringLiteral("onboardVolts"), Number(statusValues.onboard));
        statusJson.insert(QStringLiteral("inputs"), Bools(statusValues.inputs));
        statusJson.insert(QStringLiteral("outputs"), Bools(statusValues.outputs));
    }

    QJsonObject clockJson = SectionJson(clock);
    if (clock.HasValues()) {
        clockJson.insert(QStringLiteral("unitTime"), UnitIsoTime(clockValues.unitTime));
        clockJson.insert(QStringLiteral("pcTime"), UnitIsoTime(clockValues.pcTime));
        clockJson.insert(QStringLiteral("driftSeconds"), Number(clockValues.driftSeconds));
        clockJson.insert(QStringLiteral("setDuringVisit"), IsoTime(clockValues.setAt));
    }

    QJsonObject settingsJson = SectionJson(settings);
    QJsonArray groups;
    // Each settings group keeps its title, prominence and rows; a note stands in for what the unit
    // lacks.
    for (const ReportBlock& b : settingsBlocks) {
        QJsonObject group{{QStringLiteral("title"), b.title},
                          {QStringLiteral("prominent"), b.prominent},
                          {QStringLiteral("rows"), RowsJson(b.rows)}};
        if (!b.note.isEmpty()) group.insert(QStringLiteral("note"), b.note);
        groups.append(group);
    }
    // "groups" is always written, as an empty array when nothing was read; "values" only when
    // there are any.
    settingsJson.insert(QStringLiteral("groups"), groups);
    if (!values.isEmpty()) settingsJson.insert(QStringLiteral("values"), values);

    QJsonObject numbersJson = SectionJson(numbers);
    // "slots" is written whatever the numbers section's state, as an empty array when nothing was
    // read.
    numbersJson.insert(QStringLiteral("slots"), numberValues);

    QJsonObject eventsJson = SectionJson(events);
    // The selection and log counts come only with read values, but "list" and "countPerCode" below
    // are always written.
    if (events.HasValues()) {
        eventsJson.insert(QStringLiteral("selection"), eventSelection);
        eventsJson.insert(QStringLiteral("inLog"), eventsInLog);
        eventsJson.insert(QStringLiteral("undated"), undatedEvents);
    }
    QJsonArray list;
    // perCode counts each code and codes keeps the order in which codes first appear, so the
    // counts follow the event list, newest first: codes 5, 7, 5 give 5 twice, then 7 once.
    QHash<int, int> perCode;
    QList<int> codes;
    for (const ReportEvent& e : eventList) {
        list.append(QJsonObject{{QStringLiteral("place"), e.place},
                                {QStringLiteral("time"), e.dated ? UnitIsoTime(EventsMT::ToDateTime(e.seconds)) : QJsonValue()},
                                {QStringLiteral("code"), e.code},
                                {QStringLiteral("description"), e.text.trimmed()},
                                {QStringLiteral("phone"), e.phone}});
        if (!perCode.contains(e.code)) codes.append(e.code);
        ++perCode[e.code];
    }
    eventsJson.insert(QStringLiteral("list"), list);
    QJsonArray counts;
    for (int code : codes) counts.append(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("count"), perCode[code]}});
    eventsJson.insert(QStringLiteral("countPerCode"), counts);

    // "failed" when the file could not be read, else "compared" when the settings and the phone
    // table were compared, "partial" when only the settings were, and "not-compared" when nothing
    // was.
    QString changeState = QStringLiteral("not-compared");
    if (!compareError.isEmpty())
        changeState = QStringLiteral("failed");
    else if (compared)
        changeState = numbersCompared ? QStringLiteral("compared") : QStringLiteral("partial");
    QJsonObject changesJson{{QStringLiteral("state"), changeState},
                            {QStringLiteral("settingsCompared"), compared},
                            {QStringLiteral("numbersCompared"), numbersCompared}};
    if (!compareFile.isEmpty()) changesJson.insert(QStringLiteral("file"), compareFile);
    // "sameUnit" is written only when the file's header named a serial to check against.
    if (!compareSerial.isEmpty()) {
        changesJson.insert(QStringLiteral("fileSerial"), compareSerial);
        changesJson.insert(QStringLiteral("sameUnit"), !compareOtherUnit);
    }
    if (!compareSavedAt.isEmpty()) changesJson.insert(QStringLiteral("fileSavedAt"), compareSavedAt);
    if (!compareError.isEmpty()) changesJson.insert(QStringLiteral("error"), compareError);
    if (!compareNote.isEmpty()) changesJson.insert(QStringLiteral("note"), compareNote);
    QJsonArray changed;
    for (const ReportChange& c : changes)
        changed.append(QJsonObject{{QStringLiteral("group"), c.group},
                                   {QStringLiteral("label"), c.label},
                                   {QStringLiteral("before"), c.before},
                                   {QStringLiteral("now"), c.now},
                                   {QStringLiteral("marked"), c.marked}});
    changesJson.insert(QStringLiteral("list"), changed);

    QJsonArray checksJson;
    for (const CheckResult& c : checks)
        checksJson.append(QJsonObject{{QStringLiteral("id"), c.id},
                                      {QStringLiteral("result"), Checks::OutcomeKey(c.outcome)},
                                      {QStringLiteral("text"), c.text}});

    // Only "recorded" is written when no samples were taken, since the other visit fields then
    // hold nothing.
    QJsonObject visitJson{{QStringLiteral("recorded"), visit.recorded}};
    if (visit.recorded) {
        // An empty source means the record came from the window itself.
        visitJson.insert(QStringLiteral("source"), visit.source.isEmpty() ? QStringLiteral("window") : visit.source);
        visitJson.insert(QStringLiteral("from"), IsoTime(visit.from));
        visitJson.insert(QStringLiteral("to"), IsoTime(visit.to));
        visitJson.insert(QStringLiteral("samples"), visit.samples);
        QJsonObject quantities;
        // Each curve's statistics are written by quantity name; the drawing points are not
        // written.
        for (const VisitCurve& c : visit.curves)
            quantities.insert(VisitRecord::Name(c.quantity),
                              QJsonObject{{QStringLiteral("unit"), VisitRecord::Unit(c.quantity)},
                                          {QStringLiteral("count"), c.stats.count},
                                          {QStringLiteral("min"), c.stats.min},
                                          {QStringLiteral("mean"), c.stats.Mean()},
                                          {QStringLiteral("max"), c.stats.max}});
        visitJson.insert(QStringLiteral("quantities"), quantities);
        QJsonArray marks;
        for (const VisitMarker& m : visit.markers)
            marks.append(QJsonObject{{QStringLiteral("number"), m.number},
                                     {QStringLiteral("time"), IsoTime(m.at)},
                                     {QStringLiteral("signalMean"), Number(m.signalMean)}});
        visitJson.insert(QStringLiteral("markers"), marks);
        // Only the number of input or output changes is written, not their times.
        visitJson.insert(QStringLiteral("ioChanges"), int(visit.ticks.size()));
        visitJson.insert(QStringLiteral("eventsRead"), visit.eventsRead);
        // Null when the log was not read or held no test call from the recording's start on.
        visitJson.insert(QStringLiteral("testCall"), visit.testCall ? UnitIsoTime(*visit.testCall) : QJsonValue());
    }

    // The schema name and version let a records system check what it reads before reading the
    // rest.
    const QJsonObject schema{{QStringLiteral("name"), QLatin1String(kSchemaName)},
                             {QStringLiteral("version"), kSchemaVersion}};
    return QJsonObject{{QStringLiteral("schema"), schema},           {QStringLiteral("report"), header},
                       {QStringLiteral("checks"), checksJson},
                       {QStringLiteral("unit"), unitJson},           {QStringLiteral("status"), statusJson},
                       {QStringLiteral("clock"), clockJson},         {QStringLiteral("settings"), settingsJson},
                       {QStringLiteral("numbers"), numbersJson},     {QStringLiteral("events"), eventsJson},
                       {QStringLiteral("changes"), changesJson},     {QStringLiteral("visit"), visitJson}};
}

}  // namespace corvex
