#include "app/SectionTabs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

#include "i18n/Texts.h"

namespace corvex {
namespace {

// On a wide screen the editors stop growing here; the buttons stay near their captions.
constexpr int kWidestColumn = 980;

}  // namespace

SectionTabs::SectionTabs(const QString& name, QWidget* parent) : QTabWidget(parent) {
    setObjectName(name);
    // No frame inside the page's own frame: the sections keep every pixel of height.
    setDocumentMode(true);
    tabBar()->setElideMode(Qt::ElideNone);
    tabBar()->setExpanding(false);
}

QWidget* SectionTabs::AddSection(const QString& name, int textId, const QList<QWidget*>& groups) {
    auto* column = new QWidget;
    column->setMaximumWidth(kWidestColumn);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 6, 0, 0);
    for (QWidget* g : groups) {
        v->addWidget(g);
        g->installEventFilter(this);
    }
    v->addStretch(1);
    auto* content = new QWidget;
    auto* h = new QHBoxLayout(content);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(column, 1);
    h->addStretch(0);
    // Only a window made smaller than its default size scrolls; at 800 x 700 and larger every
    // section fits (checked by the window's layout tests).
    auto* section = new QScrollArea;
    section->setObjectName(name);
    section->setWidgetResizable(true);
    section->setFrameShape(QFrame::NoFrame);
    section->setWidget(content);
    addTab(section, Texts::Text(textId, Texts::English));
    groups_.append(groups);
    return section;
}

void SectionTabs::ShowSectionOf(const QWidget* w) {
    for (int i = 0; i < count(); ++i)
        if (widget(i)->isAncestorOf(w) && isTabVisible(i)) setCurrentIndex(i);
}

bool SectionTabs::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) UpdateTabs();
    return QTabWidget::eventFilter(watched, event);
}

void SectionTabs::UpdateTabs() {
    for (int i = 0; i < groups_.size(); ++i) {
        bool any = false;
        for (const QWidget* g : groups_[i]) any |= !g->isHidden();
        if (isTabVisible(i) != any) setTabVisible(i, any);
    }
}

}  // namespace corvex
