#include "app/GatingApplier.h"

#include "app/ChoiceLists.h"
#include "app/NamedControls.h"
#include "i18n/Texts.h"
#include "protocol/Gating.h"

namespace corvex {

void GatingApplier::Apply(QObject* root, const Gating& gating, const Texts& texts) {
    const NamedControls controls(root);
    for (const auto& [name, visible] : gating.ControlVisibility()) controls.SetVisible(name, visible);

    // The input filter range follows the model (InOutGroups): a range set on the box here
    // would clamp the unit's value and the binding would write it back as an edit.
    ApplyTexts(root, gating, texts);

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
    controls.SetHint(QStringLiteral("In1FilterSE"), texts.Text(gating.inputFilterHintId));
    controls.SetHint(QStringLiteral("In2FilterSE"), texts.Text(gating.inputFilterHintId));
}

}  // namespace corvex
