// Checks of the compiled-in text table: its shape, the character repertoire of
// each language and the consistency of the three wordings of every id.

#include "i18n/TextData.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using corvex::kTextEntries;
using corvex::kTextEntryCount;
using corvex::TextEntry;

// Upper half of code page 1251: element i is the character of byte 0x80 + i.
// Byte 0x98 is undefined in this code page and is held as 0 (never matched).
constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// Strict UTF-8 decoder: no overlong forms, no surrogates, nothing above U+10FFFF.
std::optional<std::u32string> decodeUtf8(std::string_view s) {
    std::u32string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        int len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (b0 < 0x80) {
            len = 1;
            cp = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            len = 2;
            cp = b0 & 0x1F;
            min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3;
            cp = b0 & 0x0F;
            min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4;
            cp = b0 & 0x07;
            min = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + len > s.size()) return std::nullopt;
        for (int k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Code page 1251 byte of a character, or nothing when the code page lacks it.
std::optional<unsigned char> toCp1251(char32_t c) {
    if (c < 0x80) return static_cast<unsigned char>(c);
    for (int i = 0; i < 128; ++i) {
        if (kCp1251High[i] != 0 && kCp1251High[i] == c) return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

char32_t fromCp1251(unsigned char b) {
    return b < 0x80 ? char32_t(b) : char32_t(kCp1251High[b - 0x80]);
}

bool isAscii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

bool hasCyrillic(const std::u32string& s) {
    for (char32_t c : s) {
        if (c >= 0x0400 && c <= 0x04FF) return true;
    }
    return false;
}

std::size_t countOf(std::string_view s, std::string_view needle) {
    std::size_t n = 0;
    for (auto pos = s.find(needle); pos != std::string_view::npos; pos = s.find(needle, pos + needle.size())) {
        ++n;
    }
    return n;
}

// The printf conversions of a text in order of appearance, e.g. {"%s", "%s"}.
std::vector<std::string> placeholders(std::string_view s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') continue;
        std::size_t j = i + 1;
        while (j < s.size() && (s[j] == '.' || (s[j] >= '0' && s[j] <= '9'))) ++j;
        if (j < s.size()) out.emplace_back(s.substr(i, j - i + 1));
        i = j;
    }
    return out;
}

const TextEntry* findEntry(int id) {
    for (std::size_t i = 0; i < kTextEntryCount; ++i) {
        if (kTextEntries[i].id == id) return &kTextEntries[i];
    }
    return nullptr;
}

struct Lang {
    const char* name;
    const char* TextEntry::*field;
};

constexpr Lang kLangs[] = {
    {"bg", &TextEntry::bg},
    {"en", &TextEntry::en},
    {"lt", &TextEntry::lt},
};

TEST(TextData, TableHoldsEveryIdOnceInAscendingOrder) {
    // The 280 texts of the tool end at id 925; the window's own texts follow from 1000 on.
    ASSERT_GE(kTextEntryCount, 280u);
    EXPECT_EQ(kTextEntries[0].id, 1);
    EXPECT_EQ(kTextEntries[279].id, 925);
    if (kTextEntryCount > 280) {
        EXPECT_GE(kTextEntries[280].id, 1000);
    }
    for (std::size_t i = 1; i < kTextEntryCount; ++i) {
        EXPECT_LT(kTextEntries[i - 1].id, kTextEntries[i].id) << "at index " << i;
    }
    // 609 is referenced as a hint but has no wording; 0 means "no text".
    EXPECT_EQ(findEntry(609), nullptr);
    EXPECT_EQ(findEntry(0), nullptr);
}

// Lithuanian letters beyond plain Latin; code page 1251 has none of them.
constexpr std::u32string_view kLithuanianLetters = U"ąčęėįšųūžĄČĘĖĮŠŲŪŽ";

TEST(TextData, EveryTextIsNonEmptyAndSurvivesCodePage1251) {
    for (std::size_t i = 0; i < kTextEntryCount; ++i) {
        const TextEntry& e = kTextEntries[i];
        for (const Lang& lang : kLangs) {
            // No Lithuanian text is sent to a unit: it keeps its own letters.
            if (lang.field == &TextEntry::lt) continue;
            const char* raw = e.*lang.field;
            SCOPED_TRACE(testing::Message() << "id " << e.id << " " << lang.name);
            ASSERT_NE(raw, nullptr);
            ASSERT_NE(raw[0], '\0');
            const auto text = decodeUtf8(raw);
            ASSERT_TRUE(text.has_value()) << "not valid UTF-8";
            std::u32string back;
            for (char32_t c : *text) {
                const auto byte = toCp1251(c);
                ASSERT_TRUE(byte.has_value()) << "U+" << std::hex << std::uint32_t(c) << " is not in code page 1251";
                back.push_back(fromCp1251(*byte));
            }
            EXPECT_EQ(back, *text);
        }
    }
}

TEST(TextData, EachLanguageUsesItsOwnScript) {
    for (std::size_t i = 0; i < kTextEntryCount; ++i) {
        const TextEntry& e = kTextEntries[i];
        SCOPED_TRACE(testing::Message() << "id " << e.id);
        EXPECT_TRUE(isAscii(e.en));

        const auto lt = decodeUtf8(e.lt);
        ASSERT_TRUE(lt.has_value());
        for (char32_t c : *lt) {
            // Text 330 keeps the en dash of its wording; everything else is ASCII, the
            // Lithuanian letters and the Lithuanian quotation marks.
            const bool allowed = c < 0x80 || kLithuanianLetters.find(c) != std::u32string_view::npos ||
                                 c == U'\u201E' || c == U'\u201C' || (e.id == 330 && c == U'\u2013');
            EXPECT_TRUE(allowed) << "U+" << std::hex << std::uint32_t(c);
        }
        if (e.id == 330) {
            EXPECT_NE(lt->find(U'\u2013'), std::u32string::npos);
        }

        const auto bg = decodeUtf8(e.bg);
        ASSERT_TRUE(bg.has_value());
        const bool isDatePattern = e.id == 9 || e.id == 10;
        EXPECT_EQ(hasCyrillic(*bg), !isDatePattern);
    }
}

TEST(TextData, TranslationsKeepPlaceholdersLineBreaksAndOuterSpaces) {
    for (std::size_t i = 0; i < kTextEntryCount; ++i) {
        const TextEntry& e = kTextEntries[i];
        SCOPED_TRACE(testing::Message() << "id " << e.id);
        const std::string_view en = e.en;
        for (std::string_view other : {std::string_view(e.bg), std::string_view(e.lt)}) {
            SCOPED_TRACE(std::string(other));
            EXPECT_EQ(placeholders(other), placeholders(en));
            EXPECT_EQ(countOf(other, "%s"), countOf(en, "%s"));
            EXPECT_EQ(countOf(other, "\n"), countOf(en, "\n"));
            EXPECT_EQ(other.front() == ' ', en.front() == ' ');
            EXPECT_EQ(other.back() == ' ', en.back() == ' ');
            EXPECT_NE(other.front(), '\n');
            EXPECT_NE(other.back(), '\n');
        }
    }
}

TEST(TextData, KnownWordings) {
    struct Case {
        int id;
        const char* TextEntry::*field;
        const char* expected;
    };
    const Case cases[] = {
        {1, &TextEntry::en, "Device Setup"},
        {12, &TextEntry::en, "SN "},
        {121, &TextEntry::en,
         "Your mobile operator may not support\nvoice calls via LTE (VoLTE). In this case\nset to 'GSM Only'."},
        {327, &TextEntry::en, " is opened successfully."},
        {329, &TextEntry::en, "Missing response for MsgID: "},
        {330, &TextEntry::en, "Missing response - required Cmd: "},
        {333, &TextEntry::en, "Entered text should be Latin. Would you like exchange with Latin - %s?"},
        {320, &TextEntry::en,
         "Firmware version %0.2f will be uploaded.\nPlease don't remove USB cable during update process!"},
        {925, &TextEntry::en, "Network"},
        // Date-and-time display patterns.
        {9, &TextEntry::bg, "dd.MM.yyyy  hh:nn"},
        {9, &TextEntry::en, "mm'/'dd'/'yyyy  hh:nn"},
        {9, &TextEntry::lt, "yyyy-MM-dd hh:nn"},
        {10, &TextEntry::bg, "dd.mm.yyyy hh:nn:ss"},
        {10, &TextEntry::en, "mm'/'d'/'yyyy hh:nn:ss"},
        {10, &TextEntry::lt, "yyyy-MM-dd hh:nn:ss"},
        // Bulgarian forms that agree with their noun ("Автоматичен отчет: Изключен") and
        // Lithuanian terms used the same way everywhere.
        {628, &TextEntry::bg, "Изключен"},
        {1748, &TextEntry::bg, "прочетено на %s"},
        {108, &TextEntry::lt, "Paleisti įrenginį iš naujo"},
        {617, &TextEntry::lt, "Atkurtas"},
        {1716, &TextEntry::lt, "Akumuliatorius"},
        {1217, &TextEntry::lt, " baitų"},
        // Number display patterns: the value replaces the leading "0".
        {200, &TextEntry::en, "0 sec"},
        {201, &TextEntry::en, "0 min"},
        {202, &TextEntry::en, "0 h"},
    };
    for (const Case& c : cases) {
        const TextEntry* e = findEntry(c.id);
        ASSERT_NE(e, nullptr) << "id " << c.id;
        EXPECT_STREQ(e->*c.field, c.expected) << "id " << c.id;
    }
    // The number patterns must start with the value placeholder in every language.
    for (int id : {200, 201, 202}) {
        const TextEntry* e = findEntry(id);
        ASSERT_NE(e, nullptr);
        for (const Lang& lang : kLangs) {
            EXPECT_EQ(std::string_view(e->*lang.field).substr(0, 2), "0 ") << "id " << id << " " << lang.name;
        }
    }
}

// Qt's reading of a table text, for the checks below that look at words.
QString Q(const char* s) {
    return QString::fromUtf8(s);
}

// A Lithuanian word with its letters ą, č, ... replaced by a, c, ...
QString WithoutDiacritics(const QString& word) {
    static const QString from = QString::fromUtf8("ąčęėįšųūžĄČĘĖĮŠŲŪŽ");
    static const QString to = QStringLiteral("aceeisuuzACEEISUUZ");
    QString out = word;
    for (QChar& c : out) {
        const qsizetype k = from.indexOf(c);
        if (k >= 0) c = to[k];
    }
    return out;
}

TEST(TextData, LithuanianKeepsItsLettersQuotesAndCase) {
    // Every word the table writes with a Lithuanian letter before its ending: written without
    // it anywhere, the letters were lost ("Irenginys" for "Įrenginys"). Endings of one or two
    // letters alone tell cases apart ("versija", "versiją"; "kreivės", "kreives") and are left out.
    QSet<QString> stripped;
    const QRegularExpression word(QStringLiteral("[^\\W\\d_]+"), QRegularExpression::UseUnicodePropertiesOption);
    for (std::size_t i = 0; i < kTextEntryCount; ++i) {
        for (auto it = word.globalMatch(Q(kTextEntries[i].lt)); it.hasNext();) {
            const QString w = it.next().captured().toLower();
            const QString bare = WithoutDiacritics(w);
            if (w.size() > 2 && bare.chopped(2) != w.chopped(2)) stripped.insert(bare);
        }
    }
    // Input and output names are nouns: a capital only where a sentence or a line starts.
    const QRegularExpression capitalMidSentence(
        QString::fromUtf8("(?<![.!?:/\\n„] )(?<![.!?:/\\n„])(?<!^)(Įėj|Išėj)"));
    for (std::size_t i = 0; i < kTextEntryCount; ++i) {
        const TextEntry& e = kTextEntries[i];
        SCOPED_TRACE(testing::Message() << "id " << e.id << " " << e.lt);
        const QString lt = Q(e.lt);
        for (auto it = word.globalMatch(lt); it.hasNext();) {
            const QString w = it.next().captured();
            EXPECT_FALSE(stripped.contains(w.toLower())) << "without its Lithuanian letters: " << w.toStdString();
        }
        EXPECT_FALSE(capitalMidSentence.match(lt).hasMatch());
        // „quoted“, never 'quoted'. The date patterns quote literally; 319 and 326 are closed
        // with a ' by the code that adds the value.
        const bool pattern = e.id == 9 || e.id == 10;
        if (!pattern && e.id != 319 && e.id != 326) {
            EXPECT_FALSE(lt.contains(QLatin1Char('\''))) << "straight quote";
            EXPECT_FALSE(lt.contains(QLatin1Char('"'))) << "straight quote";
        }
        EXPECT_EQ(lt.count(QChar(0x201E)), lt.count(QChar(0x201C)));
        EXPECT_LE(lt.indexOf(QChar(0x201E)), lt.indexOf(QChar(0x201C)));
    }
}

TEST(TextData, UnitsInTheReadersLanguageAndOneFullStop) {
    // After a number or a placeholder: Bulgarian writes сек, мин, ч; Lithuanian sek, min, val.
    const QRegularExpression latinUnit(QStringLiteral("(\\d|%\\d|%s) (s|h|sec|min)\\b"));
    const QRegularExpression ltUnit(QStringLiteral("(\\d|%\\d|%s) (s|h|sec|val(?!\\.))\\b"));
    const QRegularExpression doubleStop(QStringLiteral("(?<!\\.)\\.\\.(?!\\.)"));
    for (std::size_t i = 0; i < kTextEntryCount; ++i) {
        const TextEntry& e = kTextEntries[i];
        SCOPED_TRACE(testing::Message() << "id " << e.id);
        EXPECT_FALSE(latinUnit.match(Q(e.bg)).hasMatch()) << e.bg;
        EXPECT_FALSE(ltUnit.match(Q(e.lt)).hasMatch()) << e.lt;
        for (const Lang& lang : kLangs) EXPECT_FALSE(doubleStop.match(Q(e.*lang.field)).hasMatch()) << e.*lang.field;
    }
}

}  // namespace
