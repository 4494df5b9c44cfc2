/*
 * Builds and runs the tool's main window: the port and language row, the device identity panel,
 * the tab pages, the status and configuration boxes, the menus and the docked or floating monitor.
 * The constructor builds everything, first sets English so the code-carrying lists are built,
 * connects the session's signals, applies the language and restores the stored placement, language
 * and port. Link, operation and identity signals then drive ShowConnected and ShowDisconnected and
 * which buttons are enabled, with connectSequence_ holding Close disabled until the identifiers
 * have been read. Closing goes through closeEvent: a running firmware update blocks it, unsaved
 * edits are asked about, and FormCloseQuery closes the link before SaveStore writes the ini file;
 * the destructor does both when no close event came first.
 */
#include "app/TQVServMainF.h"

#include "app/ConfigPanel.h"
#include "app/EventsPage.h"
#include "app/FirmwarePage.h"
#include "app/InOutPage.h"
#include "app/PhoneTableWidget.h"
#include "app/ScriptPage.h"
#include "app/SetupPage.h"
#include "app/DeviceClockWidget.h"
#include "app/StatusPanel.h"
#include "app/VoiceRecorderWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSysInfo>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/BusyIndicator.h"
#include "app/ButtonWidth.h"
#include "app/CommissioningView.h"
#include "app/MainMenus.h"
#include "app/MonitorDocking.h"
#include "app/PortPanel.h"
#include "app/ChoiceLists.h"
#include "app/DeviceButtons.h"
#include "app/GatingApplier.h"
#include "app/GuiPrompts.h"
#include "app/LanguageApplier.h"
#include "app/LanguageFlags.h"
#include "app/Notices.h"
#include "app/QtTranslations.h"
#include "app/NamedControls.h"
#include "app/ProcessFormats.h"
#include "app/ServiceReportDialog.h"
#include "app/SettingsFolder.h"
#include "app/TTransferViewM.h"
#include "firmware/FirmwareUpdate.h"
#include "i18n/Texts.h"
#include "link/TransportFactory.h"
#include "numbers/NumbersMT.h"
#include "tool/StoredPlacement.h"
#include "tool/WindowStore.h"
#include "reportpdf/ReportPdf.h"

