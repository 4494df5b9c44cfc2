#pragma once

#include <QDialog>

class QLabel;

namespace corvex {

// The wait window of a factory reset: modal, without title-bar buttons, and the user cannot
// close it; the end of the wait closes it.
class TTWaitF : public QDialog {
    Q_OBJECT
public:
    explicit TTWaitF(QWidget* parent = nullptr);

    void SetText(const QString& text);
    // The only way it closes; it frees itself.
    void Finish();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Esc does nothing

private:
    QLabel* label_ = nullptr;
    bool finishing_ = false;
};

}  // namespace corvex
