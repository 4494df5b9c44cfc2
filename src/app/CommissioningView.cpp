/*
 * A commissioning page: status frames go into a VisitRecord drawn by two CurveWidgets (signal on a
 * fixed 0-100 scale, and four voltages), with min/mean/max statistics, markers, and a grid of
 * checks judged against thresholds read from the main window ini each time the page is shown.
 * Frames only feed the record; a single-shot timer started on the record's changes redraws
 * statistics and checks, so a burst of frames costs one update. Firmware before 4.0 is asked for
 * status on the chosen period. Firmware 4.1 and later has its event log downloaded every
 * kEventsPollMs while the page is visible. The checks count settings and numbers only after the
 * operation that follows connecting ends, and events only after a successful download; both flags
 * reset when the link drops.
 */
#include "app/CommissioningView.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/CurveWidget.h"
#include "app/SettingsFolder.h"
#include "events/EventLog.h"
#include "i18n/Texts.h"
#include "reportpdf/CurveStyle.h"
#include "session/Prompts.h"
#include "session/Session.h"
#include "status/LiveStatus.h"
#include "tool/ServiceTool.h"

namespace corvex {

namespace {

QPushButton* Button(const char* name, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QString Fill(int id, int language, const QStringList& fill) { return Checks::Text(id, language, fill); }

QString Value(Quantity q, double v) {
    // The signal is shown without decimals and the others with two: 63.4 becomes "63", and a
    // supply of 12.345 becomes "12.35", each followed by its unit.
    return QString::number(v, 'f', q == Quantity::Signal ? 0 : 2) + QLatin1Char(' ') + VisitRecord::Unit(q);
}

// The result's colour goes with its word, never alone.
QColor ResultColour(CheckResult::Outcome o) {
    switch (o) {
        case CheckResult::Outcome::Pass: return QColor(0xC8, 0xF0, 0xC8);
        case CheckResult::Outcome::Fail: return QColor(0xF8, 0xC8, 0xC8);
        case CheckResult::Outcome::NotRead: break;
    }
    // NotRead falls through to grey, as would any outcome not listed.
    return QColor(0xE4, 0xE4, 0xE4);
}

}  // namespace

CommissioningView::CommissioningView(ServiceTool& tool, Prompts& prompts, QWidget* parent)
    : QWidget(parent), tool_(tool), prompts_(prompts) {
    setObjectName(QStringLiteral("CommissioningView"));
    startBtn_ = Button("CurvesStartBtn", this);
    stopBtn_ = Button("CurvesStopBtn", this);
    clearBtn_ = Button("CurvesClearBtn", this);
    markBtn_ = Button("CurvesMarkBtn", this);
    saveBtn_ = Button("SaveCurvesBtn", this);
    periodL_ = new QLabel(this);
    periodL_->setObjectName(QStringLiteral("StatusPeriodL"));
    periodSE_ = new QSpinBox(this);
    periodSE_->setObjectName(QStringLiteral("StatusPeriodSE"));
    // Seconds between status requests; the value becomes statusPoll_'s interval in milliseconds.
    periodSE_->setRange(1, 60);
    periodSE_->setValue(2);
    periodL_->setBuddy(periodSE_);

    signalCurve_ = new CurveWidget(record_, QStringLiteral("%"), this);
    signalCurve_->setObjectName(QStringLiteral("SignalCurve"));
    signalCurve_->SetFixedRange(0, 100);
    voltsCurve_ = new CurveWidget(record_, QStringLiteral("V"), this);
    voltsCurve_->setObjectName(QStringLiteral("VoltsCurve"));
    statsL_ = new QLabel(this);
    statsL_->setObjectName(QStringLiteral("CurveStatsL"));
    statsL_->setWordWrap(true);
    markersL_ = new QLabel(this);
    markersL_->setObjectName(QStringLiteral("CurveMarkersL"));
    markersL_->setWordWrap(true);
    eventsL_ = new QLabel(this);
    eventsL_->setObjectName(QStringLiteral("TestCallPollL"));
    eventsL_->setWordWrap(true);
    // Plain text, so text that reaches these labels is never read as markup.
    for (QLabel* l : {statsL_, markersL_, eventsL_}) l->setTextFormat(Qt::PlainText);

    // One row per check id and three columns: title, outcome word and explanation.
    checksGrid_ = new QTableWidget(int(Checks::Ids().size()), 3, this);
    checksGrid_->setObjectName(QStringLiteral("ChecksGrid"));
    checksGrid_->verticalHeader()->hide();
    checksGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    checksGrid_->setSelectionMode(QAbstractItemView::NoSelection);
    // The sentence wraps within the page's width (its tooltip holds it too); the rows take the
    // height their text needs.
    checksGrid_->setWordWrap(true);
    checksGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    checksGrid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    checksGrid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    checksGrid_->horizontalHeader()->setStretchLastSection(true);
    // Rows are Fixed so their heights change only when FitChecksHeight sizes them to their
    // contents.
    checksGrid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every cell is created here because UpdateChecks reads item(row, col)->text() without
    // checking for null.
    for (int row = 0; row < checksGrid_->rowCount(); ++row)
        for (int col = 0; col < 3; ++col) checksGrid_->setItem(row, col, new QTableWidgetItem);
    // No vertical scroll bar: the grid is made exactly as high as all its rows.
    checksGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The filter catches width changes of the viewport; see eventFilter.
    checksGrid_->viewport()->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    for (QWidget* w : {static_cast<QWidget*>(startBtn_), static_cast<QWidget*>(stopBtn_),
                       static_cast<QWidget*>(clearBtn_), static_cast<QWidget*>(markBtn_)})
        buttons->addWidget(w);
    buttons->addSpacing(12);
    buttons->addWidget(periodL_);
    buttons->addWidget(periodSE_);
    buttons->addStretch(1);
    buttons->addWidget(saveBtn_);

    auto* curves = new QVBoxLayout;
    curves->setSpacing(2);
    curves->addWidget(signalCurve_, 1);
    curves->addWidget(voltsCurve_, 1);

    // The curves across the whole width (the legend of four voltages needs it in every
    // language), the checks below them.
    auto* middle = new QVBoxLayout;
    middle->setSpacing(4);
    middle->addLayout(curves, 1);
    middle->addWidget(checksGrid_);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(4);
    page->addLayout(buttons);
    page->addLayout(middle, 1);
    page->addWidget(statsL_);
    page->addWidget(markersL_);
    page->addWidget(eventsL_);

    connect(startBtn_, &QPushButton::clicked, this, &CommissioningView::StartBtnClick);
    connect(stopBtn_, &QPushButton::clicked, this, &CommissioningView::StopBtnClick);
    connect(clearBtn_, &QPushButton::clicked, this, &CommissioningView::ClearBtnClick);
    connect(markBtn_, &QPushButton::clicked, this, &CommissioningView::MarkBtnClick);
    connect(saveBtn_, &QPushButton::clicked, this, &CommissioningView::SaveCurvesMIClick);
    connect(&tool_.Status(), &LiveStatus::frameReceived, this, &CommissioningView::OnFrame);
    connect(&record_, &VisitRecord::changed, this, [this] {
        // Starting the timer only when it is idle merges many changes into one update. A hidden
        // page does no work, and showEvent catches up.
        if (!checksTimer_.isActive() && isVisible()) checksTimer_.start();
    });

    Session& session = tool_.GetSession();
    connect(&session, &Session::linkStateChanged, this, &CommissioningView::OnLinkChanged);
    connect(&session, &Session::operationInProgressChanged, this, [this](bool busy) {
        // The read after connecting has ended: the settings and numbers are the unit's.
        if (!busy && tool_.GetSession().State() == Session::LinkState::Connected && !configRead_) {
            // Set once per connection; OnLinkChanged clears it when the link is no longer
            // connected.
            configRead_ = true;
            UpdateChecks();
        }
    });

    // Units before firmware 4 report only when asked.
    statusPoll_.setObjectName(QStringLiteral("StatusPollT"));
    connect(&statusPoll_, &QTimer::timeout, this, [this] {
        Session& s = tool_.GetSession();
        // Asks only while recording and while no operation or waiting request could collide with
        // the status request.
        if (record_.Running() && s.State() == Session::LinkState::Connected && !s.OperationInProgress() &&
            !s.Channel().Waiting())
            tool_.Status().ReadStatusBtnClick();
    });
    connect(periodSE_, &QSpinBox::valueChanged, this, [this](int s) { statusPoll_.setInterval(s * 1000); });
    statusPoll_.setInterval(periodSE_->value() * 1000);
    eventsPoll_.setInterval(kEventsPollMs);
    connect(&eventsPoll_, &QTimer::timeout, this, &CommissioningView::PollEvents);
    checksTimer_.setSingleShot(true);
    checksTimer_.setInterval(kChecksMs);
    connect(&checksTimer_, &QTimer::timeout, this, [this] {
        ShowStats();
        UpdateChecks();
    });

    // Sets every caption, the visibility of the period controls and the button states before the
    // page is first shown.
    Retranslate(Texts::English);
    ApplyGating();
    ShowRunning();
}

void CommissioningView::Retranslate(int language) {
    language_ = language;
    const auto tx = [language](int id) { return Texts::Text(id, language); };
    startBtn_->setText(tx(2041));
    stopBtn_->setText(tx(2042));
    clearBtn_->setText(tx(2043));
    markBtn_->setText(tx(2044));
    saveBtn_->setText(tx(2054));
    periodL_->setText(tx(2046));
    periodSE_->setSuffix(tx(2047));
    checksGrid_->setHorizontalHeaderLabels({tx(2060), tx(2061), tx(2062)});
    const auto series = [&tx](Quantity q) {
        const CurveStyle style = CurveStyle::Of(q);
        // Series captions use text id 2049 plus the Quantity value, as ShowStats does, so the ids
        // must follow the enumeration's order.
        return CurveWidget::Series{q, tx(2049 + int(q)), style.colour, style.style};
    };
    signalCurve_->SetSeries({series(Quantity::Signal)});
    voltsCurve_->SetSeries({series(Quantity::Supply), series(Quantity::Battery), series(Quantity::Stepup),
                            series(Quantity::Onboard)});
    for (CurveWidget* c : {signalCurve_, voltsCurve_}) c->SetMarkerCaption(tx(2045));
    ShowStats();
    UpdateChecks();
}

void CommissioningView::ApplyGating() {
    // Only firmware before 4.0 needs the period, because it reports only when asked.
    const bool asks = !tool_.GetSession().Identity().FwAtLeast(4.0);
    periodL_->setVisible(asks);
    periodSE_->setVisible(asks);
    ShowRunning();
}

void CommissioningView::StartBtnClick() {
    record_.Start();
    ShowRunning();
}

void CommissioningView::StopBtnClick() {
    record_.Stop();
    ShowRunning();
}

void CommissioningView::ClearBtnClick() {
    record_.Clear();
    ShowStats();
}

void CommissioningView::MarkBtnClick() {
    // A result of zero or less means no marker was added, so there is nothing to redraw.
    if (record_.Mark() <= 0) return;
    ShowStats();
    // The marker shows at once, not with the next second's repaint.
    signalCurve_->update();
    voltsCurve_->update();
}

void CommissioningView::ShowRunning() {
    const bool running = record_.Running();
    startBtn_->setEnabled(!running);
    stopBtn_->setEnabled(running);
    markBtn_->setEnabled(running);
    const bool asks = !tool_.GetSession().Identity().FwAtLeast(4.0);
    // Polling runs only while recording on firmware that must be asked. Otherwise it is stopped,
    // which also covers a newer unit after reconnecting.
    if (running && asks)
        statusPoll_.start();
    else
        statusPoll_.stop();
}

void CommissioningView::OnFrame() {
    // The figures and checks follow on the checks timer: a flood of frames costs no text work.
    record_.Take(tool_.Status().State(), QDateTime::currentMSecsSinceEpoch());
}

void CommissioningView::OnLinkChanged() {
    // Any state other than Connected resets both flags, so the checks never judge the previous
    // unit's data as read.
    if (tool_.GetSession().State() != Session::LinkState::Connected) {
        configRead_ = false;
        eventsRead_ = false;
    }
    ApplyGating();
    UpdateChecks();
}

void CommissioningView::ShowStats() {
    QStringList parts;
    for (int q = 0; q < kQuantityCount; ++q) {
        const VisitRecord::Stats& s = record_.StatsOf(Quantity(q));
        // Quantities without samples are left out; before the first frame the label is empty.
        if (!s.count) continue;
        const Quantity quantity = Quantity(q);
        parts.append(Fill(2048, language_,
                          {Texts::Text(2049 + q, language_), Value(quantity, s.min), Value(quantity, s.Mean()),
                           Value(quantity, s.max)}));
    }
    statsL_->setText(parts.join(QStringLiteral(";  ")));
    QStringList markers;
    for (const VisitRecord::Marker& m : record_.Markers()) {
        const std::optional<double> mean = record_.SignalMeanAfter(m.number);
        // Shows "-" when no signal mean follows that marker.
        markers.append(Fill(2055, language_,
                            {QString::number(m.number), mean ? Value(Quantity::Signal, *mean) : QStringLiteral("-")}));
    }
    // Text 2063 stands in when there are no markers.
    markersL_->setText(markers.isEmpty() ? Texts::Text(2063, language_) : markers.join(QStringLiteral(";  ")));
}

void CommissioningView::UpdateChecks() {
    const bool linked = tool_.GetSession().State() == Session::LinkState::Connected;
    // Settings and numbers share one flag, because one read after connecting brings both.
    const Checks::Read read{.settings = linked && configRead_, .numbers = linked && configRead_,
                            .events = linked && eventsRead_};
    CheckInputs in = Checks::InputsFrom(tool_, read);
    // Without a link the inputs are emptied, so every check is judged from nothing.
    if (!linked) in = {};
    results_ = Checks::Evaluate(in, limits_, language_);
    // Evaluated every second while the curves run: the grid is touched only where a result
    // changed, and measured again only then.
    bool changed = false;
    for (int row = 0; row < results_.size() && row < checksGrid_->rowCount(); ++row) {
        const CheckResult& r = results_[row];
        const QString title = Checks::Title(r.id, language_);
        const QString outcome = Checks::OutcomeText(r.outcome, language_);
        // Rows whose three texts are unchanged are skipped, so the once-a-second evaluation rarely
        // touches the grid.
        if (checksGrid_->item(row, 0)->text() == title && checksGrid_->item(row, 1)->text() == outcome &&
            checksGrid_->item(row, 2)->text() == r.text)
            continue;
        changed = true;
        checksGrid_->item(row, 0)->setText(title);
        checksGrid_->item(row, 1)->setText(outcome);
        checksGrid_->item(row, 1)->setBackground(ResultColour(r.outcome));
        // The outcome key is stored beside the translated word; it is obtained without a language.
        checksGrid_->item(row, 1)->setData(Qt::UserRole, Checks::OutcomeKey(r.outcome));
        checksGrid_->item(row, 2)->setText(r.text);
        for (int col = 0; col < 3; ++col) checksGrid_->item(row, col)->setToolTip(r.text);
    }
    // Rows are measured again only when some text changed.
    if (changed) FitChecksHeight();
}

QSize CommissioningView::minimumSizeHint() const {
    QSize size = QWidget::minimumSizeHint();
    // The minimum height is capped at 240, so the window can be made smaller than the page's
    // content asks for.
    size.setHeight(std::min(size.height(), 240));
    return size;
}

void CommissioningView::FitChecksHeight() {
    // Every check in view: the grid is as high as its rows at the width it has now, and the
    // curves take the rest of the page.
    checksGrid_->resizeRowsToContents();
    // Header height, the frame's top and bottom, then every row. setFixedHeight is called only on
    // a difference, to avoid a needless relayout.
    int height = checksGrid_->horizontalHeader()->sizeHint().height() + 2 * checksGrid_->frameWidth();
    for (int row = 0; row < checksGrid_->rowCount(); ++row) height += checksGrid_->rowHeight(row);
    if (checksGrid_->height() != height) checksGrid_->setFixedHeight(height);
}

bool CommissioningView::eventFilter(QObject* watched, QEvent* event) {
    // A new width wraps the sentences anew.
    if (watched == checksGrid_->viewport() && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent*>(event)->oldSize().width() != static_cast<QResizeEvent*>(event)->size().width())
        QTimer::singleShot(0, this, &CommissioningView::FitChecksHeight);
    return QWidget::eventFilter(watched, event);
}

void CommissioningView::PollEvents() {
    Session& s = tool_.GetSession();
    // Skipped while busy or waiting, and on firmware before 4.1.
    if (s.State() != Session::LinkState::Connected || s.OperationInProgress() || s.Channel().Waiting() ||
        !s.Identity().FwAtLeast(4.1))
        return;
    // The flag follows the latest download, so a failed one turns the event checks back to not
    // read. The label keeps the time of the last success.
    eventsRead_ = tool_.Events().Download().ok();
    if (eventsRead_)
        eventsL_->setText(Fill(2064, language_, {QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")),
                                                  QString::number(kEventsPollMs / 1000)}));
    UpdateChecks();
}

void CommissioningView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Thresholds are read again on each show, so edits to the ini apply the next time the page
    // opens.
    limits_ = CheckThresholds::ReadIni(SettingsFolder::MainWindowIni());
    eventsPoll_.start();
    ShowStats();
    UpdateChecks();
    // The first read at once: a test call placed before the page was opened counts too.
    QTimer::singleShot(0, this, &CommissioningView::PollEvents);
}

void CommissioningView::hideEvent(QHideEvent* event) {
    // Only event polling stops; recording and status polling go on while the page is hidden.
    eventsPoll_.stop();
    QWidget::hideEvent(event);
}

void CommissioningView::SaveCurvesMIClick() {
    // The default name carries the current time as yyMMddHHmmss.
    const QString name = QStringLiteral("Curves_%1.csv")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmmss")));
    // The dialog title is the save caption without its "...".
    const QString path = QFileDialog::getSaveFileName(this, Texts::Text(2054, language_).remove(QStringLiteral("...")),
                                                      QDir(SettingsFolder::LastFileFolder()).filePath(name),
                                                      Texts::Text(2059, language_));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    SaveCurvesTo(path);
}

bool CommissioningView::SaveCurvesTo(const QString& path) {
    QString error;
    // On failure the error is shown and the folder is not remembered; only a successful save
    // updates the last file folder.
    if (!record_.SaveCsv(path, &error)) {
        prompts_.Error(Fill(2058, language_, {error}));
        return false;
    }
    SettingsFolder::RememberFileOf(path);
    prompts_.Information(Fill(2057, language_, {QDir::toNativeSeparators(path)}));
    return true;
}

}  // namespace corvex
