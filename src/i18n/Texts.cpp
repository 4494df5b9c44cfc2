/*
 * Looks up user-visible texts by id, and maps language-box indices and command-line codes to
 * languages. Text builds an id-to-entry index once, on its first call, and then reads the column
 * for the chosen language.
 */
#include "i18n/Texts.h"

#include <QHash>

#include "i18n/TextData.h"

namespace corvex {

int Texts::LanguageId(int languageIndex) {
    switch (languageIndex) {
        case Bulgarian: return 1026;
        case English: return 2057;
        // Any index other than 0 or 1 gets the Lithuanian identifier, the same fallback Text uses
        // when it picks a column.
        default: return 1063;
    }
}

QString Texts::Text(int id, int languageIndex) {
    static const QHash<int, const TextEntry*> byId = [] {
        QHash<int, const TextEntry*> h;
        // If two entries share an id, QHash::insert replaces the first, so the later table entry
        // wins.
        for (std::size_t i = 0; i < kTextEntryCount; ++i) h.insert(kTextEntries[i].id, &kTextEntries[i]);
        return h;
    }();
    const TextEntry* e = byId.value(id, nullptr);
    // An id missing from the table gives an empty string.
    if (!e) return {};
    switch (languageIndex) {
        case Bulgarian: return QString::fromUtf8(e->bg);
        case English: return QString::fromUtf8(e->en);
        default: return QString::fromUtf8(e->lt);
    }
}

int Texts::LanguageOfCode(const QString& code) {
    // The comparison is made in lower case, so "EN" and "Lt" are recognised too.
    const QString c = code.toLower();
    if (c == QLatin1String("bg")) return Bulgarian;
    if (c == QLatin1String("en") || c == QLatin1String("eng")) return English;
    if (c == QLatin1String("lt")) return Lithuanian;
    return -1;
}

}  // namespace corvex
