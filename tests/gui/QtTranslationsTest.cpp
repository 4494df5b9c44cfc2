// Qt's own button texts follow the window's language box.
#include <QAbstractButton>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include "WindowFixture.h"
#include "app/GuiPrompts.h"
#include "app/QtTranslations.h"

namespace corvex::test {
namespace {

bool CatalogueExists(const QString& code) {
    for (const QString& folder : QtTranslations::Folders())
        for (const QString& base : {QStringLiteral("qtbase_"), QStringLiteral("qt_")})
            if (QFileInfo::exists(folder + QLatin1Char('/') + base + code + QStringLiteral(".qm")))
                return true;
    return false;
}

// Asks a real question over the window and answers No; returns the texts of Yes and No as shown.
// With CORVEX_PICTURES set, the box is saved there as question-<code>.png.
QPair<QString, QString> AskedButtons(QWidget* window, const QString& code) {
    QPair<QString, QString> shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        shown = {box->button(QMessageBox::Yes)->text(), box->button(QMessageBox::No)->text()};
        const QString pictures = qEnvironmentVariable("CORVEX_PICTURES");
        if (!pictures.isEmpty())
            box->grab().save(pictures + QStringLiteral("/question-") + code + QStringLiteral(".png"));
        box->button(QMessageBox::No)->click();
    });
    GuiPrompts prompts(window);
    EXPECT_FALSE(prompts.Confirm(QStringLiteral("?")));
    return shown;
}

TEST_F(WindowFixture, QuestionButtonsSpeakTheWindowsLanguage) {
    struct Case {
        int index;
        const char* code;
        const char* yes;
        const char* no;
    };
    // English last: switching back must take the other language's words away again.
    const Case cases[] = {{Texts::Bulgarian, "bg", "&Да", "&Не"},
                          {Texts::Lithuanian, "lt", "&Taip", "&Ne"},
                          {Texts::English, "en", "&Yes", "&No"}};
    for (const Case& c : cases) {
        if (c.index != Texts::English && !CatalogueExists(QString::fromLatin1(c.code)))
            GTEST_SKIP() << "Qt's translation for " << c.code
                         << " is not installed (Debian: qt6-translations-l10n); searched "
                         << QtTranslations::Folders().join(QStringLiteral(", ")).toStdString();
    }
    TQVServMainF& w = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        w.findChild<QComboBox*>(QStringLiteral("LanguageCBox"))->setCurrentIndex(c.index);
        const auto shown = AskedButtons(&w, QString::fromLatin1(c.code));
        EXPECT_EQ(shown.first, QString::fromUtf8(c.yes));
        EXPECT_EQ(shown.second, QString::fromUtf8(c.no));
    }
}

}  // namespace
}  // namespace corvex::test
