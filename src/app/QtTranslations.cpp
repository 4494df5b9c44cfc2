#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include "i18n/Texts.h"

namespace corvex {
namespace {

// Some languages (Lithuanian among them) have only an older catalogue, qt_<lang>.qm, which
// holds the standard button texts under QDialogButtonBox; Qt 6 asks for them under
// QPlatformTheme. The same words are found there.
class CatalogueTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        QString t = QTranslator::translate(context, sourceText, disambiguation, n);
        if (t.isEmpty() && qstrcmp(context, "QPlatformTheme") == 0)
            t = QTranslator::translate("QDialogButtonBox", sourceText, disambiguation, n);
        return t;
    }
};

}  // namespace

QtTranslations::QtTranslations() = default;

QtTranslations::~QtTranslations() {
    if (translator_) QCoreApplication::removeTranslator(translator_.get());
}

QStringList QtTranslations::Folders() {
    QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    folders.removeDuplicates();
    return folders;
}

QString QtTranslations::CodeOf(int languageIndex) {
    switch (languageIndex) {
        case Texts::Bulgarian:
            return QStringLiteral("bg");
        case Texts::English:
            return QStringLiteral("en");
        default:
            return QStringLiteral("lt");
    }
}

bool QtTranslations::Apply(int languageIndex) {
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
        loadedFile_.clear();
    }
    const QString code = CodeOf(languageIndex);
    if (code == QLatin1String("en")) return true;
    auto t = std::make_unique<CatalogueTranslator>();
    for (const QString& base : {QStringLiteral("qtbase_"), QStringLiteral("qt_")}) {
        for (const QString& folder : Folders()) {
            // The exact file only: load() would otherwise fall back to qtbase.qm and the like.
            const QString file = QDir(folder).filePath(base + code + QStringLiteral(".qm"));
            if (QFileInfo::exists(file) && t->load(file)) {
                loadedFile_ = t->filePath();
                translator_ = std::move(t);
                QCoreApplication::installTranslator(translator_.get());
                return true;
            }
        }
    }
    return false;
}

}  // namespace corvex
