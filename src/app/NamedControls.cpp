/*
 * Finds objects by object name under a root and changes their caption, tooltip, visibility or
 * enabled state. How it does so depends on the kind of object. A widget that is a page of a tab
 * widget is changed through its tab. Actions get their text and tooltip set. Other objects that
 * are not widgets are skipped. Every call by name acts on all matches and does nothing when there
 * is none.
 */
#include "app/NamedControls.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>

#include "app/ProcessFormats.h"

namespace corvex {

QList<QObject*> NamedControls::Find(const QString& name) const {
    QList<QObject*> found = root_->findChildren<QObject*>(name);
    // findChildren searches only below the root, so the root is added at the front when it carries
    // the name itself.
    if (root_->objectName() == name) found.prepend(root_);
    return found;
}

QList<QWidget*> NamedControls::Widgets(const QString& name) const {
    QList<QWidget*> out;
    for (QObject* o : Find(name))
        if (o->isWidgetType()) out.append(static_cast<QWidget*>(o));
    return out;
}

void NamedControls::SetCaption(const QString& name, const QString& text) const {
    for (QObject* o : Find(name)) SetCaption(o, text);
}

void NamedControls::SetHint(const QString& name, const QString& text) const {
    for (QObject* o : Find(name)) SetHint(o, text);
}

void NamedControls::SetVisible(const QString& name, bool visible) const {
    for (QWidget* w : Widgets(name)) SetVisible(w, visible);
}

void NamedControls::SetEnabled(const QString& name, bool enabled) const {
    for (QWidget* w : Widgets(name)) SetEnabled(w, enabled);
}

QTabWidget* NamedControls::TabWidgetOf(QWidget* page) {
    // A tab page sits inside the tab widget's internal stacked widget, so the grandparent is
    // checked. indexOf confirms that the widget really is one of its pages.
    auto* stack = qobject_cast<QStackedWidget*>(page ? page->parentWidget() : nullptr);
    auto* tabs = qobject_cast<QTabWidget*>(stack ? stack->parentWidget() : nullptr);
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

void NamedControls::SetCaption(QObject* o, const QString& text) {
    if (auto* a = qobject_cast<QAction*>(o)) {
        a->setText(text);
        return;
    }
    if (!o->isWidgetType()) return;
    auto* w = static_cast<QWidget*>(o);
    // The tab check comes first, so a group box used as a tab page gets its tab text rather than
    // its title; kinds not listed keep their text.
    if (QTabWidget* tabs = TabWidgetOf(w)) {
        tabs->setTabText(tabs->indexOf(w), text);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        g->setTitle(text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(text);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(text);
    } else if (auto* m = qobject_cast<QMenu*>(w)) {
        m->setTitle(text);
    }
}

void NamedControls::SetHint(QObject* o, const QString& text) {
    if (auto* a = qobject_cast<QAction*>(o)) {
        a->setToolTip(text);
        return;
    }
    if (!o->isWidgetType()) return;
    auto* w = static_cast<QWidget*>(o);
    if (QTabWidget* tabs = TabWidgetOf(w)) {
        tabs->setTabToolTip(tabs->indexOf(w), text);
        return;
    }
    w->setToolTip(text);
    // An empty hint sets the duration back to -1, Qt's length-based default; any other hint stays
    // for ProcessFormats::kHintHidePauseMs.
    w->setToolTipDuration(text.isEmpty() ? -1 : ProcessFormats::kHintHidePauseMs);
}

void NamedControls::SetVisible(QWidget* w, bool visible) {
    if (QTabWidget* tabs = TabWidgetOf(w))
        tabs->setTabVisible(tabs->indexOf(w), visible);
    else
        w->setVisible(visible);
}

void NamedControls::SetEnabled(QWidget* w, bool enabled) {
    if (QTabWidget* tabs = TabWidgetOf(w))
        tabs->setTabEnabled(tabs->indexOf(w), enabled);
    else
        w->setEnabled(enabled);
}

}  // namespace corvex
