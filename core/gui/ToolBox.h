#ifndef TOOLBOX_H
#define TOOLBOX_H

#include "qvkavrio_export.h"

#include <QDockWidget>

// The palette of GUI item kinds that the user drags onto the panel in edit
// mode. So far the dock itself; its palette comes with panel editing.
class QVKAVRIO_EXPORT ToolBox : public QDockWidget
{
    Q_OBJECT

public:
    explicit ToolBox(QWidget* parent);
    ~ToolBox() override;
};

#endif // TOOLBOX_H
