#pragma once

#include <QString>

namespace corvex {

// The number, date and time formats the whole program relies on, the program's title and its
// version text. 8-bit text always goes through code page 1251 (cp1251::Encode / Decode).
class ProcessFormats {
public:
    static const QString kTitle;      // "Corvex Service Tool"
    static const QString kShortDate;  // "dd.MM.yyyy"
    static const QString kLongDate;   // "dd MMMM yyyy"
    static const QString kTime;       // "HH:mm:ss"
    static constexpr int kHintHidePauseMs = 30000;

    // "." as decimal point, no group separators in numbers shown or parsed.
    static void Apply();
    // "v.1.0.0.0" from the program's four version parts; empty without version information.
    static QString VersionText();
    // The title, a blank and the version text.
    static QString Caption();
};

}  // namespace corvex