namespace corvex {
namespace {

// The phone-number table has a page of its own after the settings, so that both get the
// window's full height.
const char* const kTabPages[] = {"SetupTab",         "NumbersTab",     "InTab",
                                 "EventsTab",        "CommissioningTab", "ScriptTabSheet",
                                 "FirmwareUpdaterTab"};
// Parallel to kTabPages: entry i is the text id of page i's tab caption.
const int kTabTextIds[] = {1, 1410, 2, 3, 2040, 4, 5};


}  // namespace

// Relies on ownPrompts_, prompts_, tool_ and session_ being initialised in that order: a
// GuiPrompts is made only when no prompts are passed in, and prompts_ then points at it.
TQVServMainF::TQVServMainF(Prompts* prompts, QWidget* parent)
    : QMainWindow(parent),
      ownPrompts_(prompts ? nullptr : std::make_unique<GuiPrompts>(this)),
      prompts_(prompts ? prompts : ownPrompts_.get()),
      tool_(std::make_unique<ServiceTool>(*prompts_)),
      session_(&tool_->GetSession()) {
    setObjectName(QStringLiteral("QVServMainF"));
    ProcessFormats::Apply();
    // Whether the settings folder was new is taken here and passed to the monitor docking below,
    // which adjusts its width on layout only then.
    const bool folderCreated = SettingsFolder::Create();
    SettingsFolder::NoteHidden();
    BuildControls();
    BuildPages();
    // On the pages' panel rather than the window: a docked monitor then adds to the minimum
    // instead of squeezing the pages.
    mainP_->setMinimumSize(kMinWidth, kMinHeight);
    resize(kMinWidth, kMinHeight);

    // The default language builds the code-carrying lists; the stored one follows below.
    {
        // The language box is already connected to ApplyLanguage in BuildControls; blocking its
        // signals keeps this index change from applying a language before the pages exist.
        const QSignalBlocker quiet(languageCBox_);
        languageCBox_->setCurrentIndex(Texts::English);
    }
    session_->GetTexts().SetLanguageIndex(Texts::English);
    // Lists are rebuilt with English texts and the current gating; the stored language is applied
    // later by FormCreate.
    ChoiceLists::RebuildAll(this, session_->GetTexts(), session_->Identity().CurrentGating());

    // Nothing runs and no maintenance button works until a link is open.
    portPanel_->Busy()->SetRunning(false);
    EnableMaintenanceButtons(false);

    docking_->SetAdjustWidthOnLayout(folderCreated);

    tabset_->setCurrentWidget(TabPage(QStringLiteral("SetupTab")));
    ChoiceLists::SelectCode(this, QStringLiteral("GprsTypeNetworkCBox"), 0);

    Session& s = *session_;
    connect(&s, &Session::linkStateChanged, this, &TQVServMainF::OnLinkStateChanged);
    connect(&s, &Session::operationInProgressChanged, this, &TQVServMainF::OnOperationInProgressChanged);
    connect(&s, &Session::bootloaderViewChanged, this, &TQVServMainF::SetBootloaderView);
    connect(&s, &Session::monitorCaptionChanged, this, &TQVServMainF::SetMonitorCaption);
    // The channel's busy flag drives the indicator directly, without passing through this window.
    connect(&s.Channel(), &CommandChannel::busyChanged, portPanel_->Busy(), &BusyIndicator::SetRunning);
    portPanel_->Busy()->Watch(s);
    connect(&s.Identity(), &DeviceIdentity::identityApplied, this, &TQVServMainF::OnIdentityApplied);
    connect(&s.Identity(), &DeviceIdentity::fieldsChanged, this, &TQVServMainF::OnFieldsChanged);

    // Window-wide, and Qt lets the floating monitor share its main window's shortcuts, so the
    // key works in either window.
    auto* toggleMonitor = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
    toggleMonitor->setContext(Qt::WindowShortcut);
    connect(toggleMonitor, &QShortcut::activated, this, &TQVServMainF::FormKeyPress);

    WatchFirmwareUpdate();
    // The window with its menu bar is 800 x 700 at least; the bar's height is known once its
    // titles are set.
    ApplyLanguage();
    // The panel's minimum height is reduced by the menu bar's height, so the whole window keeps
    // kMinHeight: a 24 px bar leaves the panel 24 px less.
    mainP_->setMinimumSize(kMinWidth, kMinHeight - menuBar()->sizeHint().height());
    // RestoreStore sets the stored language with signals blocked, so FormCreate's ApplyLanguage is
    // what shows it; ChooseStartPort comes last because it reads the port RestoreStore stored.
    RestoreStore();
    FormCreate();
    ChooseStartPort();
}

TQVServMainF::~TQVServMainF() {
    // A window destroyed without a close event still closes its link here; SaveStore runs in any
    // case, so a closed window saves twice.
    if (!closed_) FormCloseQuery();
    SaveStore();
    // The monitor and the window's own handlers must not hear from a session that goes away.
    session_->disconnect(this);
    session_->Channel().disconnect(this);
    session_->Identity().disconnect(this);
    // The docking is released only after all session connections to this window are cut.
    docking_->Release();
}

TTransferViewM* TQVServMainF::Monitor() const { return docking_->Monitor(); }

void TQVServMainF::BuildControls() {
    // mainP_ is made first: every builder below parents its widgets to it.
    mainP_ = Named(new QWidget(this), "MainP");
    auto* main = new QVBoxLayout(mainP_);
    // Tight vertically: at 800 x 700 every pixel of height goes to the pages.
    main->setContentsMargins(10, 4, 10, 6);
    main->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    portPanel_ = new PortPanel(mainP_);
    connect(portPanel_, &PortPanel::openCloseClicked, this, &TQVServMainF::CommOpenCloseBtnClick);
    top->addWidget(portPanel_);
    top->addStretch(1);
    auto* language = new QHBoxLayout;
    language->setSpacing(6);
    langL_ = Named(new QLabel(mainP_), "LangL");
    languageCBox_ = Named(new QComboBox(mainP_), "LanguageCBox");
    const char* const langItems[] = {"BG", "ENG", "LT"};
    // Item i's index is the language index that ApplyLanguage passes to the texts and
    // translations, and that SaveStore stores.
    for (int i = 0; i < 3; ++i) languageCBox_->addItem(LanguageFlags::Icon(i), QLatin1String(langItems[i]));
    languageCBox_->setIconSize(QSize(16, 16));
    langL_->setBuddy(languageCBox_);
    language->addWidget(langL_);
    language->addWidget(languageCBox_);
    auto* languageBox = new QVBoxLayout;
    languageBox->addStretch(1);
    languageBox->addLayout(language);
    languageBox->addSpacing(10);
    top->addLayout(languageBox);
    main->addLayout(top);

    main->addWidget(BuildDeviceInfo());

    tabset_ = Named(new QTabWidget(mainP_), "Tabset");
    // Tab titles are never shortened; when they do not fit, scroll arrows appear instead.
    tabset_->tabBar()->setElideMode(Qt::ElideNone);
    tabset_->setUsesScrollButtons(true);
    for (int i = 0; i < int(std::size(kTabPages)); ++i) {
        auto* page = Named(new QWidget(tabset_), kTabPages[i]);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(8, 6, 8, 6);
        // Pages are made in kTabPages order with English captions, so TabPage finds each by its
        // object name.
        tabset_->addTab(page, Texts::Text(kTabTextIds[i], Texts::English));
    }
    connect(tabset_, &QTabWidget::currentChanged, this, &TQVServMainF::TabsetChange);
    main->addWidget(tabset_, 1);

    bottomPanel_ = BuildBottomPanel();
    main->addWidget(bottomPanel_);

    setCentralWidget(mainP_);
    // The docking needs mainP_ as central widget and the session's monitor; BuildMenus follows,
    // and BuildPages later uses the menus it makes.
    docking_ = new MonitorDocking(*this, session_->Monitor(), mainP_);
    BuildMenus();
    // Connected after the combo is filled and the menus built, so neither step applies a language.
    connect(languageCBox_, &QComboBox::currentIndexChanged, this,
            &TQVServMainF::LanguageCBoxPropertiesEditValueChanged);
    // Runs last, when the port panel, identity fields, tabs and maintenance buttons all exist.
    SetTabOrder();
}

// Two rows: the identity caption in bold, then the serial number, SIM and operator fields with
// their labels.
QWidget* TQVServMainF::BuildDeviceInfo() {
    auto* box = Named(new QFrame(mainP_), "DevInfoP");
    box->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(10, 3, 10, 3);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);

