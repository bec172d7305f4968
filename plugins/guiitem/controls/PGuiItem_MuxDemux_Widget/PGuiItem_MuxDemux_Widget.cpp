#include "PGuiItem_MuxDemux_Widget.h"

#include "DataItem.h"
#include "DataItemPool.h"
#include "DataMessage.h"
#include "KavrioProperty.h"
#include "PGuiItem_MuxDemuxMessage.h"
#include "PGuiItem_MuxDemuxMessage_Field.h"
#include "Signal_Data.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"

#include <QBoxLayout>
#include <QDomElement>
#include <QLabel>
#include <QPointer>
#include <QtDebug>
#include <QtEndian>

namespace {

void reportCritical(const QString& text)
{
    qCritical().noquote() << text;
}

// The two id bytes in front of every payload.
constexpr int idSize = 2;

// Clears a flag of the message when the scope ends, unless the message went
// meanwhile (a receiver of the written value may delete it).
class FlagScope
{
public:
    FlagScope(PGuiItem_MuxDemuxMessage* message, bool PGuiItem_MuxDemuxMessage::*flag)
        : guard(message), flag(flag)
    {
        message->*flag = true;
    }
    ~FlagScope()
    {
        if (guard)
            guard.data()->*flag = false;
    }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

    // The message, or null once it is gone.
    PGuiItem_MuxDemuxMessage* message() const { return guard.data(); }

private:
    QPointer<PGuiItem_MuxDemuxMessage> guard;
    bool PGuiItem_MuxDemuxMessage::*flag;
};

} // namespace

PGuiItem_MuxDemux_Widget::PGuiItem_MuxDemux_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("muxDemux"), true, true, false, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_MuxDemux_Widget);
    displayName = QStringLiteral("Mux-Demux");

    // Paths of messages and fields end below the item; every value is handed
    // over at once, and what the item writes does not come back to it.
    setTreeItemScopeRoot(true);
    echoEnabled = false;
    kavrioProperty(QStringLiteral("update-method"))->setDefaultValue(QStringLiteral("all-on-new-data"));
    setUpdateRule(UpdateRule_allOnNewData);
    for (const char* key : {"auto-connect", "update-method", "style-sheet", "layout", "enabled"})
        setKavrioPropertyEnable(QString::fromLatin1(key), false);

    valueLabel = new QLabel(this);
    valueLabel->setObjectName(QStringLiteral("__label"));
    setInputWidget(valueLabel);
    frameLayout->addWidget(titleLabel);
    frameLayout->addWidget(valueLabel);
    childLayout = createLayout(valueLabel, QStringLiteral("vertical"));
    valueLabel->setLayout(childLayout);
    installEventFilter(this);

    // Messages only: the panel's kinds, offered to every item that holds
    // items, are none of its children.
    acceptedChildTypes << QStringLiteral("muxDemuxMessage");
    childTemplates.append(new PGuiItem_MuxDemuxMessage());
    registerChilds(childTemplates);
    reload();
}

PGuiItem_MuxDemux_Widget::~PGuiItem_MuxDemux_Widget()
{
    deleteTreeItemChilds();
    // Messages that left the tree some other way forget the item.
    for (PGuiItem_MuxDemuxMessage* message : qAsConst(messages))
        message->item = nullptr;
    qDeleteAll(childTemplates);
}

QVariant PGuiItem_MuxDemux_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (getKavrioProperty(name) == value)
        return value;
    return Plugin_GuiItem_Widget::setKavrioProperty(name, value);
}

bool PGuiItem_MuxDemux_Widget::acceptsDataItem(DataItem* signal)
{
    return signal && (signal->typeId & DataItem::TypeId_char);
}

// --- Tree item -----------------------------------------------------------------

bool PGuiItem_MuxDemux_Widget::hasTreeItemChilds() const
{
    return !messages.isEmpty();
}

int PGuiItem_MuxDemux_Widget::getTreeItemChildCount() const
{
    return messages.size();
}

PGuiItem_MuxDemuxMessage* PGuiItem_MuxDemux_Widget::getTreeItemChildAt(int index) const
{
    return getMessageAt(index);
}

PGuiItem_MuxDemuxMessage* PGuiItem_MuxDemux_Widget::getMessageAt(int index) const
{
    return index >= 0 && index < messages.size() ? messages.at(index) : nullptr;
}

