/*
 * Checks how DisplayPattern turns the display patterns of the texts into values the widgets use.
 * Number patterns split into a prefix, a suffix and a count of decimals around the digits. Date
 * patterns are rewritten as Qt date-time formats, and each language's clock text must read back
 * the time it shows.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "app/DisplayPattern.h"
#include "i18n/Texts.h"

using corvex::DisplayPattern;

// For "0.00 V", the two zeros after the point give 2 decimals, nothing precedes the digits and "
// V" is the suffix. "min" has no digit, so all of it becomes the suffix with 0 decimals.
TEST(DisplayPattern, NumberPatternsSplitAroundTheValue) {
    struct Case {
        const char* pattern;
        const char* prefix;
        const char* suffix;
        int decimals;
    };
    for (const Case& c : {Case{"0 sec", "", " sec", 0}, Case{"0.00 V", "", " V", 2}, Case{"0 %", "", " %", 0},
                          Case{"~0 h", "~", " h", 0}, Case{"min", "", "min", 0}}) {
        SCOPED_TRACE(c.pattern);
        const DisplayPattern::Number n = DisplayPattern::ParseNumber(QString::fromUtf8(c.pattern));
        EXPECT_EQ(n.prefix, QString::fromUtf8(c.prefix));
        EXPECT_EQ(n.suffix, QString::fromUtf8(c.suffix));
        EXPECT_EQ(n.decimals, c.decimals);
    }
}

// In these patterns "nn" means minutes and "mm" means month, mapped to Qt's "mm" and "MM", with
// "hh" becoming "HH". The last case shows "mm" right after "hh:" taken as minutes and an unquoted
// "/" turned into ".", while a quoted '/' is kept.
TEST(DisplayPattern, DatePatternsBecomeQtFormats) {
    struct Case {
        const char* pattern;
        const char* format;
    };
    for (const Case& c : {Case{"dd.MM.yyyy  hh:nn", "dd.MM.yyyy  HH:mm"},
                          Case{"mm'/'dd'/'yyyy  hh:nn", "MM'/'dd'/'yyyy  HH:mm"},
                          Case{"mm'/'d'/'yyyy hh:nn:ss", "MM'/'d'/'yyyy HH:mm:ss"},
                          Case{"dd.mm.yyyy hh:nn:ss", "dd.MM.yyyy HH:mm:ss"},
                          // Minutes written as "mm" right after the hour, "/" as the date separator.
                          Case{"dd/mm/yy hh:mm", "dd.MM.yy HH:mm"}}) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(DisplayPattern::DateTimeFormat(QString::fromUtf8(c.pattern)), QString::fromUtf8(c.format));
    }
}

// The clock editor shows and reads the date in each language's pattern; Lithuanian is ISO.
TEST(DisplayPattern, ClockPatternOfEveryLanguageReadsBack) {
    // Day 14, month 12 and minute 23 all differ, so a format that swapped month and minutes would
    // not read the same time back.
    const QDateTime t(QDate(2026, 12, 14), QTime(5, 23));
    for (int language : {corvex::Texts::Bulgarian, corvex::Texts::English, corvex::Texts::Lithuanian}) {
        const QString format = DisplayPattern::DateTimeFormat(corvex::Texts::Text(9, language));
        const QString shown = t.toString(format);
        EXPECT_EQ(QDateTime::fromString(shown, format), t) << language << " " << shown.toStdString();
    }
    // The Lithuanian clock text must produce exactly this year-first string for the sample time.
    EXPECT_EQ(t.toString(DisplayPattern::DateTimeFormat(corvex::Texts::Text(9, corvex::Texts::Lithuanian))),
              QStringLiteral("2026-12-14 05:23"));
}
