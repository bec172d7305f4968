#ifndef COMINTERFACE_H
#define COMINTERFACE_H

#include "AbstractTreeItemQObject.h"
#include "ComUi.h"
#include "DataItemPool.h"
#include "qvkavrio_export.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

class DataHandler;
class Plugin_Com_Device;
class Plugin_Com_Port;
class QWidget;

// The section "interface" of a project: the project's one communication
// channel. It holds at most one port, made by a communication plug-in's
// device, and at most one data handler that maps the port's bytes and frames
// onto the project's signals; it wires the two together, keeps the port's
// set-up dialog and passes the project's load and close hooks on.
//
// While any interface lives, plug-ins log through the program's sink
// (Plugin_Com_Device::log).
class QVKAVRIO_EXPORT ComInterface : public AbstractTreeItemQObject
{
    Q_OBJECT

public:
    ComInterface();
    // Deletes the port (through its device and plug-in) and the handler,
    // hands the template ports and devices back to their plug-ins, and
    // deletes the set-up dialog, whatever its parent widget.
    ~ComInterface() override;

    // --- Tree item -----------------------------------------------------------
    void configureTreeItem(AbstractTreeItem* child) override;
    void unconfigureTreeItem(AbstractTreeItem* child) override;
    bool hasTreeItemChilds() const override;
    int getTreeItemChildCount() const override;
    AbstractTreeItem* getTreeItemChildAt(int index) const override;
    int indexOfTreeItemChild(AbstractTreeItem* child) const override;
    QString getTreeItemUniqueId() const override;
    // A port goes back to its device and the device to its plug-in; a data
    // handler is deleted; anything else is left alone.
    void deleteTreeItem(AbstractTreeItem* item) const override;
    // "port" (through the plug-in it names) or "messages".
    AbstractTreeItem* createTreeItem(QDomNode node) override;
    AbstractTreeItem* createInstance() override;
    // A copy shares this interface's child templates, as every copy of an
    // item does, and announces the device kinds as a new interface does.
    AbstractTreeItem* clone() override;
    QString getCaptionText() const override;
    bool isTreeItemChildEnabled(AbstractTreeItem* child) override;
    bool containsTreeItemChild(AbstractTreeItem* child) const override;
    void connectToAll() override;
    void disconnectFromAll() override;
    // The interface has no properties of its own.
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    QString getObjectGroup() override;

    // Replaces the set-up dialog by a new ComUiDefault under `parent`.
    void createComUi(QWidget* parent);
    void executeAfterConfigurationLoad();
    void executeBeforeConfigurationClose();

    Plugin_Com_Port* getPort() const { return port; }
    DataHandler* getDataHandler() const { return dataHandler; }
    ComUi* getComUi() const { return comUi; }
    // Set by the project handler before the project file is read; not owned.
    void setDataItemPool(DataItemPool* pool) { dataItemPool = pool; }
    DataItemPool* getDataItemPool() const { return dataItemPool; }
    void setProjectHandler(QObject* handler) { projectHandler = handler; }
    QObject* getProjectHandler() const { return projectHandler; }

protected:
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override;
    void removeOneTreeItemChild(AbstractTreeItem* child) override;

private:
    // With an original: the interface for clone(), which collects the device
    // templates but makes no template ports or handler of its own and
    // accepts the original's child types.
    explicit ComInterface(const ComInterface* original);

    static void releasePort(Plugin_Com_Port* port);

    QPointer<ComUi> comUi;
    Plugin_Com_Port* port = nullptr;
    DataHandler* dataHandler = nullptr;
    // Guarded: a project may drop its signals before its interface.
    QPointer<DataItemPool> dataItemPool;
    QObject* projectHandler = nullptr;
    QList<AbstractTreeItem*> children;
    QList<AbstractTreeItem*> childTemplates;
    // The plug-ins' template devices, each with the template port it made
    // (null when it made none); handed back on destruction.
    QList<QPair<Plugin_Com_Device*, Plugin_Com_Port*>> templateDevices;
    // The template data handler; owned.
    DataHandler* templateHandler = nullptr;
};

#endif // COMINTERFACE_H
