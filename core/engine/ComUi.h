#ifndef COMUI_H
#define COMUI_H

#include "qvkavrio_export.h"

#include <QDialog>

class Plugin_Com_Port;

// The set-up dialog of a communication interface's port. The interface
// creates it and tells it which port to show; what opens it is up to the
// workbench.
class QVKAVRIO_EXPORT ComUi : public QDialog
{
    Q_OBJECT

public:
    explicit ComUi(QWidget* parent);
    ~ComUi() override;

    // The port to show, null for none.
    virtual void setPort(Plugin_Com_Port* port) = 0;
    // Reloads what is shown from the port.
    virtual void refresh() = 0;
};

#endif // COMUI_H
