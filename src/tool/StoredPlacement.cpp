#include "tool/StoredPlacement.h"

#include <QSettings>

namespace corvex {

StoredPlacement StoredPlacement::Read(QSettings& settings, const QString& group, QSize minSize,
                                      QSize defaultSize, const std::function<bool(QPoint)>& onScreen) {
    const auto number = [&](const char* key, int fallback) {
        return settings.value(group + QLatin1Char('/') + QLatin1String(key), fallback).toInt();
    };
    StoredPlacement p;
    // Held to what a screen can have before any arithmetic: a hand-edited 2147483647 would
    // overflow.
    p.size = QSize(qBound(minSize.width(), number("Width", defaultSize.width()), kLimit),
                   qBound(minSize.height(), number("Height", defaultSize.height()), kLimit));
    if (settings.contains(group + QStringLiteral("/Left")) && settings.contains(group + QStringLiteral("/Top"))) {
        const int left = number("Left", 0);
        const int top = number("Top", 0);
        // A place on a screen that is no longer there is forgotten. The title bar's left part
        // must be on a screen, so the window can be taken by it.
        const auto near = [](int v) { return v > -kLimit && v < kLimit; };  // qAbs(INT_MIN) overflows
        if (near(left) && near(top) && onScreen(QPoint(left, top) + QPoint(20, 20)))
            p.topLeft = QPoint(left, top);
    }
    return p;
}

}  // namespace corvex