    auto* devInfoLbl = Named(new QLabel(box), "DevInfoLbl");
    devInfoCaptionLbl_ = Named(new QLabel(box), "DevInfoCaptionLbl");
    devInfoCaptionLbl_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The unit's own text: never read as markup.
    devInfoCaptionLbl_->setTextFormat(Qt::PlainText);
    // Ignored horizontally, so a long identity text is cut by its column instead of widening the
    // window.
    devInfoCaptionLbl_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont strong = devInfoCaptionLbl_->font();
    strong.setBold(true);
    devInfoCaptionLbl_->setFont(strong);

    // Each field is read-only, takes at most 63 characters and is fixed to its sample's width plus
    // 16 px.
    const auto identifier = [box](const char* name, const QString& sample) {
        auto* e = Named(new QLineEdit(box), name);
        e->setReadOnly(true);
        e->setMaxLength(63);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(sample) + 16);
        return e;
    };
    // The sample texts only size the fields; the real values arrive through OnFieldsChanged.
    serialNumEdit_ = identifier("SerialNumEdit", QStringLiteral("CVX0012345678"));
    simEdit_ = identifier("SIMEdit", QStringLiteral("893590199001234567890"));
    copEdit_ = identifier("COPEdit", QStringLiteral("2840100"));
    auto* serialNumL = Named(new QLabel(box), "SerialNumL");
    serialNumL->setBuddy(serialNumEdit_);
    auto* simL = Named(new QLabel(QStringLiteral("SIM"), box), "SIML");
    simL->setBuddy(simEdit_);
    auto* copL = Named(new QLabel(QStringLiteral("COP"), box), "COPL");
    copL->setBuddy(copEdit_);

    grid->addWidget(devInfoLbl, 0, 0);
    grid->addWidget(devInfoCaptionLbl_, 0, 1);
    auto* ids = new QHBoxLayout;
    ids->setSpacing(6);
    ids->addWidget(serialNumL);
    ids->addWidget(serialNumEdit_);
    ids->addSpacing(16);
    ids->addWidget(simL);
    ids->addWidget(simEdit_);
    ids->addSpacing(16);
    ids->addWidget(copL);
    ids->addWidget(copEdit_);
    ids->addStretch(1);
    grid->addLayout(ids, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    return box;
}

// The status box takes the stretch of the row; the configuration box keeps the width of its button
// column.
QWidget* TQVServMainF::BuildBottomPanel() {
    auto* panel = new QWidget(mainP_);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    sysStatusGB_ = Named(new QGroupBox(panel), "SysStatusGB");
    auto* status = new QVBoxLayout(sysStatusGB_);
    status->setContentsMargins(10, 4, 10, 6);
    row->addWidget(sysStatusGB_, 1);

    confGBox_ = Named(new QGroupBox(panel), "ConfGBox");
    auto* grid = new QGridLayout(confGBox_);
    grid->setContentsMargins(10, 4, 10, 6);
    grid->setSpacing(4);
    const char* const names[] = {"RestartBtn", "FactorySettingsBtn", "ReadFromFileBtn", "SaveToFileBtn"};
    const int ids[] = {108, 109, 110, 111};
    for (int i = 0; i < 4; ++i) {
        auto* b = Named(new QPushButton(confGBox_), names[i]);
        ReserveTextWidth(b, {ids[i]});
        // One column, so that the status panel beside it gets the width of its indicators.
        grid->addWidget(b, i, 0);
    }
    row->addWidget(confGBox_);
    return panel;
}

