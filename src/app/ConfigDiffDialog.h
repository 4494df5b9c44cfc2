#pragma once

#include <QDialog>
#include <QStringList>

namespace corvex {

// What a configuration file changed against the unit's settings, one line per value.
class ConfigDiffDialog : public QDialog {
    Q_OBJECT
public:
    ConfigDiffDialog(const QStringList& changes, QWidget* parent = nullptr);
};

}  // namespace corvex
