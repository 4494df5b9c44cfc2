/*
 * Builds the status panel's controls from a LiveStatus and keeps them in step with its state. The
 * lamps grid holds four input lamps above three output lamps with their buttons, the charger icon
 * and the read button; the values grid holds the signal and four voltage displays, each under a
 * wrapping caption. statusChanged only calls Schedule, which sets pending_ and starts one timer;
 * Refresh then clears pending_ and copies State() into lamps, captions, tooltips, texts and red
 * marks. Setters are skipped when nothing changed, so a refresh with an unchanged state does no
 * relayout.
 */
#include "app/StatusPanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/NamedControls.h"
#include "app/PageWidgets.h"
#include "app/StatusIndicator.h"
#include "i18n/Texts.h"
#include "session/Session.h"
#include "status/LiveStatus.h"
#include "tool/ServiceTool.h"

namespace corvex {
using namespace page;
namespace {

// The minimum width comes from the widest sample text plus 12 px, so the field keeps one width
// however its digits change.
QLabel* ValueDisplay(const QString& name, const QString& widest) {
    auto* l = Named(new QLabel, name);
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(widest) + 12);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return l;
}

// Skipping an equal text avoids a relayout and repaint at each refresh.
void SetText(QLabel* l, const QString& text) {
    if (l->text() != text) l->setText(text);
}

// Red outside the limits, the normal text colour otherwise.
void SetRed(QLabel* l, bool red) {
    // An unset property reads as false, so without the isValid test the first call with red false
    // would never set the property; the first call always writes it and the style sheet.
    if (l->property("outsideLimits").toBool() == red && l->property("outsideLimits").isValid()) return;
    l->setProperty("outsideLimits", red);
    l->setStyleSheet(red ? QStringLiteral("color: red; font-weight: bold;") : QString());
}

// Nothing before the first value; "?" for a value no unit can report.
QString Volts(bool has, bool plausible, double v) {
    if (!has) return {};
    // The value is rounded to two decimals: 12.345 is shown as "12.35 V".
    return plausible ? QStringLiteral("%1 V").arg(v, 0, 'f', 2) : QStringLiteral("?");
}

}  // namespace

