#pragma once

#include <QWidget>

class QGridLayout;
class QPushButton;
class QVBoxLayout;

namespace corvex {

class SectionTabs;
class ServiceTool;

// The "Device Setup" page: every group of the tab with its controls, named as the system
// names them and bound to the session's setting models, its per-group read/upload buttons and
// the large "Read from device" / "Upload to device" buttons. Visibility, captions, hints and
// choice texts are applied by the main window by object name.
class SetupPage : public QWidget {
    Q_OBJECT
public:
    explicit SetupPage(ServiceTool& tool, QWidget* parent = nullptr);

    // The phone-number table goes beside the settings.
    void SetPhoneTableWidget(QWidget* table);
    // The voice-recording controls go into the voice-file group (SoundFilesGB).
    void SetVoiceRecorderWidget(QWidget* recorder);
    // The unit's clock goes below the device name.
    void SetClockWidget(QWidget* clock);

private:
    QWidget* BuildSettings();

    ServiceTool& tool_;
    QVBoxLayout* tableArea_ = nullptr;
    QWidget* tableBox_ = nullptr;
    QVBoxLayout* recorderArea_ = nullptr;
    QGridLayout* generalGrid_ = nullptr;
    SectionTabs* sections_ = nullptr;
};

}  // namespace corvex
