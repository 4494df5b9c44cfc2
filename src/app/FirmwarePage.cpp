/*
 * Drives the firmware update page. The constructor builds the state line, the update and stop
 * buttons, the progress bar and the result line, then wires them to the tool's FirmwareUpdate, the
 * link state and the identity and start signals. FWUpdBtnClick loads the [Firmware] settings from
 * the INI path and refuses to start without keys; otherwise it hands Run a chooser that opens the
 * file dialog and remembers the choice. The phase, progress and finished signals then drive the
 * buttons, the bar and the result text. ShowUnitState repaints the state line from the link state,
 * boot loader mode and unitStarted_.
 */
#include "app/FirmwarePage.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "app/PageWidgets.h"
#include "app/SettingsFolder.h"
#include "i18n/Texts.h"
#include "session/Prompts.h"
#include "session/Session.h"
#include "tool/ServiceTool.h"

#include <memory>

namespace corvex {
using page::Named;
namespace {

// The name of the firmware file chosen last, in "QVTool.ini".
constexpr char kLastFileKey[] = "Dialogs/LastFirmwareFile";

}  // namespace

FirmwarePage::FirmwarePage(ServiceTool& tool, Prompts& prompts, QWidget* parent)
    : QWidget(parent),
      tool_(tool),
      session_(tool.GetSession()),
      prompts_(prompts),
      iniPath_(SettingsFolder::MainWindowIni()) {
    setObjectName(QStringLiteral("FirmwarePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);

    stateL_ = Named(new QLabel(this), "FWStateL");
    stateL_->setWordWrap(true);
    stateL_->setFrameShape(QFrame::StyledPanel);
    stateL_->setMargin(10);
    layout->addWidget(stateL_);

    auto* buttons = new QHBoxLayout;
    updBtn_ = Named(new QPushButton(Texts::Text(116, Texts::English), this), "FWUpdBtn");
    stopBtn_ = Named(new QPushButton(Texts::Text(117, Texts::English), this), "StopUpdBtn");
    updBtn_->setMinimumHeight(40);
    stopBtn_->setMinimumHeight(40);
    // Both buttons stay disabled until the first phase change, when OnPhaseChanged sets their
    // states.
    updBtn_->setEnabled(false);
    stopBtn_->setEnabled(false);
    buttons->addWidget(updBtn_);
    buttons->addWidget(stopBtn_);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto* progress = new QHBoxLayout;
    prgBar_ = Named(new QProgressBar(this), "PrgBar");
    prgBar_->setRange(0, 100);
    prgBar_->setValue(0);
    progressL_ = Named(new QLabel(this), "FWProgressL");
    progressL_->setMinimumWidth(110);
    progressL_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    progress->addWidget(prgBar_, 1);
    progress->addWidget(progressL_);
    layout->addLayout(progress);

    resultL_ = Named(new QLabel(this), "FWResultL");
    resultL_->setWordWrap(true);
    layout->addWidget(resultL_);
    layout->addStretch(1);

    // The default chooser returns an empty string when the dialog is cancelled or gives no file.
    // Otherwise it stores the folder and name for the next dialog and then returns the path.
    chooseFile_ = [this] {
        const std::unique_ptr<QFileDialog> dialog(NewFileDialog());
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return QString();
        const QString path = dialog->selectedFiles().first();
        RememberFile(path);
        return path;
    };
    connect(updBtn_, &QPushButton::clicked, this, &FirmwarePage::FWUpdBtnClick);
    connect(stopBtn_, &QPushButton::clicked, this, &FirmwarePage::StopUpdBtnClick);

    FirmwareUpdate& update = tool_.Firmware();
    connect(&update, &FirmwareUpdate::phaseChanged, this, &FirmwarePage::OnPhaseChanged);
    connect(&update, &FirmwareUpdate::progress, this, &FirmwarePage::OnProgress);
    connect(&update, &FirmwareUpdate::finished, this, &FirmwarePage::OnFinished);
    connect(&session_, &Session::linkStateChanged, this, &FirmwarePage::ShowUnitState);
    connect(&session_.Identity(), &DeviceIdentity::identityApplied, this, [this] {
        // A fresh identity clears unitStarted_, so the line describes the identity just applied
        // rather than an earlier start.
        unitStarted_ = false;
        ShowUnitState();
    });
    connect(&session_.Channel(), &CommandChannel::systemStarted, this, [this] {
        // Only news while the unit is still known as its loader; once it named its new
        // firmware there is nothing to reopen.
        unitStarted_ = session_.Identity().BootloaderMode();
        ShowUnitState();
    });
    ShowUnitState();
}

QFileDialog* FirmwarePage::NewFileDialog() {
    const QString folder = SettingsFolder::LastFileFolder();
    auto* dialog = new QFileDialog(this, QString(), folder);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters({session_.Tx(1506), session_.Tx(1507)});
    // The firmware file chosen last time, while it is still in that folder.
    const QString last =
        QSettings(SettingsFolder::MainWindowIni(), QSettings::IniFormat).value(QLatin1String(kLastFileKey)).toString();
    // The remembered name is looked for in the folder the dialog opens in, so a name from another
    // folder is not proposed.
    if (!last.isEmpty() && QFileInfo::exists(QDir(folder).filePath(last))) dialog->selectFile(last);
    return dialog;
}

void FirmwarePage::RememberFile(const QString& path) {
    if (path.isEmpty()) return;
    SettingsFolder::RememberFileOf(path);
    // Only the file name goes under kLastFileKey; RememberFileOf handles the folder, which the
    // dialog later opens in through LastFileFolder.
    QSettings(SettingsFolder::MainWindowIni(), QSettings::IniFormat)
        .setValue(QLatin1String(kLastFileKey), QFileInfo(path).fileName());
}

void FirmwarePage::FWUpdBtnClick() {
    FirmwareUpdate& update = tool_.Firmware();
    // A click while an update is running does nothing.
    if (update.Running()) return;
    QString error;
    const FirmwareSettings settings = FirmwareSettings::Load(iniPath_, {}, {}, &error);
    // On a load error the message names the INI path, and no update starts.
    if (!error.isEmpty()) {
        prompts_.Error(error + QStringLiteral(" ([Firmware] section of ") + iniPath_ + QLatin1Char(')'));
        return;
    }
    if (!settings.HasKeys()) {
        // The window reads the keys from its INI file only; the text names the keys there.
        prompts_.Error(session_.Tx(1109).replace(QLatin1String("%s"), iniPath_));
        return;
    }
    // The settings go into the update before Run, and the previous result, bar and counter are
    // cleared, so a new run starts from zero.
    update.SetSettings(settings);
    resultL_->clear();
    prgBar_->setValue(0);
    progressL_->clear();
    update.Run(chooseFile_);
}

void FirmwarePage::StopUpdBtnClick() {
    tool_.Firmware().Stop();
    // Stop is disabled at once against a second press; the next phase change sets both buttons
    // again.
    stopBtn_->setEnabled(false);
}

void FirmwarePage::OnPhaseChanged(FirmwareUpdate::Phase phase) {
    const bool running = phase != FirmwareUpdate::Phase::Idle;
    // Update is offered only when idle and connected; while the link is connecting or down it
    // stays off.
    updBtn_->setEnabled(!running && session_.State() == Session::LinkState::Connected);
    stopBtn_->setEnabled(running);
    ShowUnitState();
}

void FirmwarePage::OnProgress(int block, int blockCount, int done, qint64) {
    // The bar counts the blocks that went out, not the number of the last one asked for.
    prgBar_->setValue(blockCount > 0 ? done * 100 / blockCount : 0);
    progressL_->setText(QStringLiteral("%1 / %2").arg(done).arg(blockCount));
    Q_UNUSED(block);
}

void FirmwarePage::OnFinished(const FirmwareUpdate::Result& result) {
    resultL_->setText(result.message);
    // The unit named its new version: it runs it, there is no link to reopen.
    if (result.outcome == FirmwareUpdate::Outcome::Done) unitStarted_ = false;
    ShowUnitState();
}

void FirmwarePage::ShowUnitState() {
    const DeviceIdentity& id = session_.Identity();
    const auto fill = [this](int textId, const QStringList& values) { return tool_.Firmware().Fill(textId, values); };
    // Versions are shown with two decimals; for example, 3.1 becomes 3.10.
    const auto version = [](double v) { return QString::number(v, 'f', 2); };
    QString text;
    QString style;
    // The branches in order are: no link (the text depends on whether an update is running), the
    // loader waiting, the unit started after the loader, and otherwise the firmware and hardware
    // versions.
    if (session_.State() != Session::LinkState::Connected &&
        session_.State() != Session::LinkState::Connecting) {
        text = session_.Tx(tool_.Firmware().Running() ? 1113 : 1114);
    } else if (id.BootloaderMode() && !unitStarted_) {
        text = fill(1115, {version(id.HardwareVersion())});
        style = QStringLiteral("QLabel { background: #fff3cd; color: #7a4b00; font-weight: bold; }");
    } else if (unitStarted_) {
        text = session_.Tx(1116);
        style = QStringLiteral("QLabel { background: #dff0d8; color: #1e5a1e; }");
    } else {
        text = fill(1117, {version(id.FirmwareVersion()), version(id.HardwareVersion())});
    }
    stateL_->setText(text);
    stateL_->setStyleSheet(style);
}

}  // namespace corvex