StatusPanel::StatusPanel(ServiceTool& tool, QWidget* parent)
    : QWidget(parent), status_(tool.Status()), session_(tool.GetSession()) {
    setObjectName(QStringLiteral("StatusPanel"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);

    // Inputs above outputs in shared columns (label, lamp, button), so that each label sits
    // beside its own lamp in every language; "Read status" at the end of the inputs.
    auto* lamps = new QGridLayout;
    lamps->setHorizontalSpacing(5);
    lamps->setVerticalSpacing(4);
    // Text ids of the input captions; input i takes columns 2i and 2i+1 of row 0, so input 3 sits
    // in columns 4 and 5.
    const int inputIds[] = {14, 15, 51, 52};
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        auto* label = Named(new QLabel(En(inputIds[i])), QStringLiteral("In%1StatL").arg(n));
        inputs_[i] = Named(new StatusIndicator, QStringLiteral("StatusIn%1P").arg(n));
        label->setBuddy(inputs_[i]);
        lamps->addWidget(label, 0, 2 * i);
        lamps->addWidget(inputs_[i], 0, 2 * i + 1, Qt::AlignLeft);
    }
    const int outputIds[] = {18, 19, 20};
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        auto* label = Named(new QLabel(En(outputIds[i])), QStringLiteral("Out%1StatL").arg(n));
        outputs_[i] = Named(new StatusIndicator, QStringLiteral("StatusOut%1P").arg(n));
        outputButtons_[i] = Named(new QPushButton(En(119)), QStringLiteral("SetActionOut%1Btn").arg(n));
        // Refresh rewrites this property on each pass, so it always tells whether the button's
        // output is on.
        outputButtons_[i]->setProperty("active", false);
        // Width of the longest caption the button can show, over all three languages and both
        // caption ids, so the button never changes width when its caption flips or the language
        // changes.
        int widest = 0;
        for (int lang = 0; lang < 3; ++lang)
            for (int id : {118, 119})
                widest = qMax(widest, outputButtons_[i]->fontMetrics().horizontalAdvance(Texts::Text(id, lang)));
        outputButtons_[i]->setFixedWidth(widest + 16);
        const int output = i + 1;
        // The output is captured by value as a 1-based number, as SetActionOutsBtnClick gets it.
        connect(outputButtons_[i], &QPushButton::clicked, this, [this, output] { status_.SetActionOutsBtnClick(output); });
        // The output's button under its lamp: the panel stays narrow enough for 800 px.
        lamps->addWidget(label, 1, 2 * i);
        lamps->addWidget(outputs_[i], 1, 2 * i + 1, Qt::AlignLeft);
        lamps->addWidget(outputButtons_[i], 2, 2 * i, 1, 2, Qt::AlignLeft);
    }
    charger_ = Named(new ChargerIcon, QStringLiteral("BatteryChargerImg"));
    charger_->hide();
    // The charger takes columns 6 and 7 of the outputs' row, right of the third output's columns 4
    // and 5; the stretch in column 8 pushes the read button in column 9 to the right edge.
    lamps->addWidget(charger_, 1, 6, 1, 2, Qt::AlignLeft);
    lamps->setColumnStretch(8, 1);
    auto* read = Named(new QPushButton(En(112)), QStringLiteral("ReadStatusBtn"));
    connect(read, &QPushButton::clicked, this, [this] { status_.ReadStatusBtnClick(); });
    lamps->addWidget(read, 0, 9, Qt::AlignRight);
    grid->addLayout(lamps, 0, 0);

    // Signal and voltages: label above value; a long label wraps instead of being cut.
    auto* values = new QGridLayout;
    values->setHorizontalSpacing(10);
    values->setVerticalSpacing(2);
    // Each row names the caption, its text id, the member the new display is stored into, the
    // display's name and the sample text that sizes it.
    const struct {
        const char* label;
        int textId;
        QLabel** display;
        const char* name;
        const char* widest;
    } rows[] = {{"SignalLevelLbl", 17, &signal_, "SignalLevelSE", "100 %"},
                {"PowerSupplyLbl", 16, &supply_, "PowerSupplySE", "99.99 V"},
                {"BattVoltageLbl", 34, &battery_, "BattVoltageSE", "99.99 V"},
                {"StepupVoltageL", 48, &stepup_, "StepupVoltageSE", "99.99 V"},
                {"OnboardVoltageL", 49, &onboard_, "OnboardVoltageSE", "99.99 V"}};
    int col = 0;
    for (const auto& r : rows) {
        *r.display = ValueDisplay(QLatin1String(r.name), QLatin1String(r.widest));
        auto* label = Named(new QLabel(En(r.textId)), QLatin1String(r.label));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        // Wide enough that no label needs more than two lines in any language.
        label->setMaximumWidth(qMax((*r.display)->minimumWidth() + 16, 112));
        label->setBuddy(*r.display);
        valueLabels_.append(label);
        values->addWidget(label, 0, col);
        values->addWidget(*r.display, 1, col, Qt::AlignLeft);
        ++col;
    }
    // The stretch after the last used column keeps the five columns packed to the left.
    values->setColumnStretch(col, 1);
    grid->addLayout(values, 1, 0);
    // The step-up and on-board values start hidden, with their captions found by name; Refresh
    // still fills their text and colour.
    for (QLabel* l : {stepup_, onboard_}) l->setVisible(false);
    for (const char* n : {"StepupVoltageL", "OnboardVoltageL"})
        if (auto* l = findChild<QLabel*>(QLatin1String(n))) l->setVisible(false);

    connect(&status_, &LiveStatus::statusChanged, this, &StatusPanel::Schedule);
    // framesSeen_ counts every frame while refreshes_ counts only refreshes, so the two show how
    // many frames each repaint covered.
    connect(&status_, &LiveStatus::frameReceived, this, [this] { ++framesSeen_; });
    // The notices belong to the whole window, not to this panel, so they are found from window().
    connect(&status_, &LiveStatus::templateNoticesHideRequested, this, [this] {
        const NamedControls controls(window());
        controls.SetVisible(QStringLiteral("EN8128LoadedL"), false);
        controls.SetVisible(QStringLiteral("EN8128LoadedInOutsL"), false);
    });
    // A first pass before any signal shows the initial state: grey lamps and empty values.
    Refresh();
}

