#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "events/EventsMT.h"

namespace corvex {

// What the checks look at. A value that was not read from the unit stays empty, and the checks
// that need it come out as not read; nothing is taken from a default.
struct CheckInputs {
    // The automatic report: its interval in hours (0 = off) and its type (0 off, 1 SMS,
    // 2 call). A unit that cannot choose the type gives the hours and no type.
    std::optional<int> reportHours;
    std::optional<int> reportType;

    // The unit has the EN 81-28 group at all (false on units without it), and its alarm signal
    // source (0 off, 1 input 1, 2 input 2).
    std::optional<bool> hasEn8128;
    std::optional<int> alarmInput;

    // The number of the first slot, trimmed; empty when the slot holds none.
    std::optional<QString> primaryNumber;

    // From the status frames: signal in percent, supply and battery in volts.
    std::optional<int> signal;
    std::optional<double> supply;
    std::optional<double> battery;

    // The unit's clock minus the PC's, in seconds.
    std::optional<qint64> clockDrift;

    // The event log (or its newest part) with the times as the unit counts them, and the
    // visit's moment on the same clock (the PC's time plus the drift where it is known), as
    // EventsMT::ToDateTime gives times: the wall-clock time held as a UTC QDateTime.
    std::optional<QList<EventsMT::Event>> events;
    std::optional<QDateTime> visitTime;
};

}  // namespace corvex
