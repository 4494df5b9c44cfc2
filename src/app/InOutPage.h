#pragma once

#include <QWidget>

class QPushButton;

namespace corvex {

class SectionTabs;
class ServiceTool;

// The "In/Out" page: inputs 1-4, the input dependency with the EN 81-28 group, outputs 1-3 and
// the outputs triggered by inputs, named as the system names them and bound to the session's
// setting models, with their read/upload buttons and the large "Read from device" / "Upload to
// device" buttons. Visibility, captions, hints and choice texts are applied by the main window
// by object name.
class InOutPage : public QWidget {
    Q_OBJECT
public:
    explicit InOutPage(ServiceTool& tool, QWidget* parent = nullptr);

private:
    QWidget* BuildInputs();
    QWidget* BuildDependency();
    QWidget* BuildOutputs();
    QWidget* BuildTriggers();

    ServiceTool& tool_;
    SectionTabs* sections_ = nullptr;
};

}  // namespace corvex
