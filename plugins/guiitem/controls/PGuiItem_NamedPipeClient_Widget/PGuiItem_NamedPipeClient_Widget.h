#ifndef PGUIITEM_NAMEDPIPECLIENT_WIDGET_H
#define PGUIITEM_NAMEDPIPECLIENT_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

#include <QString>

class NamedPipeClient;

// Bridges a char signal pair to a named pipe that another program on this
// machine serves: bytes from the pipe go to data-out as they arrive, every
// value of data-in goes to the pipe unchanged. Setting "pipe-name" connects;
// nothing reconnects by itself. On the panel it shows only title and unit.
class PGuiItem_NamedPipeClient_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_NamedPipeClient_Widget(PluginInterface_GuiItem* plugin);

    // "pipe-name" leaves the current connection and connects to the server
    // of that name. The name held already changes nothing while the pipe is
    // connected or connecting; otherwise it connects again.
    QVariant setKavrioProperty(QString name, QVariant value) override;
    // "pipe-name" reads back the name as it was set, also after the
    // connection failed or ended, so that saving the project keeps it.
    QVariant getKavrioProperty(QString name) const override;
    // The bytes waiting in the pipe as text, taken from it.
    QString getValue() override;
    // Char signals only.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }

    // A value of data-in goes to the pipe; it is lost while the pipe is not
    // connected or holds too much output for a peer that does not read.
    void receiveValue(Signal_PortIn* port, QByteArray bytes) override;

private:
    NamedPipeClient* pipeClient = nullptr;
    QString pipeName;
};

#endif // PGUIITEM_NAMEDPIPECLIENT_WIDGET_H
