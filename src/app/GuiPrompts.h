#pragma once

#include <QPointer>
#include <QWidget>

#include "session/Prompts.h"

namespace corvex {

// Message boxes over the main window: error, information and warning with OK, questions with
// Yes / No.
class GuiPrompts : public Prompts {
public:
    explicit GuiPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    // Once the window is closed, an operation still unwinding shows no more boxes and every
    // question is declined.
    void SetWindowClosed(bool closed) { windowClosed_ = closed; }

    bool Confirm(const QString& text) override;
    void Error(const QString& text) override;
    void Information(const QString& text) override;
    void Warning(const QString& text) override;
    int Choose(const QString& text, const QStringList& answers) override;

private:
    QPointer<QWidget> parent_;
    bool windowClosed_ = false;
};

}  // namespace corvex
