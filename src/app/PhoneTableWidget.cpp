/*
 * A group box holding the numbers grid over the PhoneNumbers model, with read-all, upload-all and
 * read-first-five buttons and a progress bar. The grid gets the two-row header, a cell delegate
 * for every column, and a button delegate for the read and upload columns. Every operation started
 * from a button, including the row buttons, goes through Run. Run refuses while another operation
 * is running and commits any open editor first. Reading signals from PhoneNumbers switch off grid
 * repaints and show a wait cursor and progress. The model's current row and the grid's current
 * cell follow each other. Column order, widths and visibility are set again on a model reset, an
 * identity change and a viewport resize.
 */
#include "app/PhoneTableWidget.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>

#include <algorithm>
#include <iterator>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QVBoxLayout>

#include "app/PhoneButtonDelegate.h"
#include "app/PhoneCellDelegate.h"
#include "app/PhoneGridHeader.h"
#include "numbers/ActionInsMT.h"
#include "numbers/IncomingCallMT.h"
#include "numbers/NumbersMT.h"
#include "numbers/PhoneNumbers.h"
#include "session/Session.h"
#include "tool/ServiceTool.h"

namespace corvex {
namespace {

// A column's object name is this prefix plus its field name; stored widths are keyed by these
// names.
const QString kColumnPrefix = QStringLiteral("NumbersGridDBTableView");

// Shown columns from left to right; the others are bookkeeping.
const int kShownOrder[] = {NumbersMT::NAME,       NumbersMT::NUMBER,     NumbersMT::INCOMING_CALL,
                           NumbersMT::ACTION_IN1, NumbersMT::ACTION_IN2, NumbersMT::ACTION_IN3,
                           NumbersMT::ACTION_IN4, NumbersMT::SMS_OUT1,   NumbersMT::SMS_OUT2,
                           NumbersMT::SMS_OUT3,   NumbersMT::READ_BTN,   NumbersMT::UPLOAD_BTN};
// These columns are always hidden after ArrangeColumns.
const int kBookkeeping[] = {NumbersMT::ID, NumbersMT::ID_IN_CMD, NumbersMT::REC_IS_CHANGED};
// These columns are shown only when the device identity reports inputs 3 and 4.
const int kInputs34Columns[] = {NumbersMT::ACTION_IN3, NumbersMT::ACTION_IN4, NumbersMT::SMS_OUT3};

}  // namespace

PhoneTableWidget::PhoneTableWidget(ServiceTool& tool, QWidget* parent)
    : QWidget(parent), tool_(tool), session_(tool.GetSession()) {
    setObjectName(QStringLiteral("PhoneTableWidget"));
    PhoneNumbers& numbers = tool_.Numbers();

    group_ = new QGroupBox(this);
    group_->setObjectName(QStringLiteral("PhoneNumberGB"));

    grid_ = new QTableView(group_);
    grid_->setObjectName(QStringLiteral("NumbersGrid"));
    header_ = new PhoneGridHeader(grid_);
    grid_->setHorizontalHeader(header_);
    grid_->setModel(&numbers.Model());
    grid_->verticalHeader()->hide();
    grid_->setWordWrap(false);  // one line per slot; long action names show in full as tooltips
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing start editing the current cell straight away.
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    cellDelegate_ = new PhoneCellDelegate(&numbers.IncomingCalls(), &numbers.InputActions(), grid_);
    grid_->setItemDelegate(cellDelegate_);
    buttonDelegate_ = new PhoneButtonDelegate(grid_);
    // A per-column delegate takes precedence over the grid-wide one, so these two columns paint as
    // buttons.
    grid_->setItemDelegateForColumn(NumbersMT::READ_BTN, buttonDelegate_);
    grid_->setItemDelegateForColumn(NumbersMT::UPLOAD_BTN, buttonDelegate_);
    connect(buttonDelegate_, &PhoneButtonDelegate::clicked, this, &PhoneTableWidget::OnRowButton);

    readAllBtn_ = new QPushButton(group_);
    readAllBtn_->setObjectName(QStringLiteral("ReadAllNumsBtnClick"));
    uploadAllBtn_ = new QPushButton(group_);
    uploadAllBtn_->setObjectName(QStringLiteral("UploadAllNumsBtn"));
    readFirstFiveBtn_ = new QPushButton(group_);
    readFirstFiveBtn_->setObjectName(QStringLiteral("ReadFirstFiveBtn"));
    progress_ = new QProgressBar(group_);
    progress_->setObjectName(QStringLiteral("NumbersProgressBar"));
    progress_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(readAllBtn_);
    buttons->addWidget(uploadAllBtn_);
    buttons->addWidget(readFirstFiveBtn_);
    // The progress bar takes the free width beside the buttons while it is shown.
    buttons->addWidget(progress_, 1);
    buttons->addStretch();
    auto* inner = new QVBoxLayout(group_);
    inner->addWidget(grid_, 1);
    inner->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(group_);

    // Each button goes through Run, so a click is dropped while another operation runs.
    connect(readAllBtn_, &QPushButton::clicked, this,
            [this] { Run([this] { tool_.Numbers().ReadAllNumsBtnClickClick(); }); });
    connect(uploadAllBtn_, &QPushButton::clicked, this,
            [this] { Run([this] { tool_.Numbers().UploadAllNumsBtnClick(); }); });
    connect(readFirstFiveBtn_, &QPushButton::clicked, this,
            [this] { Run([this] { tool_.Numbers().ReadFirstFiveBtnClick(); }); });

    connect(&numbers, &PhoneNumbers::progress, this, &PhoneTableWidget::ShowProgress);
    connect(&numbers, &PhoneNumbers::readingChanged, this, &PhoneTableWidget::SetReading);
    connect(&numbers.Model(), &NumbersMT::currentRowChanged, this, &PhoneTableWidget::FollowCurrentRow);
    // After a reset, the columns are arranged again and the grid moves to the model's current row.
    connect(&numbers.Model(), &QAbstractItemModel::modelReset, this, [this] {
        ArrangeColumns();
        FollowCurrentRow(tool_.Numbers().Model().CurrentRow());
    });
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // A row picked in the grid becomes the model's current row. FollowCurrentRow
                // returns early when the grid is already on that row, which ends the round trip.
                if (current.isValid()) tool_.Numbers().Model().SetCurrentRow(current.row());
            });
    connect(&session_, &Session::operationInProgressChanged, this, &PhoneTableWidget::SetBusy);
    connect(&session_.Identity(), &DeviceIdentity::identityApplied, this, &PhoneTableWidget::ApplyIdentity);

    // Viewport resizes reach eventFilter, which narrows the action columns to fit.
    grid_->viewport()->installEventFilter(this);
    ArrangeColumns();
    // The identity is applied after the columns are arranged, so its hidden columns and fitting
    // work on the final order.
    ApplyIdentity();
    Retranslate();
    SetBusy(session_.OperationInProgress());
}

