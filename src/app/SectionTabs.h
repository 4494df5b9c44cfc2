#pragma once

#include <QList>
#include <QTabWidget>

namespace corvex {

// A settings page split into sections, one tab each, so that every section fits the window at
// its default size without scrolling. A section is a column of groups; when the unit has none
// of them (all hidden by the version rules) its tab goes too.
class SectionTabs : public QTabWidget {
    Q_OBJECT
public:
    explicit SectionTabs(const QString& name, QWidget* parent = nullptr);

    // Adds the section `name` (its tab caption the English text `textId` until the window
    // applies the language) holding `groups` one under the other.
    QWidget* AddSection(const QString& name, int textId, const QList<QWidget*>& groups);
    // Brings the section that holds `w` into view (a control asked for focus).
    void ShowSectionOf(const QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateTabs();

    QList<QList<QWidget*>> groups_;
};

}  // namespace corvex
