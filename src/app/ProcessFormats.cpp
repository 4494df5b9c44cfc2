#include "app/ProcessFormats.h"

#include <QLocale>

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
#ifdef CORVEX_VERSION_PARTS
    return QString::asprintf("v.%d.%d.%d.%d", CORVEX_VERSION_PARTS);
#else
    return QString();
#endif
}

QString ProcessFormats::Caption() {
    return kTitle + QLatin1Char(' ') + VersionText();
}

}  // namespace corvex
