#pragma once

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;

namespace corvex {

class ChargerIcon;
class LiveStatus;
class ServiceTool;
class Session;
class StatusIndicator;

// The content of the "SYSTEM STATUS" panel: inputs and outputs as lamps, the output buttons,
// the charger, the signal level and the four voltages (red outside their limits), and "Read
// Status". It repaints at most every kRepaintMs however fast the status frames come.
class StatusPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRepaintMs = 50;

    explicit StatusPanel(ServiceTool& tool, QWidget* parent = nullptr);

    // Captions and hints in the current language, from the indicators.
    void Retranslate();
    // How often the panel took over the state (for the benchmark).
    int Refreshes() const { return refreshes_; }
    int FramesSeen() const { return framesSeen_; }

private:
    void Schedule();
    void Refresh();

    LiveStatus& status_;
    Session& session_;
    bool pending_ = false;
    int refreshes_ = 0;
    int framesSeen_ = 0;
    std::array<StatusIndicator*, 4> inputs_{};
    std::array<StatusIndicator*, 3> outputs_{};
    std::array<QPushButton*, 3> outputButtons_{};
    ChargerIcon* charger_ = nullptr;
    QLabel* signal_ = nullptr;
    QLabel* supply_ = nullptr;
    QLabel* battery_ = nullptr;
    QLabel* stepup_ = nullptr;
    QLabel* onboard_ = nullptr;
    QList<QLabel*> valueLabels_;  // the captions above the values
};

}  // namespace corvex
