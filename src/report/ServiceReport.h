#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvex {

// What a section of the report is: read from the unit (and when), not read (and why), or not a
// thing this unit has. A section that was not read holds no values: nothing stale is shown.
struct ReportSection {
    enum class State { Read, Failed, Stopped, NotOnUnit };
    State state = State::Failed;
    QDateTime readAt;  // the PC's time when the section was read
    QString note;      // why it was not read, or what the unit lacks, in the report's language

    bool Read() const { return state == State::Read; }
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
};

// A table with its header, which the PDF repeats on every page it spans.
struct ReportTable {
    QStringList header;
    QList<QStringList> rows;
};

// A setting or phone slot that differs from the configuration file of an earlier visit.
struct ReportChange {
    QString what;    // "setup.callDuration", "numbers[12].number"
    QString before;  // as the file holds it
    QString now;     // as the unit holds it
};

// The record of a visit to a unit, read from the unit when it is made: the content both the PDF
// and the JSON are made from. Every text is already in the report's language.
struct ServiceReport {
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

    ReportSection status;
    QList<ReportRow> statusRows;

    ReportSection clock;
    QList<ReportRow> clockRows;

    ReportSection settings;
    QList<ReportBlock> settingsBlocks;  // the prominent ones first
    QJsonObject values;                 // the settings as exchanged with the unit, password left out

    ReportSection numbers;
    ReportTable numberTable;

    ReportSection events;
    QString eventSelection;  // "the last 50", "since 01.03.2024 00:00:00"
    ReportTable eventTable;
    ReportTable eventCounts;  // event type, count

    bool compared = false;
    QString compareFile;
    QString compareError;  // the file could not be read: nothing was compared
    QList<ReportChange> changes;

    // The sections that were not read, by their English key ("status", "numbers"), for the
    // command line's message and exit code.
    QStringList FailedSections() const;
    // The same sections by their titles in the report's language.
    QStringList FailedSectionTitles() const;
    // The same content as one JSON object, for a records system.
    QJsonObject ToJson() const;
    // Text of the report's language; each "%s" of it takes the next of `fill`.
    QString Tx(int id, const QStringList& fill = {}) const;
    // A time as the report shows it: the date-and-time pattern of its language.
    QString TimeText(const QDateTime& t) const;
};

}  // namespace corvex
