#pragma once

#include <QDialog>

#include "report/ReportBuilder.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace corvex {

class Texts;

// File -> "Service report...": the technician, the site, notes, how many events and an optional
// configuration file of an earlier visit, remembered between uses in "QVTool.ini".
class ServiceReportDialog : public QDialog {
    Q_OBJECT
public:
    ServiceReportDialog(const Texts& texts, const QString& iniPath, QWidget* parent = nullptr);

    // What the technician gave; the language is the window's.
    ReportOptions Options() const;
    // Keeps the values for the next report.
    void Remember() const;

private:
    QString iniPath_;
    QLineEdit* technician_;
    QLineEdit* site_;
    QLineEdit* company_;
    QPlainTextEdit* notes_;
    QSpinBox* events_;
    QCheckBox* compare_;
    QLineEdit* compareFile_;
    int language_;
};

}  // namespace corvex
