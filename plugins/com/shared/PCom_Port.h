#ifndef PCOM_PORT_H
#define PCOM_PORT_H

#include "KavrioProperty.h"
#include "Plugin_Com_Port.h"

// What every port kind of the plug-in does alike: opening and closing
// through the kind's own openPrivate and closePrivate, with the change
// announced to the tree; serving the data message handler; its property
// rows; and a copy on a fresh device of the same kind.
class PCom_Port : public Plugin_Com_Port
{
    Q_OBJECT

public:
    PCom_Port(Plugin_Com_Device* device, const QString& kind);

    void close() override;
    bool open(QFlags<Plugin_Com_Port::OpenModeFlag> mode) override;
    // The data message handler, named exactly; no other handler.
    bool isDataHandlerSupported(QString objectType) override;
    // A port of the same kind on a fresh device of its own: the interface
    // deletes a port's device with the port, so a shared device would go
    // with the copy. Null when the device or its plug-in is gone.
    AbstractTreeItem* createInstance() override;

protected:
    virtual bool openPrivate(QFlags<Plugin_Com_Port::OpenModeFlag> mode) = 0;
    virtual void closePrivate() = 0;

    // Appends a row of the port's table: shown, written to the project
    // file, writable until the port's state says otherwise.
    KavrioProperty* appendRow(const QString& name, KavrioProperty::InputType inputType, const QString& defaultValue,
                              const QString& doc);

    // The rows the adapter kinds (serial, CAN, PCAN) share:
    // "plugin", read-only, in project files from 2.12 on;
    KavrioProperty* appendPluginRow();
    // "interface" as project files up to 2.10 name the adapter, read-only
    // and ignored;
    KavrioProperty* appendLegacyInterfaceRow();
    // a combo box row offering the options;
    KavrioProperty* appendChoiceRow(const QString& name, const QString& doc, const QStringList& options);
    // "connect", the check box that opens and closes the port.
    KavrioProperty* appendConnectRow();
    // Bit rates as the texts a choice row offers.
    static QStringList rateTexts(const QList<int>& rates);
};

#endif // PCOM_PORT_H
