/*
 * Builds the page that shows a ServiceTool's event log. At the top is a row with the load and stop
 * buttons and a progress label, in the middle a read-only table over the log's EventsMT model, and
 * at the bottom a footer with the model's footer text. The load button starts the log's download.
 * The log's downloadingChanged and progress signals drive the buttons, the wait cursor and the
 * progress label, and the model's row signals refresh the footer. Copy and export work on the
 * whole model; export goes through a save dialog to EventsExport::Write. Column widths and the
 * last export folder are kept in the main window's ini file.
 */
#include "app/EventsPage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "app/SettingsFolder.h"
#include "app/TQVServMainF.h"
#include "events/EventLog.h"
#include "events/EventsExport.h"
#include "events/EventsMT.h"
#include "session/Operation.h"
#include "session/Prompts.h"
#include "tool/ServiceTool.h"
#include "tool/WindowStore.h"

namespace corvex {
namespace {

// Settings keys and default widths, indexed by model column number; EventsMT::PhNum is used as an
// index into kDefaultWidths.
const char* const kWidthKeys[] = {"EvTS", "EvText", "EvCode", "PhNum"};
constexpr int kDefaultWidths[] = {150, 340, 60, 130};

// Time stamps nobody believes are drawn in silver grey.
class EventCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // A valid TextColourRole value is read as a QRgb and set for both plain and selected text, so
    // a coloured time stamp keeps its colour when its row is selected.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant colour = index.data(EventsMT::TextColourRole);
        if (colour.isValid()) {
            const QColor c = QColor::fromRgb(QRgb(colour.toUInt()));
            option->palette.setColor(QPalette::Text, c);
            option->palette.setColor(QPalette::HighlightedText, c);
        }
    }
};

}  // namespace

