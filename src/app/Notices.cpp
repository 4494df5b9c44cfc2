/*
 * Builds the list of libraries that ship with the program, with their licence terms and, for Qt, a
 * source location that includes the running Qt version. LicenceFolder probes two paths relative to
 * the program folder. Text joins a heading, one line per library and, if a folder was found, a
 * line naming it, all using the Texts catalogue.
 */
#include "app/Notices.h"

#include <QDir>
#include <QVersionNumber>

#include "i18n/Texts.h"

namespace corvex {

QList<Notices::Library> Notices::Libraries(bool withMinGwRuntime) {
    // The version comes from qVersion() at run time, so the location names the Qt that is actually
    // loaded.
    const QVersionNumber qt = QVersionNumber::fromString(QLatin1String(qVersion()));
    QList<Library> list{
        {QStringLiteral("Qt %1 (Core, Gui, Widgets, Serial Port)").arg(qt.toString()),
         QStringLiteral("GNU LGPL v3"),
         QStringLiteral(
             "https://download.qt.io/archive/qt/%1.%2/%3/submodules/ ; Debian: apt-get source qt6-base "
             "qt6-serialport")
             .arg(qt.majorVersion())
             .arg(qt.minorVersion())
             .arg(qt.toString())},
        {QStringLiteral("hidapi"), QStringLiteral("BSD 3-Clause"), {}},
        {QStringLiteral("zlib"), QStringLiteral("zlib licence"), {}},
        {QStringLiteral("minizip"), QStringLiteral("zlib licence"), {}},
        {QStringLiteral("libxlsxwriter"),
         QStringLiteral(
             "BSD 2-Clause (+ MPL 2.0, Apache 2.0, BSD 3-Clause, MIT, zlib licence, public domain)"),
         {}},
    };
    // The runtime entry goes last, after the fixed entries.
    if (withMinGwRuntime)
        list.append({QStringLiteral("MinGW-w64 runtime (libgcc, libstdc++, winpthreads)"),
                     QStringLiteral("GNU GPL v3 + GCC Runtime Library Exception; winpthreads: MIT licence"),
                     {}});
    return list;
}

QString Notices::LicenceFolder(const QString& programFolder) {
    // Beside the Windows program; the Debian package's copyright file under share/doc.
    for (const QString& f :
         {QStringLiteral("/licenses"), QStringLiteral("/../share/doc/corvex-service-tool")}) {
        // The first folder that exists wins; absolutePath drops the ".." from the second
        // candidate.
        const QDir d(programFolder + f);
        if (d.exists()) return d.absolutePath();
    }
    // An empty result makes Text leave out the folder line.
    return {};
}

QString Notices::Text(const Texts& texts, bool withMinGwRuntime, const QString& licenceFolder) {
    QString out = texts.Text(1950);
    for (const Library& l : Libraries(withMinGwRuntime)) {
        out += QStringLiteral("\n- %1: %2").arg(l.name, l.licence);
        // Only entries with a source get the extra clause. Its "%s" is filled by replace, so any
        // other placeholders in the text are left as they are.
        if (!l.source.isEmpty())
            out += QStringLiteral("; ") + QString(texts.Text(1951)).replace(QStringLiteral("%s"), l.source);
    }
    if (!licenceFolder.isEmpty())
        out +=
            QLatin1Char('\n') +
            QString(texts.Text(1952)).replace(QStringLiteral("%s"), QDir::toNativeSeparators(licenceFolder));
    return out;
}

}  // namespace corvex