// Tab order runs through the port panel's chain, the language box, the three identity fields and
// the tabs, then the maintenance buttons that exist, in the order DeviceButtons lists them.
void TQVServMainF::SetTabOrder() {
    QList<QWidget*> chain = portPanel_->TabChain();
    chain += {languageCBox_, serialNumEdit_, simEdit_, copEdit_, tabset_};
    for (qsizetype i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
    QWidget* last = tabset_;
    for (const QString& name : DeviceButtons::Maintenance())
        if (auto* b = findChild<QPushButton*>(name)) {
            setTabOrder(last, b);
            last = b;
        }
}

// Searches by object name and returns nullptr when none matches; callers use the result directly,
// so the names passed must be those of kTabPages.
QWidget* TQVServMainF::TabPage(const QString& objectName) const {
    for (int i = 0; i < tabset_->count(); ++i)
        if (tabset_->widget(i)->objectName() == objectName) return tabset_->widget(i);
    return nullptr;
}

// Needs BuildControls to have run: it fills sysStatusGB_ and the tab pages and adds an item to
// menus_.
void TQVServMainF::BuildPages() {
    auto* setup = new SetupPage(*tool_);
    phoneTable_ = new PhoneTableWidget(*tool_);
    auto* recorder = new VoiceRecorderWidget(tool_->Voice());
    auto* clock = new DeviceClockWidget(tool_->Clock());
    setup->SetVoiceRecorderWidget(recorder);
    setup->SetClockWidget(clock);
    connect(this, &TQVServMainF::languageApplied, recorder, &VoiceRecorderWidget::Retranslate);
    connect(this, &TQVServMainF::languageApplied, clock, &DeviceClockWidget::Retranslate);
    // The status panel is reparented into the status group box by the layout.
    auto* status = new StatusPanel(*tool_);
    sysStatusGB_->layout()->addWidget(status);
    connect(this, &TQVServMainF::languageApplied, status, &StatusPanel::Retranslate);
    TabPage(QStringLiteral("SetupTab"))->layout()->addWidget(setup);
    TabPage(QStringLiteral("NumbersTab"))->layout()->addWidget(phoneTable_);
    TabPage(QStringLiteral("InTab"))->layout()->addWidget(new InOutPage(*tool_));
    auto* script = new ScriptPage(*tool_);
    TabPage(QStringLiteral("ScriptTabSheet"))->layout()->addWidget(script);
    // The configuration panel gets the script page and the tool; it is not placed on a tab here.
    configPanel_ = new ConfigPanel(*this, *tool_, *script);
    TabPage(QStringLiteral("EventsTab"))->layout()->addWidget(new EventsPage(*tool_, this));
    auto* commissioning = new CommissioningView(*tool_, *prompts_);
    commissioning_ = commissioning;
    TabPage(QStringLiteral("CommissioningTab"))->layout()->addWidget(commissioning);
    connect(this, &TQVServMainF::languageApplied, commissioning, &CommissioningView::Retranslate);
    connect(this, &TQVServMainF::gatingApplied, commissioning, &CommissioningView::ApplyGating);
    connect(menus_->AddFileItem("SaveCurvesMI"), &QAction::triggered, commissioning,
            &CommissioningView::SaveCurvesMIClick);
    // With a seventh page the tabs no longer fit 800 px in Bulgarian: the page is shown from the
    // View menu while a unit is commissioned.
    NamedControls(this).SetVisible(QStringLiteral("CommissioningTab"), false);
    // The commissioning item is added only when a menu named "ViewMenu" exists.
    if (auto* view = findChild<QMenu*>(QStringLiteral("ViewMenu"))) {
        auto* item = view->addAction(QString());
        item->setObjectName(QStringLiteral("CommissioningMI"));
        item->setCheckable(true);
        // Checking shows the page and switches to it; unchecking only hides it.
        connect(item, &QAction::toggled, this, [this](bool on) {
            NamedControls(this).SetVisible(QStringLiteral("CommissioningTab"), on);
            if (on) tabset_->setCurrentWidget(TabPage(QStringLiteral("CommissioningTab")));
        });
    }
    auto* firmwarePage = new FirmwarePage(*tool_, *prompts_);
    TabPage(QStringLiteral("FirmwareUpdaterTab"))->layout()->addWidget(firmwarePage);
    connect(this, &TQVServMainF::languageApplied, firmwarePage, &FirmwarePage::ShowUnitState);
    // The grid translates itself: its lookup lists live in the core.
    connect(this, &TQVServMainF::languageApplied, this, [this] {
        tool_->Numbers().RetranslateLookups();
        phoneTable_->Retranslate();
    });
}

void TQVServMainF::RestoreStore() {
    QSettings s(SettingsFolder::MainWindowIni(), QSettings::IniFormat);
    const StoredPlacement placement =
        StoredPlacement::Read(s, QStringLiteral("QVServMainF"), QSize(kMinWidth, kMinHeight),
                              QSize(kMinWidth, kMinHeight), [](QPoint at) { return QGuiApplication::screenAt(at); });
    resize(placement.size);
    // The window is moved only when a stored position came back.
    if (placement.topLeft) move(*placement.topLeft);
    // The number of languages bounds the stored index; English is the default.
    const WindowStore stored = WindowStore::Read(s, languageCBox_->count(), Texts::English);
    // Maximized after the resize, so the stored size stays as the normal geometry.
    if (stored.maximized) setWindowState(Qt::WindowMaximized);
    storedMainPWidth_ = stored.mainPWidth;
    if (!stored.numbersGrid.isEmpty()) phoneTable_->SetColumnWidths(stored.numbersGrid);
    docking_->SetDockChecked(stored.dockChecked);
    docking_->SetVisibleChecked(stored.transferViewVisible);
    storedPortType_ = stored.portType;
    storedPortName_ = stored.portName;
    // Blocked as in the constructor, so the stored language is shown only by the ApplyLanguage in
    // FormCreate.
    const QSignalBlocker quiet(languageCBox_);
    languageCBox_->setCurrentIndex(stored.language);
}

void TQVServMainF::SaveStore() {
    QSettings s(SettingsFolder::MainWindowIni(), QSettings::IniFormat);
    // While maximized or full screen the normal geometry is saved, so the next start restores the
    // unmaximized size; the maximized flag is saved on its own.
    const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : QRect(pos(), size());
    s.setValue(QStringLiteral("QVServMainF/Left"), normal.left());
    s.setValue(QStringLiteral("QVServMainF/Top"), normal.top());
    s.setValue(QStringLiteral("QVServMainF/Width"), normal.width());
    s.setValue(QStringLiteral("QVServMainF/Height"), normal.height());
    s.setValue(QStringLiteral("QVServMainF/Maximized"), isMaximized());
    s.setValue(QStringLiteral("MainP/Width"), mainP_->width());
    s.setValue(QStringLiteral("DockCB/Checked"), docking_->DockChecked());
    s.setValue(QStringLiteral("TransferViewVisibleCB/Checked"), docking_->VisibleChecked());
    s.setValue(QStringLiteral("LanguageCBox/ItemIndex"), languageCBox_->currentIndex());
    // The port is stored only once remembered; an empty name leaves the stored name as it was.
    if (portRemembered_) {
        s.setValue(QStringLiteral("Port/Type"), portPanel_->UsbChosen() ? QStringLiteral("USB") : QStringLiteral("COM"));
        const QString portName = portPanel_->PortName();
        if (!portName.isEmpty()) s.setValue(QStringLiteral("Port/Name"), portName);
    }
    const QMap<QString, int> widths = phoneTable_->ColumnWidths();
    s.beginGroup(QStringLiteral("NumbersGrid"));
    // One key per column of the numbers grid, inside its own group.
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) s.setValue(it.key(), it.value());
    s.endGroup();
    // Written out before the docking saves its own settings and the folder is hidden again.
    s.sync();
    docking_->SaveStore();
    SettingsFolder::KeepHidden();
}

