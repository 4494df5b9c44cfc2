/*
 * Builds the menu bar from named items that start empty and take their texts from the language
 * table by object name. Most items are mirrors: triggering one looks up its button by object name
 * and clicks it only while that button is enabled and visible to the window. Opening any menu
 * calls Sync(true), which enables each item from the state of its button. Closing a menu calls
 * Sync(false), which enables every item, so shortcuts always fire and the click check decides. The
 * Read and Upload items have no fixed button; Sync rewrites theirs from the current page through
 * the hooks.
 */
#include "app/MainMenus.h"
#include "app/NamedControls.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/LanguageFlags.h"
#include "session/Session.h"

namespace corvex {
MainMenus::MainMenus(QMainWindow& window, Session& session, Hooks hooks)
    : QObject(&window), window_(window), session_(session), hooks_(std::move(hooks)) {
    QMenuBar* bar = window.menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));

    file_ = AddMenu("FileMenu");
    Mirror(file_, "ReadFromFileMI", QStringLiteral("ReadFromFileBtn"), QKeySequence::Open);
    Mirror(file_, "SaveToFileMI", QStringLiteral("SaveToFileBtn"), QKeySequence::Save);
    exportEventsMI_ = Named(file_->addAction(QString()), "ExportEventsMI");
    // Acts only while the export action exists and is enabled, and brings the events page forward
    // before triggering it.
    connect(exportEventsMI_, &QAction::triggered, this, [this] {
        auto* exportAction = window_.findChild<QAction*>(QStringLiteral("EvExpToExelAction"));
        if (!exportAction || !exportAction->isEnabled()) return;
        hooks_.showPage(QStringLiteral("EventsTab"));
        exportAction->trigger();
    });
    auto* report = Named(file_->addAction(QString()), "ServiceReportMI");
    connect(report, &QAction::triggered, this, [this] { hooks_.serviceReport(); });
    fileTail_ = file_->addSeparator();
    auto* quit = Named(file_->addAction(QString()), "QuitMI");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, &window_, &QWidget::close);

    QMenu* device = AddMenu("DeviceMenu");
    openCloseMI_ = Mirror(device, "OpenCloseMI", QStringLiteral("CommOpenCloseBtn"), QKeySequence());
    device->addSeparator();
    // Read and Upload start with an empty button name; Sync fills it from the current page.
    readMI_ = Mirror(device, "ReadMI", QString(), QKeySequence(Qt::Key_F5));
    uploadMI_ = Mirror(device, "UploadMI", QString(), QKeySequence(Qt::CTRL | Qt::Key_U));
    device->addSeparator();
    Mirror(device, "RestartMI", QStringLiteral("RestartBtn"), QKeySequence());
    Mirror(device, "FactorySettingsMI", QStringLiteral("FactorySettingsBtn"), QKeySequence());

    QMenu* view = AddMenu("ViewMenu");
    // Ctrl+D is the window's own key (it works in the floating monitor too); the item shows it.
    auto* monitorItem = Named(view->addAction(QString()), "MonitorMI");
    monitorItem->setCheckable(true);
    connect(monitorItem, &QAction::triggered, this, [this] { hooks_.toggleMonitor(); });
    auto* languages = Named(view->addMenu(QString()), "LanguageMenu");
    // The group makes the three language items exclusive; Sync re-checks whichever one
    // hooks_.language() reports.
    auto* group = new QActionGroup(languages);
    const char* const langNames[] = {"LanguageBgMI", "LanguageEnMI", "LanguageLtMI"};
    const char* const langItems[] = {"Български (BG)", "English (ENG)", "Lietuvių (LT)"};
    for (int i = 0; i < 3; ++i) {
        auto* a = Named(languages->addAction(LanguageFlags::Icon(i), QString::fromUtf8(langItems[i])), langNames[i]);
        a->setCheckable(true);
        group->addAction(a);
        languageMI_.append(a);
        connect(a, &QAction::triggered, this, [this, i] { hooks_.chooseLanguage(i); });
    }

    QMenu* help = AddMenu("HelpMenu");
    auto* about = Named(help->addAction(QString()), "AboutMI");
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this] { hooks_.about(); });
}

QMenu* MainMenus::AddMenu(const char* name) {
    auto* m = Named(window_.menuBar()->addMenu(QString()), name);
    connect(m, &QMenu::aboutToShow, this, [this] { Sync(true); });
    connect(m, &QMenu::aboutToHide, this, [this] { Sync(false); });
    return m;
}