int PGuiItem_MuxDemux_Widget::indexOfTreeItemChild(AbstractTreeItem* item) const
{
    auto* message = dynamic_cast<PGuiItem_MuxDemuxMessage*>(item);
    return message ? messages.indexOf(message) : -1;
}

bool PGuiItem_MuxDemux_Widget::containsTreeItemChild(AbstractTreeItem* item) const
{
    return indexOfTreeItemChild(item) >= 0;
}

void PGuiItem_MuxDemux_Widget::deleteTreeItem(AbstractTreeItem* item) const
{
    delete item;
}

bool PGuiItem_MuxDemux_Widget::insertTreeItemChild(int index, AbstractTreeItem* child)
{
    auto* message = dynamic_cast<PGuiItem_MuxDemuxMessage*>(child);
    if (!message || !acceptTreeItemChild(child)) {
        reportCritical(QStringLiteral("PGuiItem_MuxDemux_Widget::insertTreeItemChild(): Mux-Demux element can only "
                                      "accept Mux-Demux channel"));
        return false;
    }
    if (messages.contains(message))
        return false;
    // Index -1 and indexes past the end append.
    if (index < 0 || index > messages.size())
        index = messages.size();
    messages.insert(index, message);
    message->setItem(this);
    return true;
}

void PGuiItem_MuxDemux_Widget::removeOneTreeItemChild(AbstractTreeItem* child)
{
    auto* message = dynamic_cast<PGuiItem_MuxDemuxMessage*>(child);
    if (!message || !messages.removeOne(message))
        return;
    // Out of the item the message must not pack through it any more.
    message->setItem(nullptr);
}

AbstractTreeItem* PGuiItem_MuxDemux_Widget::createInstance()
{
    return new PGuiItem_MuxDemux_Widget(plugin);
}

AbstractTreeItem* PGuiItem_MuxDemux_Widget::createTreeItem(QDomNode node)
{
    const QDomElement element = node.toElement();
    if (element.isNull())
        return nullptr;
    const QString tag = element.tagName();
    if (tag == QLatin1String("message"))
        return new PGuiItem_MuxDemuxMessage();
    if (tag == QLatin1String("field"))
        return new PGuiItem_MuxDemuxMessage_Field();
    reportCritical(QStringLiteral("Data message item '%1' unknown.").arg(tag));
    return nullptr;
}

void PGuiItem_MuxDemux_Widget::configureTreeItem(AbstractTreeItem* item)
{
    const QString type = item ? item->getObjectType() : QString();
    if (type != QLatin1String("muxDemuxMessage") && type != QLatin1String("muxDemuxField"))
        return;
    auto* object = dynamic_cast<AbstractTreeItemQObject*>(item);
    if (!object)
        return;
    // Editing a message or a field counts as editing the item.
    disconnect(object, &AbstractTreeItemQObject::startEditProperty, this, &Plugin_GuiItem_Widget::startEditProperty);
    disconnect(object, &AbstractTreeItemQObject::stopEditProperty, this, &Plugin_GuiItem_Widget::stopEditProperty);
    connect(object, &AbstractTreeItemQObject::startEditProperty, this, &Plugin_GuiItem_Widget::startEditProperty,
            Qt::DirectConnection);
    connect(object, &AbstractTreeItemQObject::stopEditProperty, this, &Plugin_GuiItem_Widget::stopEditProperty,
            Qt::DirectConnection);
}

void PGuiItem_MuxDemux_Widget::unconfigureTreeItem(AbstractTreeItem*)
{
}

QString PGuiItem_MuxDemux_Widget::getChildPropertyDoc(const Version& version)
{
    PGuiItem_MuxDemuxMessage message;
    return message.getPropertyDoc(version, QStringLiteral("message object"));
}

QString PGuiItem_MuxDemux_Widget::getIconPath() const
{
    return getDocPath() + QStringLiteral("/muxDemuxImages/toolIcon.png");
}

// --- Values ----------------------------------------------------------------------

void PGuiItem_MuxDemux_Widget::receiveValue(Signal_PortIn*, QByteArray bytes)
{
    demux(bytes);
}

