#pragma once

#include <QTimer>
#include <QWidget>

#include "checks/Checks.h"
#include "visit/VisitRecord.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace corvex {

class CurveWidget;
class Prompts;
class ServiceTool;

// The commissioning page: the signal and the voltages as curves while the antenna is placed
// and the mains switched, Start / Stop / Clear, numbered markers at antenna positions with the
// signal's mean at each, the input and output changes as ticks, and the checks updating live.
// While the page is shown the event log is read every kEventsPollMs, so that the test call the
// unit places turns its check to pass. The visit's samples are kept for the whole visit and
// saved as CSV with "Save curves...".
class CommissioningView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEventsPollMs = 10000;
    static constexpr int kChecksMs = 1000;

    CommissioningView(ServiceTool& tool, Prompts& prompts, QWidget* parent = nullptr);

    VisitRecord& Record() { return record_; }
    const QList<CheckResult>& Results() const { return results_; }
    CurveWidget* SignalCurve() const { return signalCurve_; }
    CurveWidget* VoltsCurve() const { return voltsCurve_; }

    void StartBtnClick();
    void StopBtnClick();
    void ClearBtnClick();
    void MarkBtnClick();
    // Asks for the file, then writes the CSV (whole or not at all).
    void SaveCurvesMIClick();
    bool SaveCurvesTo(const QString& path);
    // Reads the event log now (the poll's tick): skipped while another operation runs.
    void PollEvents();
    // Evaluates the checks now from what the tool holds.
    void UpdateChecks();

    void Retranslate(int language);
    // The page shows without the status panel below it, which takes the other pages' room: its
    // height does not count toward the window's smallest size.
    QSize minimumSizeHint() const override;
    // What the connected unit offers: the status read on a timer before firmware 4.
    void ApplyGating();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnFrame();
    void OnLinkChanged();
    void ShowStats();
    void ShowRunning();
    void FitChecksHeight();

    ServiceTool& tool_;
    Prompts& prompts_;
    VisitRecord record_;
    QList<CheckResult> results_;
    CheckThresholds limits_;  // read from the INI file each time the page is shown
    int language_ = 1;
    bool configRead_ = false;  // the after-connect read of the settings and numbers ended well
    bool eventsRead_ = false;  // the log was read while the page was open

    QPushButton* startBtn_;
    QPushButton* stopBtn_;
    QPushButton* clearBtn_;
    QPushButton* markBtn_;
    QPushButton* saveBtn_;
    QLabel* periodL_;
    QSpinBox* periodSE_;
    CurveWidget* signalCurve_;
    CurveWidget* voltsCurve_;
    QLabel* statsL_;
    QLabel* markersL_;
    QLabel* eventsL_;
    QTableWidget* checksGrid_;
    QTimer statusPoll_;
    QTimer eventsPoll_;
    QTimer checksTimer_;
};

}  // namespace corvex
