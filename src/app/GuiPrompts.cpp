#include "app/GuiPrompts.h"

#include <QMessageBox>

#include "app/ProcessFormats.h"

namespace corvex {

bool GuiPrompts::Confirm(const QString& text) {
    if (windowClosed_) return false;
    return QMessageBox::question(parent_, ProcessFormats::kTitle, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

void GuiPrompts::Error(const QString& text) {
    if (windowClosed_) return;
    QMessageBox::critical(parent_, ProcessFormats::kTitle, text);
}

void GuiPrompts::Information(const QString& text) {
    if (windowClosed_) return;
    QMessageBox::information(parent_, ProcessFormats::kTitle, text);
}

void GuiPrompts::Warning(const QString& text) {
    if (windowClosed_) return;
    QMessageBox::warning(parent_, ProcessFormats::kTitle, text);
}

}  // namespace corvex
