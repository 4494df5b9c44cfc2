#include "app/ProcessFormats.h"

#include <QLocale>

#include "app/ExecutableVersion.h"

namespace corvex {

const QString ProcessFormats::kTitle = QStringLiteral("Corvex Service Tool");
const QString ProcessFormats::kShortDate = QStringLiteral("dd.MM.yyyy");
const QString ProcessFormats::kLongDate = QStringLiteral("dd MMMM yyyy");
const QString ProcessFormats::kTime = QStringLiteral("HH:mm:ss");

void ProcessFormats::Apply() {
    // Spin boxes and number conversions follow the default locale: the device and the files
    // speak "." whatever the desktop's regional settings are.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    QLocale::setDefault(c);
}

QString ProcessFormats::VersionText() {
    const auto parts = ExecutableVersion::Parts();
    if (!parts) return QString();
    return QString::asprintf("v.%d.%d.%d.%d", (*parts)[0], (*parts)[1], (*parts)[2], (*parts)[3]);
}

QString ProcessFormats::Caption() {
    return kTitle + QLatin1Char(' ') + VersionText();
}

}  // namespace corvex
