#include "PGuiItem_NamedPipeServer_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "NamedPipeServer.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

const QString keyPipeName = QStringLiteral("pipe-name");

} // namespace

PGuiItem_NamedPipeServer_Widget::PGuiItem_NamedPipeServer_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("namedPipeServer"), false, true, true, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_NamedPipeServer_Widget);
    displayName = QStringLiteral("Named Pipe Server");

    // Always written: a project names its pipe even while it is empty.
    KavrioProperty* nameRow = appendProperty(
        new KavrioProperty(keyPipeName, KavrioProperty::InputType_lineEdit, true, QString(), false, false));
    nameRow->setDoc(QStringLiteral("Name used to identify the pipe"));
    nameRow->setStorageType(KavrioProperty::StorageType_cdata);

    pipeServer = new NamedPipeServer(this);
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
    connect(pipeServer, &NamedPipeServer::readyRead, this, &Plugin_GuiItem_Widget::onReadyRead, Qt::QueuedConnection);
    installEventFilter(this);
    // A new item shows as its settings say from the start: no empty labels.
    reload();
}

QVariant PGuiItem_NamedPipeServer_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (name != keyPipeName)
        return Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    if (getKavrioProperty(name) == value && pipeServer->isWorking())
        return value;
    // Kept as written, also when listening fails (an empty or over-long
    // name): the project is saved with the name the user gave.
    pipeName = value.toString();
    pipeServer->listen(pipeName);
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_NamedPipeServer_Widget::getKavrioProperty(QString name) const
{
    if (name == keyPipeName)
        return pipeName;
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

QString PGuiItem_NamedPipeServer_Widget::getValue()
{
    return pipeServer->readText();
}

bool PGuiItem_NamedPipeServer_Widget::acceptsDataItem(DataItem* signal)
{
    return signal && signal->typeId == DataItem::TypeId_char;
}

AbstractTreeItem* PGuiItem_NamedPipeServer_Widget::createInstance()
{
    return new PGuiItem_NamedPipeServer_Widget(getPlugin());
}

void PGuiItem_NamedPipeServer_Widget::receiveValue(Signal_PortIn*, QByteArray bytes)
{
    pipeServer->write(bytes);
}
