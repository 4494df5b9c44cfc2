#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "checks/CheckThresholds.h"
#include "report/ServiceReport.h"
#include "visit/VisitRecord.h"

namespace corvex {

class ServiceTool;

// What the technician gives for a report.
struct ReportOptions {
    QString technician;
    QString site;  // empty: the unit's device name
    QString company;
    QString notes;
    int lastEvents = 50;             // the newest events shown, when `since` is not given
    std::optional<QDateTime> since;  // the events from this time on, as the unit counts time
    QString compareFile;             // a configuration file of an earlier visit, or empty
    int language = 1;                // index of the texts table
    CheckThresholds limits;          // what the checks hold the unit to
    // The visit's record of the live status (the commissioning view's, or one read from a curves
    // file), for "During the visit"; none: nothing was recorded.
    const VisitRecord* visit = nullptr;
    QString visitSource;  // the curves file it was read from; empty: the window's own
};

// The comment line a saved configuration file starts with: the unit it was saved from.
struct ConfigFileHeader {
    bool found = false;
    double firmware = 0;
    double hardware = 0;
    QString serial;
    QString savedAt;  // "yyyy-MM-dd HH:mm" as written
};

// Makes a service report of the connected unit: reads its identity, settings and phone table,
// status, clock and event log as one operation of the session (progress, Stop between
// requests), and compares it with a configuration file of an earlier visit. A section that
// cannot be read is said as such in the report; the others are still read.
class ReportBuilder {
public:
    static constexpr int kDefaultEvents = 50;
    // The columns a curve of the visit is drawn with in the report: a lowest and a highest
    // value each, whatever the length of the visit.
    static constexpr int kVisitColumns = 600;

    explicit ReportBuilder(ServiceTool& tool) : tool_(tool) {}

    ServiceReport Make(const ReportOptions& options);

    // A configuration file of an earlier visit checked before the unit is read: it can be read,
    // is a configuration file and every value in it is sound (against the unit its header
    // names). False with the reason.
    static bool CheckCompareFile(const QString& path, QString* error);
    static ConfigFileHeader ReadHeader(const QString& path);

    // "<serial>_<yyyyMMdd-hhmm>.pdf", with characters a file name cannot hold replaced.
    static QString SuggestedFileName(const ServiceReport& report);
    static QString SuggestedFileName(const QString& serial, const QDateTime& at);
    // `path` when no such file is there, else the first free of "<name>_2.pdf", "<name>_3.pdf",
    // ...: a report of the same minute is never replaced.
    static QString FreePath(const QString& path);

    // The settings as the report shows them, read from `tool` (the unit, or the unit with an
    // earlier visit's file applied), labels and values in the report's language.
    static QList<ReportBlock> SettingsBlocks(ServiceTool& tool, const ServiceReport& r);
    // The slots in use up to `lastSlot`, as the phone table shows them.
    static ReportTable NumberTable(ServiceTool& tool, const ServiceReport& r, int lastSlot);

private:
    void ReadUnit(ServiceReport& r);
    void ReadSettings(ServiceReport& r);
    void ReadStatus(ServiceReport& r);
    void ReadClock(ServiceReport& r);
    void ReadEvents(ServiceReport& r, const ReportOptions& o);
    void FillSettings(ServiceReport& r);
    void FillNumbers(ServiceReport& r, int lastSlot);
    void CompareWithFile(ServiceReport& r, const QString& file);
    void Check(ServiceReport& r, const CheckThresholds& limits);
    void FillVisit(ServiceReport& r, const ReportOptions& o);
    // Marks a section read now, or not read with the reason the link gives.
    void Conclude(ServiceReport& r, ReportSection& s, bool ok);
    // The reason a read ended early, in the report's language.
    QString Why(const ServiceReport& r) const;
    // True once Stop was asked or the link went: the sections after it are not tried.
    bool Stopped() const;

    ServiceTool& tool_;
    int slotsRead_ = 0;  // how far the phone table read got
};

}  // namespace corvex
