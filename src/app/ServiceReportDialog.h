#pragma once

#include <QDialog>

#include "report/ReportBuilder.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace corvex {

class Texts;

// File -> "Service report...": the technician, the site, notes, how many events, an optional
// configuration file of an earlier visit (remembered between uses in "QVTool.ini") and the file
// the report goes to. OK checks the folder (made when missing) and the earlier file before the
// unit is read: a report is never lost to a folder that is not there.
class ServiceReportDialog : public QDialog {
    Q_OBJECT
public:
    // `reportPath` is where the report goes unless the technician chooses another file.
    ServiceReportDialog(const Texts& texts, const QString& iniPath, const QString& reportPath, QWidget* parent = nullptr);

    // What the technician gave; the language is the window's.
    ReportOptions Options() const;
    // Keeps the values for the next report.
    void Remember() const;
    // The PDF to write; an existing file there is replaced only when the technician chose it in
    // the file dialog (which asked).
    QString FilePath() const;
    bool Overwrite() const { return overwrite_; }

    void accept() override;

private:
    QString iniPath_;
    QLineEdit* technician_;
    QLineEdit* site_;
    QLineEdit* company_;
    QPlainTextEdit* notes_;
    QSpinBox* events_;
    QCheckBox* compare_;
    QLineEdit* compareFile_;
    QLineEdit* file_;
    QLabel* problem_;
    const Texts& texts_;
    bool overwrite_ = false;
    int language_;
};

}  // namespace corvex
