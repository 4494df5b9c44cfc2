/*
 * Fills combo boxes, found by object name under a root, from a static table of text ids and
 * optional per-item codes kept as item data. The output trigger lists are built apart because
 * their length depends on Gating. Rebuild refills a box with its signals blocked and restores the
 * earlier position. SelectCode then chooses an item by its code rather than by its position.
 */
#include "app/ChoiceLists.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "i18n/Texts.h"
#include "protocol/Gating.h"

namespace corvex {

// A function-local static built once. A row may name several boxes that share the same items; rows
// without codes exchange the position itself.
const QList<ChoiceLists::List>& ChoiceLists::Table() {
    static const QList<List> kTable{
        {{"Out1NumModeCBox", "Out3NumModeCBox"}, {512, 513}, {1, 2}},
        {{"Out2NumModeCBox"}, {512, 513, 514}, {1, 2, 3}},
        {{"DialingModeCBox"}, {515, 516}, {0, 1}},
        {{"AcknowledgeSMSCBox"}, {519, 520}, {0, 1}},
        {{"In1FromIn2CBox"}, {635, 636, 637}, {}},
        {{"In2FromIn1CBox"}, {635, 642, 643}, {}},
        {{"SndFileAttachToCB"}, {62, 63, 64, 65}, {}},
        {{"SoundAlarmCBox", "BypassInputCBox"}, {72, 73, 74}, {}},
        {{"GprsTypeNetworkCBox"}, {529, 530, 531}, {}},
    };
    return kTable;
}

void ChoiceLists::Rebuild(QComboBox* box, const Texts& texts, const QList<int>& textIds,
                          const QList<int>& codes) {
    // A list seen for the first time starts at its first item, as at creation.
    const int index = box->count() == 0 ? 0 : box->currentIndex();
    // Blocked so that clearing, refilling and reselecting emit no currentIndexChanged to the
    // page's handlers.
    const QSignalBlocker quiet(box);
    box->clear();
    for (qsizetype i = 0; i < textIds.size(); ++i) {
        const QString text = texts.Text(textIds[i]);
        // Items past the end of codes get no data, so findData cannot select them.
        if (i < codes.size())
            box->addItem(text, codes[i]);
        else
            box->addItem(text);
    }
    // When the new list is shorter than the old position, nothing is selected: position 10 in a
    // trigger list of 9 items becomes -1.
    box->setCurrentIndex(index < box->count() ? index : -1);
}

void ChoiceLists::RebuildAll(QObject* root, const Texts& texts, const Gating& gating) {
    for (const List& list : Table())
        for (const char* name : list.names)
            for (QComboBox* box : root->findChildren<QComboBox*>(QLatin1String(name)))
                Rebuild(box, texts, list.textIds, list.codes);
    RebuildOutputTriggers(root, texts, gating);
}

void ChoiceLists::RebuildOutputTriggers(QObject* root, const Texts& texts, const Gating& gating) {
    QList<int> ids{210, 211, 212, 213, 214, 215, 216, 217, 218};
    // Nine base items; the two extra ones come only when gating reports more than 9, so a choice
    // of 9 or 10 is cleared by Rebuild on older firmware.
    if (gating.outputTriggerItems > 9) ids << 219 << 220;
    for (const char* name : {"Out1FromInCBox", "Out2FromInCBox"})
        for (QComboBox* box : root->findChildren<QComboBox*>(QLatin1String(name)))
            Rebuild(box, texts, ids, {});
}

void ChoiceLists::SelectCode(QObject* root, const QString& name, int code) {
    for (QComboBox* box : root->findChildren<QComboBox*>(name)) {
        // When no item carries the code, the box keeps its current choice.
        const int i = box->findData(code);
        if (i >= 0) box->setCurrentIndex(i);
    }
}

}  // namespace corvex
