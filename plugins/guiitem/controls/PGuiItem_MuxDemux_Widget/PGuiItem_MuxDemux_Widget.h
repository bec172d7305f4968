#ifndef PGUIITEM_MUXDEMUX_WIDGET_H
#define PGUIITEM_MUXDEMUX_WIDGET_H

#include "PGuiItem_Doc.h"
#include "PGuiItem_MuxDemuxMessage.h"
#include "Plugin_GuiItem_Widget.h"

#include <QList>

class QLabel;

// Many signals over one byte-stream signal pair: each mux message is packed
// ([id LE16][payload]) and written to "data-out" whenever one of its fields
// gets a value; each array arriving on "data-in" is unpacked into the fields
// of the first demux message with its id. Its children are the messages.
class PGuiItem_MuxDemux_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_MuxDemux_Widget(PluginInterface_GuiItem* plugin);
    ~PGuiItem_MuxDemux_Widget() override;

    QVariant setKavrioProperty(QString name, QVariant value) override;
    // Char signals only.
    bool acceptsDataItem(DataItem* signal) override;

    // --- Tree item: the children are the messages ---------------------------
    bool hasTreeItemChilds() const override;
    int getTreeItemChildCount() const override;
    // Null out of range.
    PGuiItem_MuxDemuxMessage* getTreeItemChildAt(int index) const override;
    int indexOfTreeItemChild(AbstractTreeItem* item) const override;
    bool containsTreeItemChild(AbstractTreeItem* item) const override;
    void deleteTreeItem(AbstractTreeItem* item) const override;
    // Messages go to the index (a negative or past-the-end one appends);
    // one held already is refused.
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override;
    // The message leaves the item and forgets it.
    void removeOneTreeItemChild(AbstractTreeItem* child) override;
    AbstractTreeItem* createInstance() override;
    AbstractTreeItem* createTreeItem(QDomNode node) override;
    void configureTreeItem(AbstractTreeItem* item) override;
    void unconfigureTreeItem(AbstractTreeItem* item) override;
    QString getChildPropertyDoc(const Version& version) override;
    QString getIconPath() const override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    // Null out of range.
    PGuiItem_MuxDemuxMessage* getMessageAt(int index) const;

    // Each byte array of "data-in" is unpacked.
    void receiveValue(Signal_PortIn* port, QByteArray bytes) override;
    using Plugin_GuiItem_Widget::receiveValue;

    // --- Packing -------------------------------------------------------------
    // Packs the message and writes it to "data-out"; nothing without a bound
    // "data-out", for a length outside 0..256, or while the message is
    // being packed already (a signal looping back into it).
    void mux(PGuiItem_MuxDemuxMessage* message);
    // Unpacks the array into the first demux message with its id; arrays
    // shorter than the two id bytes are ignored.
    void demux(const QByteArray& bytes);
    PGuiItem_MuxDemuxMessage* findDemuxMessage(quint16 id) const;
    // Binds the field to the signal its name designates in the item's pool:
    // its input port in a mux message, its output port in a demux message.
    void connectField(PGuiItem_MuxDemuxMessage_Field* field);

private:
    friend class PGuiItem_MuxDemuxMessage;

    QList<PGuiItem_MuxDemuxMessage*> messages;
    QLabel* valueLabel = nullptr;
    QList<AbstractTreeItem*> childTemplates;
};

#endif // PGUIITEM_MUXDEMUX_WIDGET_H
