#include "PGuiItem_NamedPipeClient_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "NamedPipeClient.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

const QString keyPipeName = QStringLiteral("pipe-name");

} // namespace

PGuiItem_NamedPipeClient_Widget::PGuiItem_NamedPipeClient_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("namedPipeClient"), false, true, true, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_NamedPipeClient_Widget);
    displayName = QStringLiteral("Named Pipe Client");

    // Always written: a project names its pipe even while it is empty.
    KavrioProperty* nameRow = appendProperty(
        new KavrioProperty(keyPipeName, KavrioProperty::InputType_lineEdit, true, QString(), false, false));
    nameRow->setDoc(QStringLiteral("Name used to identify the pipe."));
    nameRow->setStorageType(KavrioProperty::StorageType_cdata);

    pipeClient = new NamedPipeClient(this);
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
    connect(pipeClient, &NamedPipeClient::readyRead, this, &Plugin_GuiItem_Widget::onReadyRead, Qt::QueuedConnection);
    installEventFilter(this);
    // A new item shows as its settings say from the start: no empty labels.
    reload();
}

QVariant PGuiItem_NamedPipeClient_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (name != keyPipeName)
        return Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    if (getKavrioProperty(name) == value && pipeClient->isWorking())
        return value;
    // Kept as written, also when connecting fails (an empty or over-long
    // name, no server): the project is saved with the name the user gave.
    pipeName = value.toString();
    pipeClient->connectToServer(pipeName);
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_NamedPipeClient_Widget::getKavrioProperty(QString name) const
{
    if (name == keyPipeName)
        return pipeName;
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

QString PGuiItem_NamedPipeClient_Widget::getValue()
{
    return pipeClient->readText();
}

bool PGuiItem_NamedPipeClient_Widget::acceptsDataItem(DataItem* signal)
{
    return signal && signal->typeId == DataItem::TypeId_char;
}

AbstractTreeItem* PGuiItem_NamedPipeClient_Widget::createInstance()
{
    return new PGuiItem_NamedPipeClient_Widget(getPlugin());
}

void PGuiItem_NamedPipeClient_Widget::receiveValue(Signal_PortIn*, QByteArray bytes)
{
    pipeClient->write(bytes);
}
