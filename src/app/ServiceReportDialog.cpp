/*
 * Builds a form whose fields start from the "Report/..." keys of the INI file at iniPath and
 * checks the target and comparison files when OK is pressed. The caller then reads the answers
 * through Options, FilePath and Overwrite, and calls Remember to keep them. accept stays on the
 * dialog with a red message until the path is usable, its folder exists or could be made, and a
 * ticked comparison file passes ReportBuilder::CheckCompareFile. The notes are the one field never
 * written back, so each report starts with empty notes.
 */
#include "app/ServiceReportDialog.h"
#include "app/NamedControls.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

#include "app/SettingsFolder.h"
#include "events/EventLog.h"
#include "i18n/Texts.h"

namespace corvex {
ServiceReportDialog::ServiceReportDialog(const Texts& texts, const QString& iniPath, const QString& reportPath,
                                         QWidget* parent)
    : QDialog(parent), iniPath_(iniPath), texts_(texts), language_(texts.LanguageIndex()) {
    setObjectName(QStringLiteral("ServiceReportDlg"));
    setWindowTitle(texts.Text(1700));
    // Read once here; a missing key gives an empty text, or the default passed beside it for the
    // event count and the comparison check box.
    const QSettings s(iniPath_, QSettings::IniFormat);
    technician_ = Named(new QLineEdit(s.value(QStringLiteral("Report/Technician")).toString()), "ReportTechnicianEdit");
    site_ = Named(new QLineEdit(s.value(QStringLiteral("Report/Site")).toString()), "ReportSiteEdit");
    company_ = Named(new QLineEdit(s.value(QStringLiteral("Report/Company")).toString()), "ReportCompanyEdit");
    notes_ = Named(new QPlainTextEdit, "ReportNotesEdit");
    notes_->setTabChangesFocus(true);
    // The notes box is fixed at five text lines high.
    notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 5);
    events_ = Named(new QSpinBox, "ReportEventsSE");
    // A stored count outside 0 to EventLog::kMaxEvents is clamped by the spin box when it is set
    // below.
    events_->setRange(0, EventLog::kMaxEvents);
    events_->setValue(s.value(QStringLiteral("Report/Events"), ReportBuilder::kDefaultEvents).toInt());
    compare_ = Named(new QCheckBox(texts.Text(1760)), "ReportCompareCB");
    compare_->setChecked(s.value(QStringLiteral("Report/Compare"), false).toBool());
    compareFile_ = Named(new QLineEdit(s.value(QStringLiteral("Report/CompareFile")).toString()), "ReportCompareEdit");
    auto* choose = Named(new QPushButton(texts.Text(1764)), "ReportCompareBtn");
    connect(choose, &QPushButton::clicked, this, [this] {
        // The open dialog starts at the current comparison file if one is typed, else in the
        // folder of the last file chosen anywhere.
        const QString start = compareFile_->text().isEmpty() ? SettingsFolder::LastFileFolder() : compareFile_->text();
        const QString file = QFileDialog::getOpenFileName(this, compare_->text(), start);
        if (file.isEmpty()) return;
        compareFile_->setText(file);
        // Choosing a file also ticks the check box, whose toggled signal then enables the editor
        // and its button.
        compare_->setChecked(true);
    });
    const auto enableFile = [this, choose] {
        compareFile_->setEnabled(compare_->isChecked());
        choose->setEnabled(compare_->isChecked());
    };
    connect(compare_, &QCheckBox::toggled, this, enableFile);
    // Run once now so the enabled state matches the stored check before the first toggle.
    enableFile();