void TQVServMainF::FormCreate() {
    setWindowTitle(Title());
    // The pages stay disabled until a link is open.
    tabset_->setEnabled(false);
    docking_->Monitor()->SetDocked(docking_->DockChecked());
    ApplyLanguage();
    ChoiceLists::SelectCode(this, QStringLiteral("Out1NumModeCBox"), 1);
    ChoiceLists::SelectCode(this, QStringLiteral("Out3NumModeCBox"), 1);
    ChoiceLists::SelectCode(this, QStringLiteral("Out2NumModeCBox"), 3);
    ChoiceLists::SelectCode(this, QStringLiteral("AcknowledgeSMSCBox"), 1);
    // Every checkbox with this name is cleared, not only the first found.
    for (QCheckBox* b : findChildren<QCheckBox*>(QStringLiteral("SmsReplyToUnknown"))) b->setChecked(false);
    tabset_->setCurrentWidget(TabPage(QStringLiteral("SetupTab")));
    // The script page is shown only while the monitor's visibility box is checked.
    NamedControls(this).SetVisible(QStringLiteral("ScriptTabSheet"), docking_->VisibleChecked());
    // Starts in the disconnected look: cleared identity, disabled buttons and tabs.
    ShowDisconnected();
}

void TQVServMainF::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The docking gets the stored panel width at the first show only, when the window's geometry
    // is known.
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TQVServMainF::FormShow() {
    docking_->FormShow(storedMainPWidth_);
}

void TQVServMainF::closeEvent(QCloseEvent* event) {
    // During an update the window never closes here; if the user agrees to stop, a one-time
    // connection closes it once the update has finished.
    if (tool_->Firmware().Running()) {
        // The window closes once the update has ended; until then nothing is pulled away.
        if (StopUpdateFirst())
            connect(&tool_->Firmware(), &FirmwareUpdate::finished, this,
                    [this] { QTimer::singleShot(0, this, &QWidget::close); }, Qt::SingleShotConnection);
        event->ignore();
        return;
    }
    // No question after CloseDiscardingEdits or when the window was already closed.
    if (!closeWithoutAsking_ && !closed_ && AskAboutUnsavedEdits() == UnsavedEdits::Cancel) {
        event->ignore();
        return;
    }
    // The link is closed before the settings are written.
    FormCloseQuery();
    SaveStore();
    event->accept();
}

void TQVServMainF::FormCloseQuery() {
    // Set first, so the destructor does not run this again.
    closed_ = true;
    if (ownPrompts_) ownPrompts_->SetWindowClosed(true);
    docking_->FormCloseQuery();
    if (session_->LinkActive()) session_->CloseLink();
}

void TQVServMainF::ApplyLanguage() {
    // The texts take the new language first, because the appliers and menus below read from them.
    session_->GetTexts().SetLanguageIndex(languageCBox_->currentIndex());
    // The Qt translations object is made on first use only.
    if (!qtTranslations_) qtTranslations_ = std::make_unique<QtTranslations>();
    qtTranslations_->Apply(languageCBox_->currentIndex());
    LanguageApplier::Apply(this, session_->GetTexts(), session_->Identity().CurrentGating());
    menus_->Retranslate();
    // Pages connected to languageApplied retranslate themselves after the window's own controls.
    emit languageApplied(languageCBox_->currentIndex());
}

void TQVServMainF::ApplyGating() {
    // The signal lets the commissioning page follow the gating after the window's controls have.
    GatingApplier::Apply(this, session_->Identity().CurrentGating(), session_->GetTexts());
    emit gatingApplied();
}

void TQVServMainF::LanguageCBoxPropertiesEditValueChanged() {
    ApplyLanguage();
}

void TQVServMainF::SetTitleNote(const QString& note) {
    titleNote_ = note;
    // The identity is shown in the title only while linked.
    setWindowTitle(Title(Linked() ? session_->Identity().IdentityText() : QString()));
}

// Parts are joined as caption, " - " identity and " (" note ")": caption "A", identity "B", note
// "C" give "A - B (C)"; empty parts are left out.
QString TQVServMainF::Title(const QString& identity) const {
    QString title = ProcessFormats::Caption();
    if (!identity.isEmpty()) title += QStringLiteral(" - ") + identity;
    if (!titleNote_.isEmpty()) title += QStringLiteral(" (") + titleNote_ + QLatin1Char(')');
    return title;
}

