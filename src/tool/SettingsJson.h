#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace corvex {

class ServiceTool;

// The settings of a unit as one JSON document, the interface technicians script against:
// "device", "setup", "inputs", "outputs", "en8128", "outputTriggers", "numbers". Values are
// those exchanged on the wire (numbers, codes, item indexes; check boxes true/false); what the
// connected unit does not have is left out. A group the unit has but did not report since the
// link came up (nor a file or the user set) has null values and is named in "notRead" (empty
// when every group holds a value of the unit's or one given on purpose).
class SettingsJson {
public:
    static QJsonObject ToJson(ServiceTool& tool);

    // Sets the models from a document of the same shape, only the keys present, as a user
    // would: ranges apply and the report-type and mode rules run. Everything is checked first;
    // on an error nothing changes. Keys the unit has no place for, and null values (not read
    // from the document's unit), are named in `ignored`.
    static bool FromJson(ServiceTool& tool, const QJsonObject& doc, QString* error, QStringList* ignored);
};

}  // namespace corvex
