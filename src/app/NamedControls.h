#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QTabWidget;
class QWidget;

namespace corvex {

// A control with the name the window's tests and its texts find it by.
template <typename W>
W* Named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// Controls reached by their object name anywhere under a window, whatever kind they are and
// whoever added them. A name that does not exist is skipped; a tab page is handled through
// its tab (caption, visibility, enabling).
class NamedControls {
public:
    explicit NamedControls(QObject* root) : root_(root) {}

    // Every object with that name: widgets, menu actions.
    QList<QObject*> Find(const QString& name) const;
    QList<QWidget*> Widgets(const QString& name) const;

    void SetCaption(const QString& name, const QString& text) const;
    void SetHint(const QString& name, const QString& text) const;
    void SetVisible(const QString& name, bool visible) const;
    void SetEnabled(const QString& name, bool enabled) const;

    static void SetCaption(QObject* o, const QString& text);
    static void SetHint(QObject* o, const QString& text);
    static void SetVisible(QWidget* w, bool visible);
    static void SetEnabled(QWidget* w, bool enabled);
    // The tab widget that shows this page, or null.
    static QTabWidget* TabWidgetOf(QWidget* page);

private:
    QObject* root_;
};

}  // namespace corvex
