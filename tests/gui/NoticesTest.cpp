// The About box names the libraries that go out with the program and their licences.
#include <QAction>

#include "WindowFixture.h"
#include "app/Notices.h"
#include "i18n/Texts.h"

namespace corvex::test {
namespace {

// For each of the three languages, the About action must post an info prompt holding text 1950 in
// that language. It must also name Qt under the LGPL, with where its source is and the running Qt
// version. Each shipped library must have a line starting "- name: ".
TEST_F(WindowFixture, AboutListsTheShippedLibrariesWithTheirLicences) {
    TQVServMainF& w = Make();
    for (int language : {Texts::Bulgarian, Texts::English, Texts::Lithuanian}) {
        SCOPED_TRACE(language);
        w.findChild<QComboBox*>(QStringLiteral("LanguageCBox"))->setCurrentIndex(language);
        w.findChild<QAction*>(QStringLiteral("AboutMI"))->trigger();
        ASSERT_FALSE(prompts.infos.isEmpty());
        const QString about = prompts.infos.last();
        EXPECT_TRUE(about.contains(Texts::Text(1950, language))) << about.toStdString();
        // Qt under the LGPL with where the source of the running version is.
        EXPECT_TRUE(about.contains(QStringLiteral("GNU LGPL v3"))) << about.toStdString();
        EXPECT_TRUE(about.contains(QStringLiteral("https://download.qt.io/archive/qt/")))
            << about.toStdString();
        EXPECT_TRUE(about.contains(QLatin1String(qVersion()))) << about.toStdString();
        for (const char* library : {"hidapi", "zlib", "minizip", "libxlsxwriter"})
            EXPECT_TRUE(about.contains(QStringLiteral("- %1: ").arg(QLatin1String(library)))) << library;
    }
}

// Every listed library must carry a licence. The MinGW runtime appears only in the Windows list.
// With a licence folder, the Windows text has a "Licence texts: " line; with no folder, the
// non-Windows text has none.
TEST(Notices, TheMinGwRuntimeOnlyWithTheWindowsPrograms) {
    Texts texts;
    const auto names = [](bool windows) {
        QStringList out;
        for (const Notices::Library& l : Notices::Libraries(windows)) {
            EXPECT_FALSE(l.licence.isEmpty()) << l.name.toStdString();
            out.append(l.name);
        }
        return out.join(QLatin1Char('|'));
    };
    EXPECT_TRUE(names(true).contains(QStringLiteral("MinGW-w64 runtime")));
    EXPECT_FALSE(names(false).contains(QStringLiteral("MinGW")));
    EXPECT_TRUE(Notices::Text(texts, true, QStringLiteral("/opt/x/licenses"))
                    .contains(QStringLiteral("Licence texts: ")));
    EXPECT_FALSE(Notices::Text(texts, false, {}).contains(QStringLiteral("Licence texts")));
}

}  // namespace
}  // namespace corvex::test
