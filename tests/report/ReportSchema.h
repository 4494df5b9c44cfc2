#pragma once

// The report's JSON against the schema written down for records systems.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "JsonSchemaCheck.h"

namespace corvex::test {

inline QStringList ReportSchemaErrors(const QJsonObject& json) {
    static const QJsonObject schema = [] {
        QFile file(QStringLiteral(CORVEX_REPORT_SCHEMA));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }();
    if (schema.isEmpty()) return {QStringLiteral("the schema %1 could not be read").arg(QStringLiteral(CORVEX_REPORT_SCHEMA))};
    return JsonSchemaCheck(schema).Errors(json);
}

}  // namespace corvex::test
