#pragma once

#include <QMainWindow>

#include <memory>

#include "session/Session.h"
#include "tool/ServiceTool.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace corvex {

class CommissioningView;
class ConfigPanel;
class GuiPrompts;
class MainMenus;
class MonitorDocking;
class PhoneTableWidget;
class PortPanel;
class Prompts;
class QtTranslations;
class TTransferViewM;

// The main window: connection panel, tabs, configuration panel, system status, the menus and
// the communication monitor, composed of the parts in their own files (PortPanel,
// MonitorDocking, MainMenus). It owns one ServiceTool (the session and its features) and binds
// the controls to it. Enabling rules,
// version gating and language work by object name over the whole window, so controls that
// later pages add follow them without a change here.
class TQVServMainF : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 800;
    static constexpr int kMinHeight = 700;

    // Without prompts the window shows message boxes. Nothing is opened here.
    explicit TQVServMainF(Prompts* prompts = nullptr, QWidget* parent = nullptr);
    ~TQVServMainF() override;

    ServiceTool& GetTool() { return *tool_; }
    Session& GetSession() { return *session_; }
    TTransferViewM* Monitor() const;
    // The page of a tab ("SetupTab", "InTab", "EventsTab", "ScriptTabSheet", "FirmwareUpdaterTab");
    // each has an empty vertical layout for its content.
    QWidget* TabPage(const QString& objectName) const;

    // Texts, hints, patterns and choice lists of every control in the chosen language.
    void ApplyLanguage();
    // What the versions of the last identity reply switch on or off.
    void ApplyGating();

    // Time the device gets to answer the identity after the port opened.
    void SetConnectTimeoutMs(int ms) { connectTimeoutMs_ = ms; }
    int ConnectTimeoutMs() const { return connectTimeoutMs_; }
    // Added to the window title (the demo's "simulated unit").
    void SetTitleNote(const QString& note);
    // Chooses "COM:", puts the port name in the list and presses Open.
    bool OpenComPort(const QString& portName);
    // The port choice at start: the last one used, but COM while no unit is on USB.
    void ChooseStartPort();
    // A session with a simulated unit leaves the remembered port as it was.
    void SetPortRemembered(bool remembered) { portRemembered_ = remembered; }

    // Settings or phone rows were changed and not uploaded: what the user wants done with them
    // before the link or the window closes. (A "Save to file" choice joins these once the
    // configuration file can be written from here.)
    enum class UnsavedEdits { None, Discard, Cancel };
    UnsavedEdits AskAboutUnsavedEdits();
    // Closes without the question (SIGTERM, SIGINT): the edits are discarded.
    void CloseDiscardingEdits();

    void CommOpenCloseBtnClick();
    void RBClick();
    void RefreshBtnClick();
    void EnableDeviceButtons(bool allowed);
    void EnableMaintenanceButtons(bool allowed);
    void SetBootloaderView(bool bootloader);
    void ShowConnected();
    void ShowDisconnected();
    void SetMonitorCaption(const QString& caption);
    // Ctrl+D: shows or hides the monitor, and the script page with it.
    void FormKeyPress();
    // The button a menu item stands for on the current page ("ReadSetupBtn" for F5 on the
    // settings page); empty when the page has none.
    QString ReadButtonOfPage() const;
    QString UploadButtonOfPage() const;
    void TabsetChange();
    void DockMonitor(bool docked);

signals:
    // After the texts of the window were set; widgets that translate themselves listen here.
    void languageApplied(int languageIndex);
    // After the version-dependent controls followed an identity reply.
    void gatingApplied();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    // File, Device, View and Help: every item does what its button does, when that is allowed.
    void BuildMenus();
    void ShowAbout();
    // File -> "Service report...": the dialog, the report read from the unit, the PDF saved in
    // the last folder and offered to open.
    void ServiceReportMIClick();
    // The content of the "Device Setup" and "In/Out" pages.
    void BuildPages();
    QWidget* BuildDeviceInfo();
    QWidget* BuildBottomPanel();
    void RestoreStore();
    void SaveStore();
    void FormCreate();
    void FormShow();
    void FormCloseQuery();
    void SetTabOrder();

    void OnLinkStateChanged(Session::LinkState state);
    // A firmware update holds the port: its choice is locked and Close or closing the window
    // first asks whether to stop the update; after a confirmed update the unit is read afresh.
    void WatchFirmwareUpdate();
    void LockPortForUpdate();
    bool StopUpdateFirst();
    // "usb:SERIAL" of the unit the user picks when more than one is on USB; "USB" for one or
    // none; empty when the user cancelled.
    QString ChooseUsbUnit();
    void OnOperationInProgressChanged(bool busy);
    void OnIdentityApplied();
    void OnFieldsChanged();
    void LanguageCBoxPropertiesEditValueChanged();
    bool FileButtonsPageAllowed() const;
    bool Linked() const { return session_->State() == Session::LinkState::Connected; }

    std::unique_ptr<GuiPrompts> ownPrompts_;
    Prompts* prompts_;
    std::unique_ptr<ServiceTool> tool_;
    Session* session_;  // the tool's
    std::unique_ptr<QtTranslations> qtTranslations_;  // Qt's own button texts in the window's language
    int connectTimeoutMs_ = Session::kConnectTimeoutMs;
    bool shownOnce_ = false;
    bool closed_ = false;
    bool connectSequence_ = false;  // Open was pressed and the after-connect sequence runs
    int storedMainPWidth_ = 0;
    ConfigPanel* configPanel_ = nullptr;
    bool portRemembered_ = true;
    QString storedPortType_;
    QString storedPortName_;
    QString titleNote_;
    bool closeWithoutAsking_ = false;
    QString Title(const QString& identity = {}) const;

    QWidget* mainP_ = nullptr;
    PortPanel* portPanel_ = nullptr;
    QLabel* langL_ = nullptr;
    QComboBox* languageCBox_ = nullptr;
    QLabel* devInfoCaptionLbl_ = nullptr;
    QLineEdit* serialNumEdit_ = nullptr;
    QLineEdit* simEdit_ = nullptr;
    QLineEdit* copEdit_ = nullptr;
    QTabWidget* tabset_ = nullptr;
    QGroupBox* confGBox_ = nullptr;
    QGroupBox* sysStatusGB_ = nullptr;
    MonitorDocking* docking_ = nullptr;
    PhoneTableWidget* phoneTable_ = nullptr;
    MainMenus* menus_ = nullptr;
    CommissioningView* commissioning_ = nullptr;
    QWidget* bottomPanel_ = nullptr;
};

}  // namespace corvex