EventsPage::EventsPage(ServiceTool& tool, TQVServMainF* window, QWidget* parent)
    : QWidget(parent), tool_(tool), log_(tool.Events()) {
    setObjectName(QStringLiteral("EventsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    auto* top = new QHBoxLayout;
    loadBtn_ = new QPushButton(Texts::Text(653, Texts::English));
    loadBtn_->setObjectName(QStringLiteral("GetEvetsExecBtn"));
    progressL_ = new QLabel;
    progressL_->setObjectName(QStringLiteral("EventsProgressL"));
    stopBtn_ = new QPushButton(Texts::Text(1201, Texts::English));
    stopBtn_->setObjectName(QStringLiteral("StopEventsBtn"));
    stopBtn_->setEnabled(false);
    top->addWidget(loadBtn_);
    top->addWidget(stopBtn_);
    top->addWidget(progressL_);
    top->addStretch();
    layout->addLayout(top);

    grid_ = new QTableView;
    grid_->setObjectName(QStringLiteral("EventsGridDBTableView"));
    grid_->setModel(&log_.Model());
    grid_->setItemDelegate(new EventCellDelegate(grid_));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setWordWrap(false);
    // Fixed row heights: the view never measures rows it does not show, so a log of 100,000
    // events scrolls without deriving a description that is not on screen.
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One height for every row: the font's height plus 6 px.
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    // The actions added to the grid below also make up its right-click menu.
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(grid_, 1);

    // Reads "0" until the model's first insert or reset runs UpdateFooter.
    footerL_ = new QLabel(QStringLiteral("0"));
    footerL_->setObjectName(QStringLiteral("EventsFooterL"));
    footerL_->setFrameShape(QFrame::StyledPanel);
    footerL_->setMinimumWidth(kDefaultWidths[0]);
    auto* footer = new QHBoxLayout;
    footer->addWidget(footerL_);
    footer->addStretch();
    layout->addLayout(footer);

    copyAction_ = new QAction(this);
    copyAction_->setObjectName(QStringLiteral("EvCopyAction"));
    copyAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // The shortcut fires only while focus is in the table, the widget the action is added to.
    copyAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    exportAction_ = new QAction(this);
    exportAction_->setObjectName(QStringLiteral("EvExpToExelAction"));
    exportAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    exportAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grid_->addAction(copyAction_);
    // The table's own Ctrl+C copies the current cell; here it copies the table.
    grid_->installEventFilter(this);
    grid_->addAction(exportAction_);

    // Defaults first; LoadWidths then replaces any of them that has a stored width.
    for (int c = 0; c < 4; ++c) grid_->setColumnWidth(c, kDefaultWidths[c]);
    LoadWidths();

    connect(loadBtn_, &QPushButton::clicked, this, &EventsPage::GetEvetsExecBtnClick);
    connect(stopBtn_, &QPushButton::clicked, this, &EventsPage::StopEventsBtnClick);
    connect(copyAction_, &QAction::triggered, this, &EventsPage::EvCopyActionExecute);
    connect(exportAction_, &QAction::triggered, this, &EventsPage::EvExpToExelActionExecute);
    connect(&log_, &EventLog::downloadingChanged, this, &EventsPage::OnDownloading);
    connect(&log_, &EventLog::progress, this, [this](int n) {
        progressL_->setText(EventLog::ProgressText(n, tool_.GetSession().GetTexts().LanguageIndex()));
    });
    EventsMT* model = &log_.Model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &EventsPage::UpdateFooter);
    connect(model, &QAbstractItemModel::modelReset, this, &EventsPage::UpdateFooter);
    // The phone column comes back with a unit that has one.
    connect(model, &QAbstractItemModel::columnsInserted, this, [this] {
        grid_->setColumnWidth(EventsMT::PhNum, kDefaultWidths[EventsMT::PhNum]);
    });
    // Without a window the texts are set once, here, and do not follow later language changes.
    if (window) connect(window, &TQVServMainF::languageApplied, this, &EventsPage::Retranslate);
    Retranslate();
}

EventsPage::~EventsPage() {
    SaveWidths();
    // A page destroyed during a download still removes its wait cursor.
    if (cursorOverridden_) QApplication::restoreOverrideCursor();
}

bool EventsPage::eventFilter(QObject* watched, QEvent* event) {
    // Accepting ShortcutOverride keeps the copy action's shortcut from firing, so the key arrives
    // as a KeyPress and the table is copied once, there.
    if (watched == grid_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            event->accept();
            if (event->type() == QEvent::KeyPress) EvCopyActionExecute();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EventsPage::Retranslate() {
    const Session& s = tool_.GetSession();
    loadBtn_->setText(s.Tx(653));
    stopBtn_->setText(s.Tx(1201));
    copyAction_->setText(s.Tx(659));
    exportAction_->setText(s.Tx(658));
    log_.Model().RefreshTexts();
}

void EventsPage::UpdateFooter() {
    footerL_->setText(log_.Model().FooterText());
}

void EventsPage::GetEvetsExecBtnClick() {
    // A click during a running download does nothing.
    if (log_.Downloading()) return;
    const EventLog::Outcome out = log_.GetEvetsExecBtnClick();
    // Stopped by the user: what arrived can be kept in a file.
    if (out.result == EventLog::Result::Cancelled && out.events > 0) {
        // The outcome message plus text 1207 asks whether to export; answering yes opens the
        // export dialog.
        Session& s = tool_.GetSession();
        if (s.GetPrompts().Confirm(log_.OutcomeMessage(out, s.GetTexts().LanguageIndex()) + QLatin1Char('\n') +
                                   s.Tx(1207)))
            EvExpToExelActionExecute();
    }
}

void EventsPage::StopEventsBtnClick() {
    // With no running download there is nothing to cancel. Stop is disabled at once rather than
    // waiting for downloadingChanged.
    if (Operation* op = log_.RunningDownload()) op->Cancel();
    stopBtn_->setEnabled(false);
}

void EventsPage::OnDownloading(bool downloading) {
    // Load is possible only while no download runs and the link is active.
    loadBtn_->setEnabled(!downloading && tool_.GetSession().LinkActive());
    stopBtn_->setEnabled(downloading);
    if (downloading) {
        progressL_->setText(EventLog::ProgressText(0, tool_.GetSession().GetTexts().LanguageIndex()));
        // cursorOverridden_ pairs each setOverrideCursor with exactly one restore, because Qt
        // stacks override cursors.
        if (!cursorOverridden_) QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorOverridden_ = true;
    } else {
        progressL_->clear();
        if (cursorOverridden_) QApplication::restoreOverrideCursor();
        cursorOverridden_ = false;
        // When a download ends, the first row becomes current if the log has any.
        if (log_.Model().Count() > 0) grid_->setCurrentIndex(log_.Model().index(0, 0));
    }
}

void EventsPage::EvCopyActionExecute() {
    QApplication::clipboard()->setText(log_.Model().ClipboardText());
}

// Returns the last export folder if it is still a directory, otherwise the user's Documents
// folder.
QString EventsPage::ExportFolder() {
    QSettings s(SettingsFolder::MainWindowIni(), QSettings::IniFormat);
    const QString last = s.value(QStringLiteral("EventsExport/Folder")).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void EventsPage::EvExpToExelActionExecute() {
    const QStringList filters = EventsExport::DialogFilters();
    QFileDialog dialog(this, QStringLiteral("Microsoft Office Excel"), ExportFolder(),
                       filters.join(QStringLiteral(";;")));
    dialog.setObjectName(QStringLiteral("EventsExportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The question about an existing file is asked once the extension is on the name, by
    // ExportTo: the dialog would ask about "old" and then "old.xls" would be replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setDefaultSuffix(EventsExport::Extension(EventsExport::Format::Xls));
    // The default suffix follows the chosen filter, so a bare name gets that filter's extension.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        dialog.setDefaultSuffix(EventsExport::Extension(EventsExport::FormatOfFilter(f)));
    });
    dialog.selectFile(EventsExport::DefaultBaseName() + QStringLiteral(".xls"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;  // nothing is written
    ExportTo(dialog.selectedFiles().first(), dialog.selectedNameFilter());
}

// A path without a known extension takes its format from the filter and has that extension
// appended. Only then is an existing file looked for, so the question names the file that would
// really be replaced.
bool EventsPage::ExportTo(QString path, const QString& filter) {
    EventsExport::Format format;
    if (!EventsExport::FormatOfPath(path, &format)) {
        format = EventsExport::FormatOfFilter(filter);
        path += QLatin1Char('.') + EventsExport::Extension(format);
    }
    Session& session = tool_.GetSession();
    // If the user declines to overwrite, nothing is written and false is returned.
    if (QFileInfo::exists(path) &&
        !session.GetPrompts().Confirm(session.Tx(1208).arg(QDir::toNativeSeparators(path))))
        return false;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = EventsExport::Write(log_.Model(), path, format, &error);
    QApplication::restoreOverrideCursor();
    // On failure the error is shown and the folder is not remembered.
    if (!ok) {
        session.GetPrompts().Error(error);
        return false;
    }
    QSettings s(SettingsFolder::MainWindowIni(), QSettings::IniFormat);
    // Stored for ExportFolder, so the next dialog starts in this folder.
    s.setValue(QStringLiteral("EventsExport/Folder"), QFileInfo(path).absolutePath());
    return true;
}

void EventsPage::LoadWidths() {
    QSettings s(SettingsFolder::MainWindowIni(), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("EventsGrid"));
    // Only the first three columns are read; a missing or non-positive stored width leaves that
    // column's default.
    for (int c = 0; c < 3; ++c)
        if (const int w = StoredWidth(s.value(QLatin1String(kWidthKeys[c]))); w > 0) grid_->setColumnWidth(c, w);
}

void EventsPage::SaveWidths() const {
    QSettings s(SettingsFolder::MainWindowIni(), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("EventsGrid"));
    // The same three columns as LoadWidths; the grid's last column is stretched to fill the view.
    for (int c = 0; c < 3; ++c) s.setValue(QLatin1String(kWidthKeys[c]), grid_->columnWidth(c));
    s.endGroup();
    // sync writes the file now, since this also runs from the destructor.
    s.sync();
}

}  // namespace corvex
