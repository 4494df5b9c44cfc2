/*
 * Connects the main window's configuration buttons, found by object name, to the maintenance
 * service and the script page. It adds a template bar to two settings tabs. The factory-reset wait
 * window opens and closes on the maintenance service's signals. The script page's fileApplied
 * signal opens a dialog with the list of changes. Any button or tab missing from the window is
 * skipped without error, so the panel works with partial layouts.
 */
#include "app/ConfigPanel.h"

#include <QAction>
#include <QBoxLayout>
#include <QDateTime>
#include <QRegularExpression>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

#include "app/ConfigDiffDialog.h"
#include "app/PageWidgets.h"
#include "app/PhoneTableWidget.h"
#include "app/ScriptPage.h"
#include "app/TTWaitF.h"
#include "configfile/ConfigFile.h"
#include "maintenance/Maintenance.h"
#include "session/Session.h"
#include "tool/ServiceTool.h"

namespace corvex {

using namespace page;

ConfigPanel::ConfigPanel(QMainWindow& window, ServiceTool& tool, ScriptPage& script)
    : QObject(&window), window_(window), tool_(tool) {
    // Returns null for a name that is not in the window, which makes each connection below
    // optional.
    const auto button = [&window](const char* name) { return window.findChild<QPushButton*>(QLatin1String(name)); };
    if (auto* b = button("RestartBtn")) connect(b, &QPushButton::clicked, this, &ConfigPanel::RestartBtnClick);
    if (auto* b = button("FactorySettingsBtn"))
        connect(b, &QPushButton::clicked, this, &ConfigPanel::FactorySettingsBtnClick);
    if (auto* b = button("SaveToFileBtn")) connect(b, &QPushButton::clicked, this, &ConfigPanel::SaveToFileBtnClick);
    // The script page does the reading; its fileApplied signal brings the resulting changes back
    // to ShowChanges.
    if (auto* b = button("ReadFromFileBtn"))
        connect(b, &QPushButton::clicked, &script, [&script] { script.LoadBtnClick(); });
    connect(&script, &ScriptPage::fileApplied, this, &ConfigPanel::ShowChanges);

    // The template on both settings pages, its notice beside the button: at the end of the
    // page's row of "Read from device" / "Upload to device" (no line of its own), else on top.
    const std::pair<const char*, QWidget*> bars[] = {
        {"SetupTab", TemplateBar("DevSetupPatternBtn", "EN8128LoadedL")},
        {"InTab", TemplateBar("PatternBtn", "EN8128LoadedInOutsL")}};
    // A tab that is not found is skipped. A tab with a PageActions layout gets the bar at the end
    // of that row, and otherwise it goes first in the tab's own box layout.
    for (const auto& [page, bar] : bars) {
        QWidget* tab = window.findChild<QWidget*>(QLatin1String(page));
        if (!tab) continue;
        if (auto* actions = tab->findChild<QBoxLayout*>(QStringLiteral("PageActions")))
            actions->addWidget(bar);
        else if (auto* layout = qobject_cast<QBoxLayout*>(tab->layout()))
            layout->insertWidget(0, bar, 0, Qt::AlignLeft);
    }

    // Many rows change while a file is applied: the grid repaints once at the end.
    if (auto* grid = window.findChild<PhoneTableWidget*>())
        connect(&tool_.Config(), &ConfigFile::applyingChanged, grid,
                [grid](bool applying) { grid->setUpdatesEnabled(!applying); });

    Maintenance& m = tool_.GetMaintenance();
    // The maintenance service drives the wait window: the shown signal opens it with its text, and
    // the closed signal finishes it.
    connect(&m, &Maintenance::factoryResetWaitShown, this, &ConfigPanel::ShowWait);
    connect(&m, &Maintenance::factoryResetWaitClosed, this, &ConfigPanel::CloseWait);
}

QWidget* ConfigPanel::TemplateBar(const char* buttonName, const char* labelName) {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* b = Named(new QPushButton(En(911)), QLatin1String(buttonName));
    b->setVisible(false);  // until a unit with input dependencies is connected
    // The popup menu PatternPM offers the same template.
    auto* item = new QAction(QStringLiteral("EN81-28"), b);
    item->setObjectName(QStringLiteral("SetEN8128MI"));
    b->addAction(item);
    b->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* notice = Named(new QLabel(En(916)), QLatin1String(labelName));
    notice->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    notice->setVisible(false);
    row->addWidget(notice);
    row->addWidget(b);
    Maintenance& m = tool_.GetMaintenance();
    connect(b, &QPushButton::clicked, &m, &Maintenance::SetEN8128MIClick);
    connect(item, &QAction::triggered, &m, &Maintenance::SetEN8128MIClick);
    // The notice's visibility follows the signal's flag directly, on both tabs at once.
    connect(&m, &Maintenance::templateNoticesChanged, notice, &QLabel::setVisible);
    return bar;
}

bool ConfigPanel::SaveToFileBtnClick() {
    Session& session = tool_.GetSession();
    // Example: " AB 12/3 " simplifies to "AB 12/3" and then becomes "AB_12_3", so the name is
    // "AB_12_3_<yyyyMMdd-hhmm>.txt". An empty serial gives "unit_".
    QString serial = session.Identity().SerialNumber().simplified();
    serial.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    const QString name = (serial.isEmpty() ? QStringLiteral("unit") : serial) + QLatin1Char('_') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmm")) +
                         QStringLiteral(".txt");
    const QString path = ScriptPage::ChooseFile(&window_, true, name);
    // An empty path from the chooser ends here with false, and nothing is written.
    if (path.isEmpty()) return false;
    // What the pages show; a group that is neither the unit's nor set here is named in the file
    // as not read rather than saved as a default.
    ConfigFile::SaveOptions options;
    options.markMissing = true;
    // Only SaveResult::Saved counts as written; every other result returns false.
    return tool_.Config().SaveAllToFile(path, nullptr, options) == ConfigFile::SaveResult::Saved;
}

void ConfigPanel::RestartBtnClick() { tool_.GetMaintenance().RestartBtnClick(); }

void ConfigPanel::FactorySettingsBtnClick() { tool_.GetMaintenance().FactorySettingsBtnClick(); }

void ConfigPanel::ShowWait(const QString& text) {
    // One wait window is reused while it exists. The QPointer turns null if that window is
    // destroyed, so the next call builds a new one.
    if (!wait_) wait_ = new TTWaitF(&window_);
    if (auto* b = window_.findChild<QPushButton*>(QStringLiteral("FactorySettingsBtn")))
        wait_->setWindowTitle(b->text());
    wait_->SetText(text);
    wait_->open();
}

void ConfigPanel::CloseWait() {
    // The pointer is cleared in every case, so the next reset opens a fresh window; a close with
    // no window open does nothing.
    if (wait_) wait_->Finish();
    wait_ = nullptr;
}

void ConfigPanel::ShowChanges(const QStringList& changes) {
    // Each applied file opens its own dialog, which frees itself when closed.
    auto* dialog = new ConfigDiffDialog(changes, &window_);
    dialog->open();
}

}  // namespace corvex
