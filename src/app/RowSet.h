#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace corvex {

// A name for some rows of a grid: showing or hiding it shows or hides its widgets, which stay
// in the grid's own columns, in line with the rows around them. It takes no room itself.
class RowSet : public QWidget {
public:
    RowSet(const QString& name, QWidget* parent) : QWidget(parent) {
        setObjectName(name);
        setFixedSize(0, 0);
    }
    template <typename W>
    W* Add(W* w) {
        members_.append(w);
        if (isHidden()) w->hide();
        return w;
    }
    void setVisible(bool visible) override {
        QWidget::setVisible(visible);
        for (const QPointer<QWidget>& w : members_)
            if (w) w->setVisible(visible);
    }

private:
    QList<QPointer<QWidget>> members_;
};

}  // namespace corvex
