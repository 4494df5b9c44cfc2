#pragma once

#include <QWidget>

#include "voice/VoiceRecorder.h"

class QLabel;
class QTimer;
class QToolButton;

namespace corvex {

// The record / play / stop / delete buttons of the "Voice file" group with the recording's
// size, bound to the recorder's control state. While recording, a blinking dot stands where
// the record button was.
class VoiceRecorderWidget : public QWidget {
    Q_OBJECT
public:
    explicit VoiceRecorderWidget(VoiceRecorder& recorder, QWidget* parent = nullptr);

    void Retranslate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Apply();
    // The size in the current language; "?" for one no recorder can have.
    QString SizeText(const VoiceRecorder::Controls& c) const;

    VoiceRecorder& recorder_;
    QToolButton* start_ = nullptr;
    QToolButton* play_ = nullptr;
    QToolButton* stop_ = nullptr;
    QToolButton* delete_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* recording_ = nullptr;
    QTimer* blink_ = nullptr;
};

}  // namespace corvex
