#ifndef PGUIITEM_MUXDEMUXMESSAGE_H
#define PGUIITEM_MUXDEMUXMESSAGE_H

#include "AbstractTreeItemQObject.h"
#include "PGuiItem_MuxDemuxMessage_Field.h"

#include <QList>
#include <QString>

class PGuiItem_MuxDemux_Widget;

// One message of a mux-demux item: an id, a direction (mux packs its fields'
// signals into bytes the item sends, demux unpacks received bytes into them),
// a payload length and the stream flag. Its children are its fields.
class PGuiItem_MuxDemuxMessage : public AbstractTreeItemQObject
{
    Q_OBJECT

public:
    // The id of a message that has none.
    static constexpr quint16 noId = 0xFFFF;
    // The payload lengths a message is sent with; others are kept for the
    // file but the message is not sent.
    static constexpr int maximumLength = 256;

    PGuiItem_MuxDemuxMessage();
    ~PGuiItem_MuxDemuxMessage() override;

    // --- Tree item -----------------------------------------------------------
    // "id", "dir", "length" and the row-less "stream"; other names change
    // nothing and read as an invalid value.
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    QString getObjectGroup() override;
    bool hasTreeItemChilds() const override;
    int getTreeItemChildCount() const override;
    // Null out of range.
    PGuiItem_MuxDemuxMessage_Field* getTreeItemChildAt(int index) const override;
    int indexOfTreeItemChild(AbstractTreeItem* child) const override;
    bool containsTreeItemChild(AbstractTreeItem* child) const override;
    QString getTreeItemUniqueId() const override;
    QString getCaptionText() const override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override;
    QString getChildPropertyDoc(const Version& version) override;
    void connectToAll() override;
    // Ends a property edit and cuts every Qt connection of the message.
    void disconnectFromAll() override;
    // Takes a field (a field held already is refused; a negative or
    // past-the-end index appends) and binds it when the message has an item.
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override;
    // Lets the field go (not deleted); it forgets the message.
    void removeOneTreeItemChild(AbstractTreeItem* child) override;

    // "0x" hexadecimal, "0b" binary, else decimal; the low 16 bits count.
    // Text that is no number is reported, gives id 0 and false.
    static bool parseMessageId(QString text, quint16& id);

    QList<PGuiItem_MuxDemuxMessage_Field*> getFields() const { return fields; }
    const QList<PGuiItem_MuxDemuxMessage_Field*>& fieldList() const { return fields; }

    quint16 getId() const { return id; }
    // 0 mux, 1 demux.
    int getDirection() const { return direction; }
    bool isStream() const { return stream; }
    // As set, possibly outside 0..maximumLength.
    int getLength() const { return length; }
    bool hasSendableLength() const { return length >= 0 && length <= maximumLength; }
    // The first field (child order) whose input port, or output port, is
    // bound to a signal; null when none is.
    PGuiItem_MuxDemuxMessage_Field* firstBoundInputField() const;
    PGuiItem_MuxDemuxMessage_Field* firstBoundOutputField() const;

    // The item holding the message, or null. Setting it binds the fields to
    // the item's signals; clearing it unbinds them.
    PGuiItem_MuxDemux_Widget* getItem() const { return item; }
    void setItem(PGuiItem_MuxDemux_Widget* owner);

private:
    friend class PGuiItem_MuxDemux_Widget;
    friend class PGuiItem_MuxDemuxMessage_Field;

    bool stream = false;
    int length = 0;
    quint16 id = noId;
    int direction = 1;
    PGuiItem_MuxDemux_Widget* item = nullptr;
    QList<PGuiItem_MuxDemuxMessage_Field*> fields;
    QList<AbstractTreeItem*> childTemplates;
    // Set while the item packs or unpacks this message, so a signal looping
    // back into it cannot re-enter.
    bool packing = false;
    bool unpacking = false;
};

#endif // PGUIITEM_MUXDEMUXMESSAGE_H