    file_ = Named(new QLineEdit(QDir::toNativeSeparators(reportPath)), "ReportFileEdit");
    // Typing in the path withdraws any permission to replace: choosing a file sets overwrite_
    // true, and editing one character afterwards sets it back to false.
    connect(file_, &QLineEdit::textEdited, this, [this] { overwrite_ = false; });
    auto* chooseFile = Named(new QPushButton(texts.Text(1764)), "ReportFileBtn");
    connect(chooseFile, &QPushButton::clicked, this, [this] {
        // The file dialog asks before it lets an existing file be chosen.
        const QString file = QFileDialog::getSaveFileName(this, texts_.Text(1863), FilePath(), texts_.Text(1769));
        if (file.isEmpty()) return;
        file_->setText(QDir::toNativeSeparators(file));
        overwrite_ = true;
    });
    problem_ = Named(new QLabel, "ReportProblemL");
    problem_->setWordWrap(true);
    // The message line stays hidden until accept refuses.
    problem_->setStyleSheet(QStringLiteral("color: #b00000"));
    problem_->hide();

    auto* form = new QFormLayout;
    form->addRow(texts.Text(1703), technician_);
    form->addRow(texts.Text(1704), site_);
    form->addRow(texts.Text(1705), company_);
    form->addRow(texts.Text(1744), notes_);
    form->addRow(texts.Text(1761), events_);
    auto* file = new QHBoxLayout;
    file->addWidget(compareFile_, 1);
    file->addWidget(choose);
    form->addRow(compare_);
    // The check box and its file row span the full form width without captions.
    form->addRow(file);
    auto* target = new QHBoxLayout;
    target->addWidget(file_, 1);
    target->addWidget(chooseFile);
    form->addRow(texts.Text(1863), target);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("ReportButtons"));
    buttons->button(QDialogButtonBox::Cancel)->setText(texts.Text(1414));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
    // The width is fixed at 560 and the height is whatever the layout needs.
    resize(560, sizeHint().height());
}

ReportOptions ServiceReportDialog::Options() const {
    ReportOptions o;
    o.technician = technician_->text().trimmed();
    o.site = site_->text().trimmed();
    o.company = company_->text().trimmed();
    o.notes = notes_->toPlainText().trimmed();
    o.lastEvents = events_->value();
    // compareFile stays empty when the box is unticked, even if a path is typed.
    if (compare_->isChecked()) o.compareFile = compareFile_->text().trimmed();
    o.language = language_;
    // The limits are read from the INI file again on each call.
    o.limits = CheckThresholds::ReadIni(iniPath_);
    return o;
}

// The path is trimmed and turned into forward slashes, so " C:\Reports\a.pdf" becomes
// "C:/Reports/a.pdf".
QString ServiceReportDialog::FilePath() const { return QDir::fromNativeSeparators(file_->text().trimmed()); }

void ServiceReportDialog::accept() {
    // Refusing shows the reason and returns without closing the dialog.
    const auto refuse = [this](const QString& why) {
        problem_->setText(why);
        problem_->show();
    };
    const QString path = FilePath();
    // Each refused text has its "%s" replaced by the offending value.
    if (path.isEmpty() || QFileInfo(path).isDir()) return refuse(texts_.Text(1763).replace(QStringLiteral("%s"), path));
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists; only a folder that cannot be made is
    // refused.
    if (!QDir().mkpath(folder))
        return refuse(texts_.Text(1864).replace(QStringLiteral("%s"), QDir::toNativeSeparators(folder)));
    if (compare_->isChecked()) {
        QString why;
        if (!ReportBuilder::CheckCompareFile(compareFile_->text().trimmed(), &why))
            return refuse(texts_.Text(1766).replace(QStringLiteral("%s"), why));
    }
    // Any message left from an earlier refused OK is cleared before the dialog closes.
    problem_->hide();
    QDialog::accept();
}

void ServiceReportDialog::Remember() const {
    QSettings s(iniPath_, QSettings::IniFormat);
    s.setValue(QStringLiteral("Report/Technician"), technician_->text().trimmed());
    s.setValue(QStringLiteral("Report/Site"), site_->text().trimmed());
    s.setValue(QStringLiteral("Report/Company"), company_->text().trimmed());
    s.setValue(QStringLiteral("Report/Events"), events_->value());
    s.setValue(QStringLiteral("Report/Compare"), compare_->isChecked());
    // The comparison path is kept even when the box is unticked, so it is offered again next time.
    s.setValue(QStringLiteral("Report/CompareFile"), compareFile_->text().trimmed());
}

}  // namespace corvex
