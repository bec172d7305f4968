#ifndef PGUIITEM_NAMEDPIPESERVER_WIDGET_H
#define PGUIITEM_NAMEDPIPESERVER_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

#include <QString>

class NamedPipeServer;

// The server side of the named-pipe bridge: listens under "pipe-name" for
// one program on this machine, then passes bytes between it and a char
// signal pair as the client item does. Once a client is served nobody else
// can connect, and a client that left is replaced only after "pipe-name" is
// set again. On the panel it shows only title and unit.
class PGuiItem_NamedPipeServer_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_NamedPipeServer_Widget(PluginInterface_GuiItem* plugin);

    // "pipe-name" drops the client served and listens under that name. The
    // name held already changes nothing while the pipe listens or serves a
    // connected client; otherwise it listens again.
    QVariant setKavrioProperty(QString name, QVariant value) override;
    // "pipe-name" reads back the name as it was set, also while a client is
    // served or after listening failed, so that saving the project keeps it.
    QVariant getKavrioProperty(QString name) const override;
    // The bytes waiting from the client as text, taken from the pipe.
    QString getValue() override;
    // Char signals only.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }

    // A value of data-in goes to the client; it is lost while no client is
    // connected or the pipe holds too much output for one that does not read.
    void receiveValue(Signal_PortIn* port, QByteArray bytes) override;

private:
    NamedPipeServer* pipeServer = nullptr;
    QString pipeName;
};

#endif // PGUIITEM_NAMEDPIPESERVER_WIDGET_H
