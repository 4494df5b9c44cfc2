#pragma once

#include <QMap>
#include <QWidget>

#include <functional>

class QGroupBox;
class QProgressBar;
class QPushButton;
class QTableView;

namespace corvex {

class PhoneButtonDelegate;
class PhoneCellDelegate;
class PhoneGridHeader;
class ServiceTool;
class Session;

// The "Authorized phone numbers" group: the number grid over the session's NumbersMT with its
// per-row read and upload buttons, the buttons "Read all", "Upload changes" and "Read first
// five", and a progress bar for long reads. The table's rules (what may be edited, colours,
// messages) live in the core; this widget only shows them and forwards the clicks.
class PhoneTableWidget : public QWidget {
    Q_OBJECT
public:
    explicit PhoneTableWidget(ServiceTool& tool, QWidget* parent = nullptr);
    ~PhoneTableWidget() override;

    QTableView* Grid() const { return grid_; }
    QGroupBox* GroupBox() const { return group_; }

    // Captions of the group and the buttons in the session's language. The grid's own texts
    // follow PhoneNumbers::RetranslateLookups().
    void Retranslate();
    // Columns for inputs 3 and 4 and output 3 and the "Read first five" button, after an identity.
    void ApplyIdentity();

    // "NumbersGridDBTableView" + the field name ("NumbersGridDBTableViewACTION_IN3"): the
    // identifier of a column for stored widths and for the gating.
    static QString ColumnObjectName(int column);
    static int ColumnOfObjectName(const QString& name);
    bool IsColumnShown(const QString& objectName) const;
    // Widths of the shown columns by identifier, for the window's stored state.
    QMap<QString, int> ColumnWidths() const;
    void SetColumnWidths(const QMap<QString, int>& widths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ArrangeColumns();
    // Narrows the action columns, when the shown columns are wider than the grid, so that a
    // laptop screen shows every column without scrolling across.
    void FitColumns();
    void SetBusy(bool busy);
    void SetReading(bool reading);
    void ShowProgress(int done, int total);
    void FollowCurrentRow(int row);
    void OnRowButton(const QModelIndex& index);
    // Runs a button's operation with any open cell editor written into the table first.
    void Run(const std::function<void()>& operation);

    ServiceTool& tool_;
    Session& session_;
    QGroupBox* group_ = nullptr;
    QTableView* grid_ = nullptr;
    PhoneGridHeader* header_ = nullptr;
    PhoneCellDelegate* cellDelegate_ = nullptr;
    PhoneButtonDelegate* buttonDelegate_ = nullptr;
    QPushButton* readAllBtn_ = nullptr;
    QPushButton* uploadAllBtn_ = nullptr;
    QPushButton* readFirstFiveBtn_ = nullptr;
    QProgressBar* progress_ = nullptr;
    bool reading_ = false;
    bool inOperation_ = false;
};

}  // namespace corvex