PhoneTableWidget::~PhoneTableWidget() {
    // If the widget goes away mid-read, the wait cursor pushed by SetReading is popped so that it
    // does not stay.
    if (reading_) QApplication::restoreOverrideCursor();
}

QString PhoneTableWidget::ColumnObjectName(int column) {
    return kColumnPrefix + NumbersMT::FieldName(column);
}

int PhoneTableWidget::ColumnOfObjectName(const QString& name) {
    // A linear search; names that match no column give -1, which SetColumnWidths skips and
    // IsColumnShown reports as not shown.
    for (int c = 0; c < NumbersMT::kColumnCount; ++c)
        if (ColumnObjectName(c) == name) return c;
    return -1;
}

bool PhoneTableWidget::IsColumnShown(const QString& objectName) const {
    const int c = ColumnOfObjectName(objectName);
    return c >= 0 && !grid_->isColumnHidden(c);
}

QMap<QString, int> PhoneTableWidget::ColumnWidths() const {
    QMap<QString, int> widths;
    // Only the shown columns are included, hidden inputs 3 and 4 among them; the bookkeeping
    // columns are never stored.
    for (int c : kShownOrder) widths.insert(ColumnObjectName(c), grid_->columnWidth(c));
    return widths;
}

void PhoneTableWidget::SetColumnWidths(const QMap<QString, int>& widths) {
    for (auto it = widths.begin(); it != widths.end(); ++it) {
        const int c = ColumnOfObjectName(it.key());
        // Unknown names and zero or negative widths are ignored, leaving the starting width.
        if (c >= 0 && it.value() > 0) grid_->setColumnWidth(c, it.value());
    }
}

