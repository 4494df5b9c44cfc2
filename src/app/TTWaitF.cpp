/*
 * A modal wait dialog that refuses every way of closing it (Esc through reject, the title bar or
 * the system close through closeEvent) until Finish sets finishing_. Finish then closes it and
 * schedules its own deletion, so a caller must drop its pointer after calling Finish.
 */
#include "app/TTWaitF.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace corvex {

TTWaitF::TTWaitF(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("TTWaitF"));
    setModal(true);
    setFixedSize(389, 93);
    label_ = new QLabel(
        QStringLiteral("Please wait until the factory settings are restored.  It may takes up to 60 seconds......"), this);
    label_->setObjectName(QStringLiteral("WaitFactSettL"));
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    font.setBold(true);
    label_->setFont(font);
    auto* v = new QVBoxLayout(this);
    v->addWidget(label_);
}

void TTWaitF::SetText(const QString& text) { label_->setText(text); }

void TTWaitF::Finish() {
    // The flag goes up before the reject so that both overrides let this one close through.
    finishing_ = true;
    QDialog::reject();
    deleteLater();
}

void TTWaitF::reject() {
    if (finishing_) QDialog::reject();
}

void TTWaitF::closeEvent(QCloseEvent* event) {
    if (finishing_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

}  // namespace corvex
