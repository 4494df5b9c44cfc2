#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QSettings;

namespace corvex {

// A window's size and place as the last run left them in its INI file ("<group>/Width",
// "Height", "Left", "Top"). The file may have been edited by hand: sizes are held between
// minSize and what a screen can have, and a place is kept only when it lies on a screen.
struct StoredPlacement {
    static constexpr int kLimit = 100000;

    QSize size;
    std::optional<QPoint> topLeft;

    // onScreen: whether a point is on one of today's screens.
    static StoredPlacement Read(QSettings& settings, const QString& group, QSize minSize, QSize defaultSize,
                                const std::function<bool(QPoint)>& onScreen);
};

}  // namespace corvex
