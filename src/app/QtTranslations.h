#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QTranslator;

namespace corvex {

// Qt's own texts (OK, Cancel, Yes, No of message boxes and dialogs) in the window's language.
// Looks for qtbase_<lang>.qm, then qt_<lang>.qm, in a "translations" folder beside the
// executable (where the Windows installer and zip put them) and in Qt's own translations folder.
// English needs no file: Qt's texts are English.
class QtTranslations {
public:
    QtTranslations();
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    static QStringList Folders();
    // "bg", "en" or "lt" for a language-box index.
    static QString CodeOf(int languageIndex);

    // Replaces the installed translation with the one of this language; false when its file is
    // missing (Qt's texts then stay English).
    bool Apply(int languageIndex);
    // The file in use, empty while Qt's texts are English.
    QString LoadedFile() const { return loadedFile_; }

private:
    std::unique_ptr<QTranslator> translator_;
    QString loadedFile_;
};

}  // namespace corvex