void PhoneTableWidget::ArrangeColumns() {
    QHeaderView* h = grid_->horizontalHeader();
    int visual = 0;
    // Each shown column moves to the next visual position, so after step i the first i positions
    // hold the shown order, whatever order the header had before.
    for (int c : kShownOrder) h->moveSection(h->visualIndex(c), visual++);
    for (int c : kBookkeeping) grid_->setColumnHidden(c, true);
    // Starting widths that show a whole international number and the action names; the
    // technician's own widths are restored over these.
    const QFontMetrics fm = grid_->fontMetrics();
    // Widths come from sample texts measured in the grid's font, plus two widths of "M" as
    // padding.
    const int pad = 2 * fm.horizontalAdvance(QLatin1Char('M'));
    grid_->setColumnWidth(NumbersMT::NAME, fm.horizontalAdvance(QStringLiteral("t500")) + pad);
    grid_->setColumnWidth(NumbersMT::NUMBER, fm.horizontalAdvance(QStringLiteral("+000000000000000")) + pad);
    const int action = fm.horizontalAdvance(QStringLiteral("Start conversation")) + pad;
    for (int c : {int(NumbersMT::INCOMING_CALL), int(NumbersMT::ACTION_IN1), int(NumbersMT::ACTION_IN2),
                  int(NumbersMT::ACTION_IN3), int(NumbersMT::ACTION_IN4)})
        grid_->setColumnWidth(c, action);
    for (int c : {int(NumbersMT::SMS_OUT1), int(NumbersMT::SMS_OUT2), int(NumbersMT::SMS_OUT3)})
        grid_->setColumnWidth(c, fm.horizontalAdvance(QStringLiteral("Output 1")) + pad);
    // The row height is one and a half font heights plus 4: a font 16 high gives 28.
    grid_->verticalHeader()->setDefaultSectionSize(fm.height() + fm.height() / 2 + 4);
}

bool PhoneTableWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_->viewport() && event->type() == QEvent::Resize) FitColumns();
    // The filter only watches; it passes every event on.
    return QWidget::eventFilter(watched, event);
}

void PhoneTableWidget::FitColumns() {
    const int room = grid_->viewport()->width();
    if (room <= 0) return;
    const int actions[] = {NumbersMT::INCOMING_CALL, NumbersMT::ACTION_IN1, NumbersMT::ACTION_IN2,
                           NumbersMT::ACTION_IN3, NumbersMT::ACTION_IN4};
    int total = 0, actionTotal = 0, shownActions = 0;
    for (int c : kShownOrder) {
        if (grid_->isColumnHidden(c)) continue;
        total += grid_->columnWidth(c);
        if (std::find(std::begin(actions), std::end(actions), c) != std::end(actions)) {
            actionTotal += grid_->columnWidth(c);
            ++shownActions;
        }
    }
    // Nothing changes when the visible columns fit, or when no action column is shown; columns are
    // never widened here.
    if (total <= room || shownActions == 0) return;
    // Never narrower than a short action name; the full name is in the cell's tooltip.
    // and never narrower than the longest word of its caption, which wraps onto the header's
    // second line instead of being cut.
    const QFontMetrics fm = grid_->fontMetrics();
    int narrowest = fm.horizontalAdvance(QStringLiteral("Output 1 toggle")) / 2 + 16;
    // The floor is raised to the longest word of any action column's caption plus 16, counting
    // hidden columns' captions too.
    for (int c : actions)
        for (const QString& word : grid_->model()->headerData(c, Qt::Horizontal).toString().split(QLatin1Char(' ')))
            narrowest = qMax(narrowest, fm.horizontalAdvance(word) + 16);
    // Each action column gets an equal share of what the action columns have left after the
    // overflow. Example: room 800, total 1000, actions 600 over 5 columns gives (600-200)/5 = 80,
    // unless the floor is higher. Only wider columns shrink, so the grid can still overflow.
    const int each = qMax(narrowest, (actionTotal - (total - room)) / shownActions);
    for (int c : actions)
        if (!grid_->isColumnHidden(c) && grid_->columnWidth(c) > each) grid_->setColumnWidth(c, each);
}