// Each item is stored with its button name in mirrored_. When triggered, the slot looks the name
// up in that list instead of capturing it, so any name Sync has rewritten since is the one used.
// WindowShortcut lets the key work anywhere in the main window while the menu is closed.
QAction* MainMenus::Mirror(QMenu* m, const char* name, const QString& button, const QKeySequence& key) {
    auto* a = Named(m->addAction(QString()), name);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    mirrored_.append({a, button});
    connect(a, &QAction::triggered, this, [this, a] {
        for (const auto& [action, name] : std::as_const(mirrored_))
            if (action == a) {
                auto* b = window_.findChild<QAbstractButton*>(name);
                if (b && b->isEnabled() && b->isVisibleTo(&window_)) b->click();
            }
    });
    return a;
}

// Inserts before the separator that precedes Quit, so added items sit above Quit in the order they
// are added.
QAction* MainMenus::AddFileItem(const char* objectName) {
    auto* a = Named(new QAction(file_), objectName);
    file_->insertAction(fileTail_, a);
    return a;
}

// Maps the current page's object name to its read button, e.g. InTab gives ReadInBtn; any other
// page gives an empty name.
QString MainMenus::ReadButtonOfPage() const {
    const QString page = hooks_.currentPage();
    if (page == QLatin1String("SetupTab")) return QStringLiteral("ReadSetupBtn");
    if (page == QLatin1String("InTab")) return QStringLiteral("ReadInBtn");
    if (page == QLatin1String("NumbersTab")) return QStringLiteral("ReadAllNumsBtnClick");
    if (page == QLatin1String("EventsTab")) return QStringLiteral("GetEvetsExecBtn");
    return {};
}

// The events page has a read button but no upload button, so this returns empty there and
// Sync(true) disables Upload.
QString MainMenus::UploadButtonOfPage() const {
    const QString page = hooks_.currentPage();
    if (page == QLatin1String("SetupTab")) return QStringLiteral("UploadSetupBtn");
    if (page == QLatin1String("InTab")) return QStringLiteral("UploadInBtn");
    if (page == QLatin1String("NumbersTab")) return QStringLiteral("UploadAllNumsBtn");
    return {};
}

// The tab separates the text from the key, so the menu shows Ctrl+D in its shortcut column without
// the item owning that key.
void MainMenus::Retranslate() {
    if (auto* m = window_.findChild<QAction*>(QStringLiteral("MonitorMI")))
        m->setText(session_.Tx(1406) + QStringLiteral("\t") +
                   QKeySequence(Qt::CTRL | Qt::Key_D).toString(QKeySequence::NativeText));
    Sync(false);
}

// With forShow false, every mirror, the export item and the report item are enabled. With forShow
// true, each item follows its button or the session state, and an empty or unfound button disables
// the item. The report item needs an active link, no operation in progress and no bootloader mode.
void MainMenus::Sync(bool forShow) {
    for (auto& [action, button] : mirrored_) {
        if (action == readMI_) button = ReadButtonOfPage();
        if (action == uploadMI_) button = UploadButtonOfPage();
        const auto* b = button.isEmpty() ? nullptr : window_.findChild<QAbstractButton*>(button);
        action->setEnabled(!forShow || (b && b->isEnabled() && b->isVisibleTo(&window_)));
    }
    const auto* exportAction = window_.findChild<QAction*>(QStringLiteral("EvExpToExelAction"));
    exportEventsMI_->setEnabled(!forShow || (exportAction && exportAction->isEnabled()));
    if (auto* report = window_.findChild<QAction*>(QStringLiteral("ServiceReportMI")))
        report->setEnabled(!forShow || (session_.LinkActive() && !session_.OperationInProgress() &&
                                         !session_.Identity().BootloaderMode()));
    // Text 102 while the link is open and 101 otherwise, matching the state texts of
    // CommOpenCloseBtn in the language table.
    openCloseMI_->setText(session_.Tx(hooks_.linkOpen() ? 102 : 101));
    if (auto* m = window_.findChild<QAction*>(QStringLiteral("MonitorMI"))) m->setChecked(hooks_.monitorShown());
    for (int i = 0; i < languageMI_.size(); ++i) languageMI_[i]->setChecked(hooks_.language() == i);
}

}  // namespace corvex
