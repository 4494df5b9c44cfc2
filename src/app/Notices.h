#pragma once

#include <QList>
#include <QString>

namespace corvex {

class Texts;

// The libraries that go out with the program and the terms they come under, for the About box.
class Notices {
public:
    struct Library {
        QString name;
        QString licence;
        QString source;  // where its source is, when the licence asks for it to be offered
    };

    // The MinGW-w64 runtime goes out only with the Windows programs.
    static QList<Library> Libraries(bool withMinGwRuntime);
    // Where the licence texts lie next to the program in this folder; empty when nowhere.
    static QString LicenceFolder(const QString& programFolder);
    // The list as the About box shows it, in the texts' language; licenceFolder, when not
    // empty, is where the licence texts lie.
    static QString Text(const Texts& texts, bool withMinGwRuntime, const QString& licenceFolder);
};

}  // namespace corvex
