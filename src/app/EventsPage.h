#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QPushButton;
class QTableView;

namespace corvex {

class EventLog;
class ServiceTool;
class TQVServMainF;

// The "Events" page: Load, the read-only event table with its row count, copy to the clipboard
// and export to a workbook or CSV file from the table's context menu. The widths of the time
// stamp, description and code columns are kept in the window's INI file between runs.
class EventsPage : public QWidget {
    Q_OBJECT
public:
    EventsPage(ServiceTool& tool, TQVServMainF* window, QWidget* parent = nullptr);
    ~EventsPage() override;

    void GetEvetsExecBtnClick();
    void EvCopyActionExecute();
    // Asks for the file (format by the chosen filter or the typed extension) and writes it.
    void EvExpToExelActionExecute();
    // Writes the table to a file; the format follows the extension, else the filter (whose
    // extension is then added, and an existing file of that name is replaced only when the
    // user agrees). Errors are shown; true when the file was written.
    bool ExportTo(QString path, const QString& filter = {});
    // Stop: the download ends after the page under way; the rows that arrived stay.
    void StopEventsBtnClick();
    // The folder the next export dialog opens in: the last one exported to.
    static QString ExportFolder();

    void Retranslate();
    QTableView* Grid() const { return grid_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnDownloading(bool downloading);
    void UpdateFooter();
    void LoadWidths();
    void SaveWidths() const;

    ServiceTool& tool_;
    EventLog& log_;
    QPushButton* loadBtn_;
    QPushButton* stopBtn_;
    QLabel* progressL_;
    QTableView* grid_;
    QLabel* footerL_;
    QAction* copyAction_;
    QAction* exportAction_;
    bool cursorOverridden_ = false;
};

}  // namespace corvex
