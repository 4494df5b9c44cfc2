#include "report/ServiceReport.h"

#include <QHash>
#include <QJsonArray>

#include "events/EventsMT.h"
#include "i18n/Texts.h"

namespace corvex {
namespace {

QString StateName(ReportSection::State s) {
    switch (s) {
        case ReportSection::State::Read:
            return QStringLiteral("read");
        case ReportSection::State::Failed:
            return QStringLiteral("failed");
        case ReportSection::State::Stopped:
            return QStringLiteral("stopped");
        case ReportSection::State::NotOnUnit:
            break;
    }
    return QStringLiteral("not on this unit");
}

QJsonObject SectionJson(const ReportSection& s) {
    QJsonObject o{{QStringLiteral("state"), StateName(s.state)}};
    if (s.readAt.isValid()) o.insert(QStringLiteral("readAt"), s.readAt.toString(Qt::ISODate));
    if (!s.note.isEmpty()) o.insert(QStringLiteral("note"), s.note);
    return o;
}

QJsonArray RowsJson(const QList<ReportRow>& rows) {
    QJsonArray a;
    for (const ReportRow& r : rows) a.append(QJsonObject{{QStringLiteral("label"), r.label}, {QStringLiteral("value"), r.value}});
    return a;
}

QJsonObject TableJson(const ReportTable& t) {
    QJsonArray rows;
    for (const QStringList& r : t.rows) rows.append(QJsonArray::fromStringList(r));
    return QJsonObject{{QStringLiteral("header"), QJsonArray::fromStringList(t.header)}, {QStringLiteral("rows"), rows}};
}

}  // namespace

QString ServiceReport::Tx(int id, const QStringList& fill) const {
    QString text = Texts::Text(id, language);
    qsizetype from = 0;
    for (const QString& value : fill) {
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        if (at < 0) break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

QString ServiceReport::TimeText(const QDateTime& t) const {
    return t.isValid() ? t.toString(EventsMT::QtDateTimeFormat(Tx(10))) : QStringLiteral("?");
}

QStringList ServiceReport::FailedSections() const {
    QStringList out;
    const struct {
        const char* key;
        const ReportSection* section;
    } all[] = {{"unit", &unit},         {"status", &status},   {"clock", &clock},
               {"settings", &settings}, {"numbers", &numbers}, {"events", &events}};
    for (const auto& s : all)
        if (s.section->state == ReportSection::State::Failed || s.section->state == ReportSection::State::Stopped)
            out.append(QLatin1String(s.key));
    if (!compareError.isEmpty()) out.append(QStringLiteral("changes"));
    return out;
}

QStringList ServiceReport::FailedSectionTitles() const {
    static const QHash<QString, int> titles{{"unit", 1706},     {"status", 1713},  {"clock", 1724},  {"settings", 1732},
                                            {"numbers", 1733}, {"events", 1734}, {"changes", 1738}};
    QStringList out;
    for (const QString& key : FailedSections()) out.append(Tx(titles.value(key)));
    return out;
}

QJsonObject ServiceReport::ToJson() const {
    QJsonObject header{{QStringLiteral("toolVersion"), toolVersion},
                       {QStringLiteral("madeAt"), madeAt.toString(Qt::ISODate)},
                       {QStringLiteral("language"), QStringList{"bg", "en", "lt"}.value(language, QStringLiteral("lt"))},
                       {QStringLiteral("technician"), technician},
                       {QStringLiteral("site"), site},
                       {QStringLiteral("company"), company},
                       {QStringLiteral("notes"), notes}};

    QJsonObject unitJson = SectionJson(unit);
    unitJson.insert(QStringLiteral("rows"), RowsJson(unitRows));
    QJsonObject statusJson = SectionJson(status);
    statusJson.insert(QStringLiteral("rows"), RowsJson(statusRows));
    QJsonObject clockJson = SectionJson(clock);
    clockJson.insert(QStringLiteral("rows"), RowsJson(clockRows));

    QJsonObject settingsJson = SectionJson(settings);
    QJsonArray groups;
    for (const ReportBlock& b : settingsBlocks)
        groups.append(QJsonObject{{QStringLiteral("title"), b.title},
                                  {QStringLiteral("prominent"), b.prominent},
                                  {QStringLiteral("rows"), RowsJson(b.rows)}});
    settingsJson.insert(QStringLiteral("groups"), groups);
    if (!values.isEmpty()) settingsJson.insert(QStringLiteral("values"), values);

    QJsonObject numbersJson = SectionJson(numbers);
    numbersJson.insert(QStringLiteral("table"), TableJson(numberTable));

    QJsonObject eventsJson = SectionJson(events);
    eventsJson.insert(QStringLiteral("selection"), eventSelection);
    eventsJson.insert(QStringLiteral("table"), TableJson(eventTable));
    eventsJson.insert(QStringLiteral("countPerType"), TableJson(eventCounts));

    QJsonObject changesJson{{QStringLiteral("compared"), compared}};
    if (!compareFile.isEmpty()) changesJson.insert(QStringLiteral("file"), compareFile);
    if (!compareError.isEmpty()) changesJson.insert(QStringLiteral("error"), compareError);
    QJsonArray list;
    for (const ReportChange& c : changes)
        list.append(QJsonObject{{QStringLiteral("setting"), c.what},
                                {QStringLiteral("before"), c.before},
                                {QStringLiteral("now"), c.now}});
    changesJson.insert(QStringLiteral("list"), list);

    return QJsonObject{{QStringLiteral("report"), header},   {QStringLiteral("unit"), unitJson},
                       {QStringLiteral("status"), statusJson}, {QStringLiteral("clock"), clockJson},
                       {QStringLiteral("settings"), settingsJson}, {QStringLiteral("numbers"), numbersJson},
                       {QStringLiteral("events"), eventsJson}, {QStringLiteral("changes"), changesJson}};
}

}  // namespace corvex
