#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "checks/CheckResult.h"
#include "visit/VisitRecord.h"

namespace corvex {

// What a section of the report is: read from the unit (and when), read in part (what was read is
// kept, the note says how far or what is missing), not read (and why), or not a thing this unit
// has. A section that was not read holds no values: nothing stale is shown.
struct ReportSection {
    enum class State { Read, Partial, Failed, Stopped, NotOnUnit };
    State state = State::Failed;
    QDateTime readAt;  // the PC's time when the section was read
    QString note;      // why it was not (wholly) read, or what the unit lacks, in the report's language

    bool Read() const { return state == State::Read; }
    // Values read this visit are there to show (all of them or a part).
    bool HasValues() const { return state == State::Read || state == State::Partial; }
    // Not everything the unit has was read.
    bool Incomplete() const { return state == State::Partial || state == State::Failed || state == State::Stopped; }
};

// One "label: value" line, texts in the report's language.
struct ReportRow {
    QString label;
    QString value;
};

// A titled list of rows (a settings group); prominent groups stand at the top of the settings.
struct ReportBlock {
    QString title;
    QList<ReportRow> rows;
    bool prominent = false;
    QString note;  // what the unit lacks, in place of rows
};

// A table with its header, which the PDF repeats on every page it spans.
struct ReportTable {
    QStringList header;
    QList<QStringList> rows;
};

// A setting or phone slot that differs from the configuration file of an earlier visit, in the
// words of the window: the control's label and the values as the window shows them.
struct ReportChange {
    QString group;   // the settings group's title, or the phone table's
    QString label;   // "Max call duration", "Slot 12"
    QString before;  // as the file holds it
    QString now;     // as the unit holds it
    bool marked = false;  // the periodic test call, EN 81-28 or one of the first five numbers
};

// One event of the log as the report shows it.
struct ReportEvent {
    int place = 0;         // 1-based place in the unit's log, oldest first
    qint64 seconds = 0;    // as the unit counts time
    bool dated = true;     // a time the unit's clock can hold (else shown as "?")
    int code = 0;
    QString text;          // the description in the report's language
    QString phone;
};

// The record of a visit to a unit, read from the unit when it is made: the content both the PDF
// and the JSON are made from. Every text is already in the report's language.
struct ServiceReport {
    static constexpr const char* kSchemaName = "corvex-service-report";
    static constexpr int kSchemaVersion = 3;

    int language = 1;
    QString toolVersion;
    QDateTime madeAt;
    QString technician;
    QString site;
    QString company;
    QString notes;

    ReportSection unit;
    QList<ReportRow> unitRows;
    QString serial;  // the unit's serial number when it gave it, for file names
    struct {
        QString identity;
        double firmware = 0;
        double hardware = 0;
        std::optional<QString> serial, sim, operatorId;
    } identity;

    ReportSection status;
    QList<ReportRow> statusRows;
    struct {
        std::optional<int> signal;
        std::optional<double> supply, battery, onboard;
        QList<bool> inputs, outputs;  // empty when the unit did not say
    } statusValues;

    ReportSection clock;
    QList<ReportRow> clockRows;
    struct {
        QDateTime unitTime;  // invalid when the unit's time is not known
        QDateTime pcTime;
        std::optional<qint64> driftSeconds;
        QDateTime setAt;
    } clockValues;

    ReportSection settings;
    QList<ReportBlock> settingsBlocks;  // the prominent ones first
    QJsonObject values;                 // the settings as exchanged with the unit, password left out

    ReportSection numbers;
    ReportTable numberTable;
    QJsonArray numberValues;  // the slots in use as objects, as exchanged with the unit

    ReportSection events;
    QString eventSelection;  // "the last 50", "since 01.03.2024 00:00:00"
    int eventsInLog = 0;
    int undatedEvents = 0;   // of those shown, with a time that cannot be right
    QList<ReportEvent> eventList;  // newest first, by place in the log
    QStringList eventHeader;       // time, description, code and, where shown, phone number
    ReportTable eventCounts;  // event type, count

    // "During the visit": the signal and voltages the commissioning view recorded while the
    // technician worked at the unit, its markers and the test call the unit logged meanwhile.
    struct VisitCurve {
        Quantity quantity = Quantity::Signal;
        VisitRecord::Stats stats;  // over every frame taken
        QList<QPointF> points;     // for the drawing: seconds since `from`, value; NaN breaks it
    };
    struct VisitMarker {
        int number = 0;
        QDateTime at;  // the PC's time
        std::optional<double> signalMean;  // until the next marker or the end
    };
    struct {
        bool recorded = false;  // samples were taken (else nothing below holds)
        QString source;         // the curves file the record was read from; empty: this window
        QDateTime from, to;     // the PC's time of the first and the last sample
        int samples = 0;
        QList<VisitCurve> curves;  // the quantities that had a value, in the order of Quantity
        QList<VisitMarker> markers;
        QList<qreal> ticks;        // input or output changes, seconds since `from`
        // The newest outgoing call or automatic voice report the event log holds from the
        // recording's start on, as the unit counts time; empty when the log was not read or
        // holds none.
        std::optional<QDateTime> testCall;
        bool eventsRead = false;
    } visit;

    // What an inspector reads first, from what was read this visit.
    QList<CheckResult> checks;

    bool compared = false;     // the settings were compared with the file
    bool numbersCompared = false;
    QString compareFile;
    QString compareError;       // the file could not be read: nothing was compared
    QString compareNote;        // a part that was not compared, and why
    QString compareSerial;      // the serial the file's header names
    QString compareSavedAt;     // when the file was saved, as its header says
    bool compareOtherUnit = false;  // the file names another unit's serial
    QList<ReportChange> changes;

    // The sections not read in whole, by their English key ("status", "numbers"), for the
    // command line's message and exit code.
    QStringList FailedSections() const;
    // The same sections by their titles in the report's language.
    QStringList FailedSectionTitles() const;
    // The same content as one JSON object for a records system: typed keys, fixed words.
    QJsonObject ToJson() const;
    // Text of the report's language; each "%s" of it takes the next of `fill`.
    QString Tx(int id, const QStringList& fill = {}) const;
    // A time as the report shows it in its language (one reading in every language: the day
    // first in Bulgarian, year-month-day in English and Lithuanian); "?" when not valid.
    QString TimeText(const QDateTime& t, bool seconds = true) const;
    // A value as the window shows it: "—" for an empty one.
    static QString Shown(const QString& value);
    // A number with the unit of a window pattern text ("0 min", "0 val"): "3 min".
    QString WithUnit(qint64 value, int patternId) const;
    // A length of time in the window's units: "45 s", "12 min 5 s", "2 h 10 min".
    QString DurationText(qint64 seconds) const;
};

}  // namespace corvex
