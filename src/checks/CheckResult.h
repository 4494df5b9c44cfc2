#pragma once

#include <QString>

namespace corvex {

// One check of a unit against what a lift inspector asks: its stable id ("periodic-test"),
// how it came out, and a sentence in the language asked for.
struct CheckResult {
    enum class Outcome { Pass, Fail, NotRead };

    QString id;
    Outcome outcome = Outcome::NotRead;
    QString text;

    bool operator==(const CheckResult&) const = default;
};

}  // namespace corvex