void PhoneTableWidget::ApplyIdentity() {
    const bool inputs34 = session_.Identity().HasInputs34();
    for (int c : kInputs34Columns) grid_->setColumnHidden(c, !inputs34);
    // Showing or hiding columns changes the total width, so the columns are fitted again.
    FitColumns();
    readFirstFiveBtn_->setVisible(session_.Identity().CurrentGating().readFirstFive);
}

void PhoneTableWidget::Retranslate() {
    group_->setTitle(session_.Tx(155));
    readAllBtn_->setText(session_.Tx(104));
    uploadAllBtn_->setText(session_.Tx(105));
    readFirstFiveBtn_->setText(session_.Tx(120));
}

void PhoneTableWidget::SetBusy(bool busy) {
    // All three buttons are disabled while any operation is running.
    for (QPushButton* b : {readAllBtn_, uploadAllBtn_, readFirstFiveBtn_}) b->setEnabled(!busy);
    // When the session goes idle, the progress bar hides unless a read is still under way.
    if (!busy && !reading_) progress_->hide();
}

void PhoneTableWidget::SetReading(bool reading) {
    // Repeats are ignored, so the wait cursor is pushed and popped exactly once each.
    if (reading == reading_) return;
    reading_ = reading;
    // Hundreds of rows arrive one by one: the grid repaints once at the end.
    grid_->setUpdatesEnabled(!reading);
    if (reading) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        progress_->setValue(0);
        progress_->show();
    } else {
        QApplication::restoreOverrideCursor();
        progress_->hide();
    }
}

void PhoneTableWidget::ShowProgress(int done, int total) {
    progress_->setRange(0, total);
    progress_->setValue(done);
    // The bar shows while reading, or while done is below total; 0 of 0 outside a read hides it.
    progress_->setVisible(reading_ || done < total);
}

void PhoneTableWidget::FollowCurrentRow(int row) {
    const NumbersMT& model = tool_.Numbers().Model();
    // Rows out of range, -1 among them, are ignored.
    if (row < 0 || row >= model.Count()) return;
    const QModelIndex current = grid_->currentIndex();
    // Returning when the grid is already on that row stops the loop with the selection signal.
    if (current.isValid() && current.row() == row) return;
    // The current column is kept; with no current cell, the number column is used.
    const int column = current.isValid() ? current.column() : int(NumbersMT::NUMBER);
    grid_->setCurrentIndex(model.index(row, column));
    // No scrolling during a read, since the grid does not repaint then.
    if (!reading_) grid_->scrollTo(grid_->currentIndex());
}

void PhoneTableWidget::Run(const std::function<void()>& operation) {
    // A click during a running wait would start a second operation inside the first.
    if (inOperation_ || session_.OperationInProgress() || session_.Channel().Waiting()) return;
    // The rollback clears inOperation_ however operation() returns.
    QScopedValueRollback<bool> guard(inOperation_, true);
    // The grid knows an editor by its cell only while it is open.
    cellDelegate_->CommitEditor(grid_->indexWidget(grid_->currentIndex()));
    operation();
}

void PhoneTableWidget::OnRowButton(const QModelIndex& index) {
    // The row is copied into the lambda, so the operation does not depend on the index.
    const int row = index.row();
    // Clicks in any other column are ignored.
    if (index.column() == NumbersMT::READ_BTN)
        Run([this, row] { tool_.Numbers().NumbersGridDBTableViewREAD_BTNPropertiesButtonClick(row); });
    else if (index.column() == NumbersMT::UPLOAD_BTN)
        Run([this, row] { tool_.Numbers().NumbersGridDBTableViewUPLOAD_BTNPropertiesButtonClick(row); });
}

}  // namespace corvex