void PGuiItem_MuxDemux_Widget::mux(PGuiItem_MuxDemuxMessage* message)
{
    if (!message || message->item != this || !outputPort || !outputPort->getSignal())
        return;
    // A value looping back into the message while it packs (a field bound
    // to the item's own output) would pack it again without end.
    if (message->packing || !message->hasSendableLength())
        return;
    FlagScope packing(message, &PGuiItem_MuxDemuxMessage::packing);

    QByteArray frame;
    if (message->stream) {
        if (PGuiItem_MuxDemuxMessage_Field* field = message->firstBoundInputField()) {
            const QByteArray& payload = field->getDeliveredBytes();
            frame.resize(idSize + payload.size());
            qToLittleEndian<quint16>(message->id, frame.data());
            std::copy(payload.constBegin(), payload.constEnd(), frame.data() + idSize);
        }
    } else {
        frame.fill('\0', idSize + message->length);
        qToLittleEndian<quint16>(message->id, frame.data());
        char* payload = frame.data() + idSize;
        for (PGuiItem_MuxDemuxMessage_Field* field : qAsConst(message->fields)) {
            Signal_PortIn* port = field->getInputPort();
            DataItem* signal = port->getSignal();
            if (!signal)
                continue;
            port->getValue();
            // A field beyond the payload (position or width) sits out.
            DataMessage::packBits(payload, message->length, field->getBitPos(), signal->dataSize,
                                  port->value.value());
        }
    }
    Signal_Data data(Signal_Data::currentTime());
    data.setBytes(frame);
    data.setKind(Signal_Data::Kind_byteArray);
    outputPort->setValue(data);
}

void PGuiItem_MuxDemux_Widget::demux(const QByteArray& bytes)
{
    // Shorter arrays hold no complete id.
    if (bytes.size() < idSize)
        return;
    const quint16 id = qFromLittleEndian<quint16>(bytes.constData());
    PGuiItem_MuxDemuxMessage* message = findDemuxMessage(id);
    // A field writing back into the item's input reaches the message again.
    if (!message || message->unpacking)
        return;
    FlagScope unpacking(message, &PGuiItem_MuxDemuxMessage::unpacking);
    const char* payload = bytes.constData() + idSize;
    const int payloadLength = bytes.size() - idSize;
    const qint32 time = Signal_Data::currentTime();

    if (message->stream) {
        if (PGuiItem_MuxDemuxMessage_Field* field = message->firstBoundOutputField()) {
            Signal_Data data(time);
            data.setBytes(bytes.mid(idSize));
            data.setKind(Signal_Data::Kind_byteArray);
            field->getOutputPort()->setValue(data);
        }
        return;
    }
    // Each write runs the signal's receivers, which may change or delete the
    // message and its fields: the list is read afresh at every step.
    for (int i = 0; unpacking.message() && i < message->fields.size(); ++i) {
        PGuiItem_MuxDemuxMessage_Field* field = message->fields.at(i);
        Signal_PortOut* port = field->getOutputPort();
        DataItem* signal = port->getSignal();
        if (!signal)
            continue;
        if (signal->dataSize > 64) {
            reportCritical(QStringLiteral("Bitfield length exceed boudaries for ") + signal->getTreeItemScopePath());
            continue;
        }
        quint64 value = 0;
        // A field beyond the received payload sits out.
        if (!DataMessage::unpackBits(payload, payloadLength, field->getBitPos(), signal->dataSize, &value))
            continue;
        Signal_Data data(time);
        data.setValue(value);
        data.setKind(Signal_Data::Kind_scalar);
        port->setValue(data);
    }
}

PGuiItem_MuxDemuxMessage* PGuiItem_MuxDemux_Widget::findDemuxMessage(quint16 id) const
{
    for (PGuiItem_MuxDemuxMessage* message : messages) {
        if (message->direction == 1 && message->id == id)
            return message;
    }
    return nullptr;
}

void PGuiItem_MuxDemux_Widget::connectField(PGuiItem_MuxDemuxMessage_Field* field)
{
    if (!field || field->getName().isEmpty() || !dataItemPool)
        return;
    auto* signal = dynamic_cast<DataItem*>(dataItemPool->findTreeItemByShortId(field->getName()));
    if (field->getDirection() == 0)
        field->connectInput(signal);
    else
        field->connectOutput(signal);
}