void StatusPanel::Schedule() {
    // A flood of frames costs one repaint per interval: the panel shows the latest state.
    if (pending_) return;
    pending_ = true;
    // With kRepaintMs at 50, any number of statusChanged signals within 50 ms of the first lead to
    // one Refresh, which reads the latest state.
    QTimer::singleShot(kRepaintMs, this, &StatusPanel::Refresh);
}

void StatusPanel::Retranslate() {
    // The status object is retranslated first, so the caption texts measured below are the new
    // language's.
    status_.Retranslate();
    // A wrapped label picks a narrow width of its own; it keeps the width of its text up to
    // its maximum, so that it needs two lines at most.
    for (QLabel* l : valueLabels_)
        l->setMinimumWidth(qMin(l->fontMetrics().horizontalAdvance(l->text()) + 2, l->maximumWidth()));
}

void StatusPanel::Refresh() {
    // Cleared first, so a change that arrives while this runs schedules another pass instead of
    // being lost.
    pending_ = false;
    const StatusState& s = status_.State();
    const bool known = s.hasBits;
    // Until the unit has sent its bits the lamps are left alone and stay grey.
    if (known) {
        for (int i = 0; i < 4; ++i) inputs_[i]->SetActive(s.InputActive(i + 1));
        for (int i = 0; i < 3; ++i) outputs_[i]->SetActive(s.OutputOn(i + 1));
    }
    for (int i = 0; i < 3; ++i) {
        const bool on = s.OutputOn(i + 1);
        outputButtons_[i]->setProperty("active", on);
        // The caption id follows the output's state and is looked up in the session's current
        // language.
        const QString caption = session_.Tx(StatusFrame::OutputCaptionId(on));
        if (outputButtons_[i]->text() != caption) outputButtons_[i]->setText(caption);
    }
    if (known) {
        // Only the first two inputs and outputs get hints; bit i of the mask picks the hint:
        // hintInputs 2 gives input 1 hint 0 and input 2 hint 1.
        for (int i = 0; i < 2; ++i) {
            inputs_[i]->setToolTip(session_.Tx(StatusFrame::InputHintId(s.hintInputs >> i & 1)));
            outputs_[i]->setToolTip(session_.Tx(StatusFrame::OutputHintId(s.hintOutputs >> i & 1)));
        }
    }
    // Empty before the first value, "?" when the level is not plausible, otherwise for example "73
    // %"; the signal is never marked red.
    SetText(signal_, !s.hasSignal ? QString() : s.signalOk ? QStringLiteral("%1 %").arg(s.signal) : QStringLiteral("?"));
    SetText(supply_, Volts(s.hasSupply, s.supplyOk, s.supply));
    SetText(battery_, Volts(s.hasBattery, s.batteryOk, s.battery));
    SetText(stepup_, Volts(s.hasStepup, s.stepupOk, s.stepup));
    SetText(onboard_, Volts(s.hasOnboard, s.onboardOk, s.onboard));
    SetRed(supply_, s.supplyRed);
    SetRed(battery_, s.batteryRed);
    SetRed(stepup_, s.stepupRed);
    SetRed(onboard_, s.onboardRed);
    // isVisibleTo(this) reads the icon's own visibility relative to the panel, so the comparison
    // holds even while the panel itself is hidden.
    if (charger_->isVisibleTo(this) != s.charger) charger_->setVisible(s.charger);
    ++refreshes_;
}

}  // namespace corvex
