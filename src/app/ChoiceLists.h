#pragma once

#include <QList>
#include <QString>

class QComboBox;
class QObject;

namespace corvex {

class Texts;
struct Gating;

// The choice lists of the window, by object name: their items in the current language and,
// where the device exchanges codes rather than positions, the code of each item in its item
// data. Rebuilding keeps the chosen position.
class ChoiceLists {
public:
    struct List {
        QList<const char*> names;
        QList<int> textIds;
        QList<int> codes;  // empty: the position is the value
    };

    // Every list of the table, without the output trigger lists, which depend on the firmware.
    static const QList<List>& Table();

    // Rebuilds every list of the table and the output trigger lists that exist under root.
    static void RebuildAll(QObject* root, const Texts& texts, const Gating& gating);
    // "Does not depend on inputs" ... and, on firmware that has them, the two trigger items.
    static void RebuildOutputTriggers(QObject* root, const Texts& texts, const Gating& gating);
    static void Rebuild(QComboBox* box, const Texts& texts, const QList<int>& textIds,
                        const QList<int>& codes);
    // Chooses the item carrying that code in every list of that name.
    static void SelectCode(QObject* root, const QString& name, int code);
};

}  // namespace corvex
