#pragma once

#include <QWidget>

#include <functional>

#include "firmware/FirmwareUpdate.h"

class QFileDialog;
class QLabel;
class QProgressBar;
class QPushButton;

namespace corvex {

class Prompts;
class ServiceTool;
class Session;

// The "Firmware Updater" page: UPDATE and a visible STOP UPDATE, the progress bar and
// "N / M", what the last update came to and, above all, whether the unit is waiting in its
// boot loader.
class FirmwarePage : public QWidget {
    Q_OBJECT
public:
    // The line that says what the unit runs, in the current language.
    void ShowUnitState();
    FirmwarePage(ServiceTool& tool, Prompts& prompts, QWidget* parent = nullptr);

    // The file dialog by default; tests give the file here.
    void SetFileChooser(std::function<QString()> chooser) { chooseFile_ = std::move(chooser); }
    // The dialog that chooses the firmware file: in the last folder a file dialog of the
    // window used, the firmware file chosen last proposed, firmware files first. The caller
    // owns it.
    QFileDialog* NewFileDialog();
    // The folder and the name of the firmware file chosen, for the next time.
    static void RememberFile(const QString& path);
    // Where the [Firmware] section is read from ("QVTool.ini").
    void SetIniPath(const QString& path) { iniPath_ = path; }

    void FWUpdBtnClick();
    void StopUpdBtnClick();

private:
    void OnPhaseChanged(FirmwareUpdate::Phase phase);
    void OnProgress(int block, int blockCount, int done, qint64 bytesDone);
    void OnFinished(const FirmwareUpdate::Result& result);

    ServiceTool& tool_;
    Session& session_;
    Prompts& prompts_;
    std::function<QString()> chooseFile_;
    QString iniPath_;
    bool unitStarted_ = false;  // the unit announced its firmware after the loader
    QLabel* stateL_ = nullptr;
    QPushButton* updBtn_ = nullptr;
    QPushButton* stopBtn_ = nullptr;
    QProgressBar* prgBar_ = nullptr;
    QLabel* progressL_ = nullptr;
    QLabel* resultL_ = nullptr;
};

}  // namespace corvex