bool TQVServMainF::OpenComPort(const QString& portName) {
    // Returns false without touching the port choice when a link is already active; otherwise
    // follows the same path as the open button.
    if (session_->LinkActive()) return false;
    portPanel_->ChooseCom(portName);
    CommOpenCloseBtnClick();
    return Linked();
}

void TQVServMainF::ChooseStartPort() {
    if (session_->LinkActive()) return;
    // USB unless "COM" was stored or no USB unit is present: stored "USB" with no unit attached
    // starts on COM.
    const bool usb = storedPortType_ != QLatin1String("COM") && session_->UsbUnitPresent();
    portPanel_->ChooseStart(usb, storedPortName_);
}

TQVServMainF::UnsavedEdits TQVServMainF::AskAboutUnsavedEdits() {
    const NumbersMT& rows = tool_->Numbers().Model();
    bool rowsChanged = false;
    // Stops at the first changed row.
    for (int row = 0; row < rows.Count() && !rowsChanged; ++row) rowsChanged = rows.At(row).recIsChanged != 0;
    if (!rowsChanged && !tool_->Settings().HasEdits()) return UnsavedEdits::None;
    const int choice = prompts_->Choose(session_->Tx(1411),
                                        {session_->Tx(1412), session_->Tx(1413), session_->Tx(1414)});
    // A save that was not completed keeps the window as it is.
    if (choice == 0) return configPanel_->SaveToFileBtnClick() ? UnsavedEdits::Discard : UnsavedEdits::Cancel;
    return choice == 1 ? UnsavedEdits::Discard : UnsavedEdits::Cancel;
}

void TQVServMainF::CloseDiscardingEdits() {
    // Makes closeEvent skip the question about unsaved edits.
    closeWithoutAsking_ = true;
    close();
}

void TQVServMainF::CommOpenCloseBtnClick() {
    // While an update runs the button only offers to stop it; the link is left as it is.
    if (tool_->Firmware().Running()) {
        StopUpdateFirst();
        return;
    }
    if (portPanel_->ShowsClose()) {
        // Closing asks about unsaved edits first; cancelling keeps the link open.
        if (AskAboutUnsavedEdits() == UnsavedEdits::Cancel) return;
        session_->CloseLink();
        return;
    }
    if (portPanel_->UsbChosen()) {
        const QString port = ChooseUsbUnit();
        // An empty port means the unit choice was cancelled, and nothing is opened.
        if (!port.isEmpty()) session_->OpenUsbLink(port, connectTimeoutMs_, true, true);
    } else if (portPanel_->ComChosen()) {
        session_->OpenComLink(portPanel_->PortName(), connectTimeoutMs_);
    }
}

void TQVServMainF::WatchFirmwareUpdate() {
    FirmwareUpdate& update = tool_->Firmware();
    // Any phase but Idle locks the port choice; Connecting is left to OnLinkStateChanged.
    connect(&update, &FirmwareUpdate::phaseChanged, this, [this](FirmwareUpdate::Phase phase) {
        if (phase != FirmwareUpdate::Phase::Idle) {
            LockPortForUpdate();
            return;
        }
        // The update has ended: the port panel shows the link as it is.
        if (session_->State() == Session::LinkState::Connected)
            ShowConnected();
        else if (session_->State() != Session::LinkState::Connecting)
            ShowDisconnected();
    });
    // The loader switch drops and restores the link; the panel stays locked through it.
    connect(session_, &Session::linkStateChanged, this, &TQVServMainF::LockPortForUpdate);
    connect(&update, &FirmwareUpdate::finished, this, [this](const FirmwareUpdate::Result& r) {
        if (r.outcome != FirmwareUpdate::Outcome::Done) return;
        // The unit runs its new firmware: read it as after opening the link (identity,
        // identifiers, settings), so the window shows what the unit now is.
        QTimer::singleShot(0, this, [this] {
            if (session_->State() == Session::LinkState::Connected && !session_->OperationInProgress())
                session_->AfterConnect(session_->PortName(), connectTimeoutMs_);
        });
    });
}

void TQVServMainF::LockPortForUpdate() {
    // Does nothing unless an update is running.
    if (!tool_->Firmware().Running()) return;
    portPanel_->LockChoice();
}

// Returns true as soon as the stop is requested; it does not wait for the update to end.
bool TQVServMainF::StopUpdateFirst() {
    if (!prompts_->Confirm(session_->Tx(1111))) return false;
    tool_->Firmware().Stop();
    return true;
}

QString TQVServMainF::ChooseUsbUnit() {
    const QList<UsbUnitInfo> units = ListUsbUnits();
    // With fewer than two units, zero included, the default USB port name is returned without
    // asking.
    if (units.size() < 2) return kUsbPortName;
    QStringList answers;
    for (const UsbUnitInfo& u : units)
        answers.append(QStringLiteral("%1 (%2)").arg(u.serial.isEmpty() ? QStringLiteral("-") : u.serial, u.path));
    answers.append(QStringLiteral("Cancel"));
    const int choice = prompts_->Choose(session_->Tx(1110), answers);
    // The cancel answer has index units.size(), so it and a negative answer return an empty name.
    if (choice < 0 || choice >= units.size()) return {};
    // A unit without a serial number can only be reached as the first one.
    return UsbPortNameFor(units[choice].serial);
}

void TQVServMainF::RBClick() { portPanel_->RBClick(); }

void TQVServMainF::RefreshBtnClick() { portPanel_->RefreshBtnClick(); }

