#pragma once

#include <QString>

namespace corvex {

// User-visible texts by id in the chosen language. The language is the index of the language
// box: 0 Bulgarian, 1 English, anything else Lithuanian.
class Texts {
public:
    enum Language { Bulgarian = 0, English = 1, Lithuanian = 2 };

    static QString Text(int id, int languageIndex);
    // Windows language identifier of a language-box index: 1026, 2057 or 1063.
    static int LanguageId(int languageIndex);
    // The language a command line names: bg, en or eng, lt in any case; -1 for anything else.
    static int LanguageOfCode(const QString& code);

    QString Text(int id) const { return Text(id, languageIndex_); }
    int LanguageIndex() const { return languageIndex_; }
    void SetLanguageIndex(int index) { languageIndex_ = index; }

private:
    int languageIndex_ = English;
};

}  // namespace corvex
