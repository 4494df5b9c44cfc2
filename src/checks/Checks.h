#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "checks/CheckInputs.h"
#include "checks/CheckResult.h"
#include "checks/CheckThresholds.h"

namespace corvex {

class ServiceTool;

// The checks a technician and a lift inspector read first: the periodic test call, the EN 81-28
// settings, the first number, signal, voltages, clock and a test call in the event log. One
// evaluation serves the window's commissioning view, the command line and the service report.
class Checks {
public:
    // The ids in the order every list of results has.
    static const QStringList& Ids();

    // Every check, in the order of Ids(), its sentence in the language given (a language-box
    // index: 0 Bulgarian, 1 English, else Lithuanian).
    static QList<CheckResult> Evaluate(const CheckInputs& in, const CheckThresholds& limits, int language);
    // Pass when every result passes.
    static bool AllPass(const QList<CheckResult>& results);

    // What the caller read from the unit during this visit. The tool's models hold values in
    // any case (defaults before a read), so only the caller knows which of them are the unit's.
    struct Read {
        bool settings = false;  // the settings groups (dump or group by group)
        bool numbers = false;   // at least the first slot
        bool events = false;    // the event log, or its newest pages
    };
    // The inputs from what the tool holds: settings, numbers and events as far as `read` says,
    // the status and clock as far as the unit reported them. The visit's time is the PC's time
    // now (as the clock feature takes it), moved by the drift when it is known.
    static CheckInputs InputsFrom(ServiceTool& tool, Read read);
    // Reads from the unit what the checks look at, each part as far as the unit has it: the
    // settings and numbers (one stream from firmware 4, group by group before), the status, the
    // clock and the event log. A part that fails leaves its checks not read.
    static Read ReadUnit(ServiceTool& tool);

    // "pass", "fail", "not-read": the words of the JSON and the command line's --json.
    static QString OutcomeKey(CheckResult::Outcome outcome);
    // The outcome in words, in a language.
    static QString OutcomeText(CheckResult::Outcome outcome, int language);
    // The check's name in a language ("Periodic test call"); empty for an unknown id.
    static QString Title(const QString& id, int language);
    // A text of the table with each "%s" taking the next of `fill`.
    static QString Text(int id, int language, const QStringList& fill = {});

    // Event codes that show the unit reached out: an outgoing call done, an automatic voice
    // report. An SMS report is no call and does not count.
    static bool IsTestCall(int code);
};

}  // namespace corvex
