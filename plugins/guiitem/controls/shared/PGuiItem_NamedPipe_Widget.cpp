#include "PGuiItem_NamedPipe_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "NamedPipeEnd.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

const QString keyPipeName = QStringLiteral("pipe-name");

} // namespace

PGuiItem_NamedPipe_Widget::PGuiItem_NamedPipe_Widget(PluginInterface_GuiItem* plugin, const QString& objectType,
                                                     const QString& nameDoc, NamedPipeEnd* pipe)
    : Plugin_GuiItem_Widget(plugin, objectType, false, true, true, QStringLiteral("horizontal"))
    , pipe(pipe)
{
    pipe->setParent(this);
    // Always written: a project names its pipe even while it is empty.
    KavrioProperty* nameRow = appendProperty(
        new KavrioProperty(keyPipeName, KavrioProperty::InputType_lineEdit, true, QString(), false, false));
    nameRow->setDoc(nameDoc);
    nameRow->setStorageType(KavrioProperty::StorageType_cdata);

    // What the item writes to data-out came from the pipe: sent back, it
    // would loop.
    echoEnabled = false;
    // Every value of data-in goes to the pipe, none merged or skipped.
    kavrioProperty(QStringLiteral("update-method"))->setDefaultValue(QStringLiteral("all-on-new-data"));
    setUpdateRule(UpdateRule_allOnNewData);

    frameLayout->addWidget(titleLabel);
    frameLayout->addWidget(unitLabel);
    // Queued: the value goes to data-out after the socket's notification has
    // returned, so that a receiver may delete this item, and the socket with
    // it, which Qt does not allow from inside the socket's own signal.
    connect(pipe, &NamedPipeEnd::readyRead, this, &Plugin_GuiItem_Widget::onReadyRead, Qt::QueuedConnection);
    installEventFilter(this);
    // A new item shows as its settings say from the start: no empty labels.
    reload();
}

QVariant PGuiItem_NamedPipe_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (name != keyPipeName)
        return Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    if (getKavrioProperty(name) == value && pipe->isWorking())
        return value;
    // Kept as written, also when opening fails (an empty or over-long name,
    // no server): the project is saved with the name the user gave.
    pipeName = value.toString();
    pipe->open(pipeName);
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_NamedPipe_Widget::getKavrioProperty(QString name) const
{
    if (name == keyPipeName)
        return pipeName;
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

QString PGuiItem_NamedPipe_Widget::getValue()
{
    return pipe->readText();
}

bool PGuiItem_NamedPipe_Widget::acceptsDataItem(DataItem* signal)
{
    return signal && signal->typeId == DataItem::TypeId_char;
}

void PGuiItem_NamedPipe_Widget::receiveValue(Signal_PortIn*, QByteArray bytes)
{
    pipe->write(bytes);
}
