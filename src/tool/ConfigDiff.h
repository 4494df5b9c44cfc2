#pragma once

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace corvex {

class ServiceTool;

// What a configuration file would change on a unit: every setting and phone slot before and
// after, named as the JSON document names them ("setup.callDuration", "numbers[2].number").
class ConfigDiff {
public:
    // Setting or slot field, and its value shown for people (texts in quotes).
    using Snapshot = QList<QPair<QString, QString>>;

    static Snapshot Take(ServiceTool& tool);
    // Every value of a JSON tree under its path ("setup.network.apn", "outputs[1].time").
    static Snapshot Flatten(const QJsonValue& tree);
    // One line per value that differs: "setup.callDuration: 15 -> 25". The password is never
    // shown, only that it changes.
    static QStringList Compare(const Snapshot& before, const Snapshot& after);
};

}  // namespace corvex
