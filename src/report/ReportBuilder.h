#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "report/ServiceReport.h"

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
};

// Makes a service report of the connected unit: reads its identity, settings and phone table,
// status, clock and event log as one operation of the session (progress, Stop between
// requests), and compares it with a configuration file of an earlier visit. A section that
// cannot be read is said as such in the report; the others are still read.
class ReportBuilder {
public:
    static constexpr int kDefaultEvents = 50;

    explicit ReportBuilder(ServiceTool& tool) : tool_(tool) {}

    ServiceReport Make(const ReportOptions& options);

    // Differences between the unit as the tool holds it and the unit as the configuration file
    // would leave it; the tool itself is not changed. False with the reason when the file is
    // refused.
    static bool Compare(ServiceTool& tool, const QString& file, QList<ReportChange>* changes, QString* error);

    // "<serial>_<yyyyMMdd-hhmm>.pdf", with characters a file name cannot hold replaced.
    static QString SuggestedFileName(const ServiceReport& report);

private:
    void ReadUnit(ServiceReport& r);
    void ReadSettings(ServiceReport& r);
    void ReadStatus(ServiceReport& r);
    void ReadClock(ServiceReport& r);
    void ReadEvents(ServiceReport& r, const ReportOptions& o);
    void FillSettings(ServiceReport& r);
    void FillNumbers(ServiceReport& r);
    // Marks a section read now, or not read with the reason the link gives.
    void Conclude(ServiceReport& r, ReportSection& s, bool ok);
    // True once Stop was asked or the link went: the sections after it are not tried.
    bool Stopped() const;

    ServiceTool& tool_;
};

}  // namespace corvex
