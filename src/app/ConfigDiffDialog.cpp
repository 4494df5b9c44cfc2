/*
 * Shows the lines that a configuration file changed against the unit's settings, as a dialog that
 * frees itself when closed. It has a summary label that counts the changes, a read-only list with
 * one change per line, and an OK button that accepts the dialog.
 */
#include "app/ConfigDiffDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace corvex {

ConfigDiffDialog::ConfigDiffDialog(const QStringList& changes, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ConfigDiffDlg"));
    // Callers create the dialog with new and open it without keeping a pointer, so closing it is
    // what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Changes from the file"));
    auto* v = new QVBoxLayout(this);
    // An empty list gives the "holds the settings" text; three lines give "3 values differ from
    // the unit's".
    auto* summary = new QLabel(changes.isEmpty()
                                   ? QStringLiteral("The file holds the settings the unit has.")
                                   : QStringLiteral("%1 values differ from the unit's. Upload to apply them.")
                                         .arg(changes.size()),
                               this);
    summary->setObjectName(QStringLiteral("ConfigDiffSummaryL"));
    v->addWidget(summary);
    auto* list = new QPlainTextEdit(changes.join(QLatin1Char('\n')), this);
    list->setObjectName(QStringLiteral("ConfigDiffM"));
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    // With no changes the list is hidden and the dialog is sized 120 pixels tall, so only the
    // summary and OK remain.
    list->setVisible(!changes.isEmpty());
    v->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    v->addWidget(buttons);
    resize(560, changes.isEmpty() ? 120 : 420);
}

}  // namespace corvex
