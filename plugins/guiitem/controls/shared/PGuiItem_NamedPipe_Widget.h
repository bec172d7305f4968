#ifndef PGUIITEM_NAMEDPIPE_WIDGET_H
#define PGUIITEM_NAMEDPIPE_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

#include <QString>

class NamedPipeEnd;

// What the named-pipe client and server items share: a char signal pair
// bridged to one end of a named pipe. Bytes from the pipe go to data-out as
// they arrive, every value of data-in goes to the pipe unchanged; setting
// "pipe-name" opens the pipe, nothing reopens it by itself. On the panel
// the item shows only title and unit.
class PGuiItem_NamedPipe_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    // Takes the pipe end; `nameDoc` documents "pipe-name".
    PGuiItem_NamedPipe_Widget(PluginInterface_GuiItem* plugin, const QString& objectType, const QString& nameDoc,
                              NamedPipeEnd* pipe);

    // "pipe-name" opens the pipe under that name. The name held already
    // changes nothing while the pipe works; otherwise it opens it again.
    QVariant setKavrioProperty(QString name, QVariant value) override;
    // "pipe-name" reads back the name as it was set, also while the pipe
    // failed, ended or serves a client, so that saving the project keeps it.
    QVariant getKavrioProperty(QString name) const override;
    // The bytes waiting in the pipe as text, taken from it.
    QString getValue() override;
    // Char signals only.
    bool acceptsDataItem(DataItem* signal) override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }

    // A value of data-in goes to the pipe; it is lost while the pipe has no
    // peer or holds too much output for a peer that does not read.
    void receiveValue(Signal_PortIn* port, QByteArray bytes) override;

private:
    NamedPipeEnd* pipe;
    QString pipeName;
};

#endif // PGUIITEM_NAMEDPIPE_WIDGET_H
