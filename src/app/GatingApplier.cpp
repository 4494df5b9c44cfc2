#include "app/GatingApplier.h"

#include <QSignalBlocker>
#include <QSpinBox>

#include "app/ChoiceLists.h"
#include "app/NamedControls.h"
#include "i18n/Texts.h"
#include "protocol/Gating.h"

namespace corvex {

void GatingApplier::Apply(QObject* root, const Gating& gating, const Texts& texts) {
    const NamedControls controls(root);
    for (const auto& [name, visible] : gating.ControlVisibility()) controls.SetVisible(name, visible);

    ApplyTexts(root, gating, texts);
    // The range widens to hold the value the box shows and changes it quietly: a clamped value
    // would go back to the model as the user's edit and the next upload would change the unit.
    // (The model's own range is set by InOutGroups.)
    for (const char* name : {"In1FilterSE", "In2FilterSE"})
        for (QSpinBox* box : root->findChildren<QSpinBox*>(QLatin1String(name))) {
            const QSignalBlocker quiet(box);
            box->setRange(qMin(1, box->value()), qMax(gating.inputFilterMax, box->value()));
        }

    controls.SetVisible(QStringLiteral("EventsTab"), gating.mobileNetwork);
    // With a report type the type selector decides whether the period can be edited.
    if (!gating.reportType) {
        controls.SetEnabled(QStringLiteral("AutomaticReportLbl"), true);
        controls.SetEnabled(QStringLiteral("AutomaticReportSE"), true);
    }
    ChoiceLists::RebuildOutputTriggers(root, texts, gating);
}

void GatingApplier::ApplyTexts(QObject* root, const Gating& gating, const Texts& texts) {
    const NamedControls controls(root);
    controls.SetCaption(QStringLiteral("AcknowledgeSMSLbl"), texts.Text(gating.acknowledgeCaptionId));
    controls.SetCaption(QStringLiteral("AutomaticReportLbl"), texts.Text(gating.automaticReportLabelId));
    controls.SetCaption(QStringLiteral("AutoReportGB"), texts.Text(gating.autoReportGroupTitleId));
    for (const char* name : {"In1FilterSE", "In2FilterSE", "In3FilterSE", "In4FilterSE"})
        controls.SetHint(QLatin1String(name), texts.Text(gating.inputFilterHintId));
}

}  // namespace corvex