void TQVServMainF::EnableDeviceButtons(bool allowed) {
    const NamedControls controls(this);
    // Page-dependent buttons need both the link and a page other than the firmware or script page.
    const bool pageAllowed = allowed && FileButtonsPageAllowed();
    for (const QString& name : DeviceButtons::PageDependent()) controls.SetEnabled(name, pageAllowed);
    for (const QString& name : DeviceButtons::PageIndependent()) controls.SetEnabled(name, allowed);
}

void TQVServMainF::EnableMaintenanceButtons(bool allowed) {
    const NamedControls controls(this);
    for (const QString& name : DeviceButtons::Maintenance()) controls.SetEnabled(name, allowed);
}

bool TQVServMainF::FileButtonsPageAllowed() const {
    // With no current page the name is empty and the buttons are allowed.
    const QWidget* page = tabset_->currentWidget();
    const QString name = page ? page->objectName() : QString();
    return name != QLatin1String("FirmwareUpdaterTab") && name != QLatin1String("ScriptTabSheet");
}

void TQVServMainF::SetBootloaderView(bool bootloader) {
    const NamedControls controls(this);
    // Leaving the bootloader view enables the three settings pages again but leaves the firmware
    // and script pages as they were.
    controls.SetEnabled(QStringLiteral("SetupTab"), !bootloader);
    controls.SetEnabled(QStringLiteral("NumbersTab"), !bootloader);
    controls.SetEnabled(QStringLiteral("InTab"), !bootloader);
    if (!bootloader) return;
    controls.SetEnabled(QStringLiteral("FirmwareUpdaterTab"), true);
    controls.SetEnabled(QStringLiteral("ScriptTabSheet"), true);
    controls.SetEnabled(QStringLiteral("ScriptUploadBtn"), true);
    tabset_->setCurrentWidget(TabPage(QStringLiteral("FirmwareUpdaterTab")));
}

void TQVServMainF::TabsetChange() {
    // The commissioning page shows the signal and the voltages itself, as curves: it takes the
    // status panel's height for them and its checks (800 x 700 holds them then in every language).
    if (bottomPanel_) bottomPanel_->setVisible(tabset_->currentWidget() != TabPage(QStringLiteral("CommissioningTab")));
    // The file buttons talk to the device too: they wait for a running operation like the rest.
    const bool allowed = FileButtonsPageAllowed() && Linked() && !session_->OperationInProgress();
    const NamedControls controls(this);
    controls.SetEnabled(QStringLiteral("ReadFromFileBtn"), allowed);
    controls.SetEnabled(QStringLiteral("SaveToFileBtn"), allowed);
    // While an operation runs the device buttons stay as OnOperationInProgressChanged left them.
    if (!session_->OperationInProgress()) EnableDeviceButtons(Linked());
}

void TQVServMainF::ShowConnected() {
    const NamedControls controls(this);
    controls.SetEnabled(QStringLiteral("FWUpdBtn"), true);
    controls.SetEnabled(QStringLiteral("StopUpdBtn"), false);
    tabset_->setEnabled(true);
    EnableMaintenanceButtons(true);
    portPanel_->ShowConnected(session_->Tx(102));
    SetBootloaderView(false);
    // The identifiers are still being read: the buttons wait for the end of the sequence.
    EnableDeviceButtons(!session_->OperationInProgress());
    // Ends by recomputing the page-dependent file buttons for the current page.
    TabsetChange();
}

void TQVServMainF::ShowDisconnected() {
    // The disconnected caption is set before every control that needs a link is disabled.
    portPanel_->ShowDisconnected(session_->Tx(101));
    // Without a link no device button does anything useful, wherever it sits.
    EnableDeviceButtons(false);
    const NamedControls controls(this);
    controls.SetEnabled(QStringLiteral("FWUpdBtn"), false);
    tabset_->setEnabled(false);
    EnableMaintenanceButtons(false);
    controls.SetEnabled(QStringLiteral("GetEvetsExecBtn"), false);
    setWindowTitle(Title());
    // Identity and identifiers are cleared, so nothing of the last unit stays shown.
    devInfoCaptionLbl_->clear();
    devInfoCaptionLbl_->setToolTip(QString());
    serialNumEdit_->clear();
    simEdit_->clear();
    copEdit_->clear();
    controls.SetVisible(QStringLiteral("EN8128LoadedL"), false);
    controls.SetVisible(QStringLiteral("EN8128LoadedInOutsL"), false);
}

void TQVServMainF::OnLinkStateChanged(Session::LinkState state) {
    switch (state) {
        case Session::LinkState::Disconnected:
        case Session::LinkState::UsbLost:
            // A lost or closed link also ends a connect sequence that was still reading.
            connectSequence_ = false;
            ShowDisconnected();
            break;
        case Session::LinkState::Connecting:
            // Set here and cleared when the first operation after connecting ends, which enables
            // Close.
            connectSequence_ = true;
            portPanel_->ShowConnecting();
            break;
        case Session::LinkState::Connected:
            ShowConnected();
            // Close is offered once the identifiers have been read.
            portPanel_->SetOpenCloseEnabled(!connectSequence_);
            portPanel_->LightLampForLink();
            break;
    }
}

