/*
 * Implements Prompts with modal QMessageBox dialogs over a guarded parent, each in plain text and
 * named PromptBox. Once the window is marked closed, no box appears, Confirm answers no and Choose
 * returns the last answer.
 */
#include "app/GuiPrompts.h"

#include <QMessageBox>
#include <QPushButton>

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
    // exec returns the clicked standard button, which is cast back so callers can compare it with
    // Yes.
    return QMessageBox::StandardButton(box.exec());
}

}  // namespace

bool GuiPrompts::Confirm(const QString& text) {
    if (windowClosed_) return false;
    return Show(parent_, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

int GuiPrompts::Choose(const QString& text, const QStringList& answers) {
    const int last = int(answers.size()) - 1;
    // With no answers, last is -1 and is returned without a box; after closing, the last answer is
    // returned as if chosen.
    if (windowClosed_ || last < 0) return last;
    QMessageBox box(QMessageBox::Question, ProcessFormats::kTitle, text, QMessageBox::NoButton, parent_);
    box.setTextFormat(Qt::PlainText);
    box.setObjectName(QStringLiteral("PromptBox"));
    QList<QAbstractButton*> buttons;
    for (int i = 0; i <= last; ++i)
        buttons.append(box.addButton(answers[i], i == last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box.setEscapeButton(buttons.last());
    box.exec();
    const int taken = int(buttons.indexOf(box.clickedButton()));
    // A close that clicked none of the added buttons falls back to the last answer.
    return taken >= 0 ? taken : last;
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
