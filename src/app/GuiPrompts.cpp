#include "app/GuiPrompts.h"

#include <QMessageBox>

#include "app/ProcessFormats.h"

namespace corvex {
namespace {

// Texts may carry what the unit sent (its messages, its identity): shown as plain text, never
// read as markup.
QMessageBox::StandardButton Show(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton preferred) {
    QMessageBox box(icon, ProcessFormats::kTitle, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(preferred);
    box.setObjectName(QStringLiteral("PromptBox"));
    return QMessageBox::StandardButton(box.exec());
}

}  // namespace

bool GuiPrompts::Confirm(const QString& text) {
    if (windowClosed_) return false;
    return Show(parent_, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

void GuiPrompts::Error(const QString& text) {
    if (windowClosed_) return;
    Show(parent_, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

void GuiPrompts::Information(const QString& text) {
    if (windowClosed_) return;
    Show(parent_, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void GuiPrompts::Warning(const QString& text) {
    if (windowClosed_) return;
    Show(parent_, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
}

}  // namespace corvex