void TQVServMainF::OnOperationInProgressChanged(bool busy) {
    // A running operation disables every device button, whatever the page.
    if (busy) {
        EnableDeviceButtons(false);
        return;
    }
    if (connectSequence_) {
        connectSequence_ = false;
        portPanel_->SetOpenCloseEnabled(true);
    }
    // Buttons are re-enabled only while linked; ShowDisconnected keeps them off otherwise.
    if (Linked()) EnableDeviceButtons(true);
}

void TQVServMainF::OnIdentityApplied() {
    const QString identity = session_->Identity().IdentityText();
    setWindowTitle(Title(identity));
    devInfoCaptionLbl_->setText(identity);
    devInfoCaptionLbl_->setToolTip(identity);
    // The gating follows the identity, so controls are gated for the unit just identified.
    ApplyGating();
}

void TQVServMainF::OnFieldsChanged() {
    const DeviceIdentity& id = session_->Identity();
    serialNumEdit_->setText(id.SerialNumber());
    simEdit_->setText(id.SimId());
    copEdit_->setText(id.OperatorId());
    // The start of each value stays visible in its fixed-width field.
    for (QLineEdit* e : {serialNumEdit_, simEdit_, copEdit_}) e->setCursorPosition(0);
}

void TQVServMainF::SetMonitorCaption(const QString& caption) { docking_->SetCaption(caption); }

void TQVServMainF::FormKeyPress() { docking_->FormKeyPress(); }

void TQVServMainF::DockMonitor(bool docked) { docking_->DockMonitor(docked); }

void TQVServMainF::BuildMenus() {
    MainMenus::Hooks hooks;
    hooks.serviceReport = [this] { ServiceReportMIClick(); };
    hooks.about = [this] { ShowAbout(); };
    hooks.toggleMonitor = [this] { FormKeyPress(); };
    // Setting the combo index fires its connection, so a language chosen from the menu goes
    // through ApplyLanguage like one chosen in the box.
    hooks.chooseLanguage = [this](int language) { languageCBox_->setCurrentIndex(language); };
    hooks.showPage = [this](const QString& page) { tabset_->setCurrentWidget(TabPage(page)); };
    hooks.currentPage = [this] { return tabset_->currentWidget() ? tabset_->currentWidget()->objectName() : QString(); };
    hooks.monitorShown = [this] { return docking_->Shown(); };
    hooks.language = [this] { return languageCBox_->currentIndex(); };
    hooks.linkOpen = [this] { return portPanel_->ShowsClose(); };
    menus_ = new MainMenus(*this, *session_, std::move(hooks));
}

QString TQVServMainF::ReadButtonOfPage() const { return menus_->ReadButtonOfPage(); }

QString TQVServMainF::UploadButtonOfPage() const { return menus_->UploadButtonOfPage(); }

void TQVServMainF::ServiceReportMIClick() {
    // Refused with a notice without a link or in bootloader mode; silently ignored while an
    // operation runs.
    if (!session_->LinkActive() || session_->Identity().BootloaderMode()) {
        prompts_->Information(session_->Tx(1768));
        return;
    }
    if (session_->OperationInProgress()) return;
    const DeviceIdentity& id = session_->Identity();
    // The suggested file lies in the last used folder and is named from the serial number when
    // known and the current time.
    ServiceReportDialog dialog(session_->GetTexts(), SettingsFolder::MainWindowIni(),
                               QDir(SettingsFolder::LastFileFolder())
                                   .filePath(ReportBuilder::SuggestedFileName(id.SerialNumberKnown() ? id.SerialNumber() : QString(),
                                                                              QDateTime::currentDateTime())),
                               this);
    if (dialog.exec() != QDialog::Accepted) return;
    dialog.Remember();
    // Read as one operation: the progress bar and Stop follow it like any other.
    ReportOptions options = dialog.Options();
    // What the commissioning page recorded this visit goes into "During the visit".
    if (commissioning_) options.visit = &commissioning_->Record();
    const ServiceReport report = ReportBuilder(*tool_).Make(options);
    // A report made earlier in the same minute is kept: the new one takes the next free name.
    const QString path = dialog.Overwrite() ? dialog.FilePath() : ReportBuilder::FreePath(dialog.FilePath());
    QString error;
    if (!ReportPdf::Write(report, path, &error)) {
        // The writer's error text replaces the "%s" in the message.
        prompts_->Error(session_->Tx(1763).replace(QStringLiteral("%s"), error));
        return;
    }
    SettingsFolder::RememberFileOf(path);
    QString question = session_->Tx(1762).replace(QStringLiteral("%s"), QDir::toNativeSeparators(path));
    const QStringList failed = report.FailedSectionTitles();
    // Failed sections are listed before the question whether to open the file.
    if (!failed.isEmpty())
        question = session_->Tx(1767).replace(QStringLiteral("%s"), failed.join(QStringLiteral(", "))) +
                   QStringLiteral("\n\n") + question;
    // The report is opened with the desktop's default viewer only when the user agrees.
    if (prompts_->Confirm(question)) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TQVServMainF::ShowAbout() {
    // The platform is told by Qt's kernel type: "winnt" on Windows.
    const bool windows = QSysInfo::kernelType() == QLatin1String("winnt");
    prompts_->Information(session_->Tx(1409).replace(QStringLiteral("%s"), ProcessFormats::VersionText()) +
                          QStringLiteral("\n\n") +
                          Notices::Text(session_->GetTexts(), windows,
                                        Notices::LicenceFolder(QCoreApplication::applicationDirPath())));
}

}  // namespace corvex
