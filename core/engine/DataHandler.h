#ifndef DATAHANDLER_H
#define DATAHANDLER_H

#include "DataItemPool.h"
#include "TreeItemGeneric.h"
#include "qvkavrio_export.h"

#include <QPointer>
#include <QString>

class DataItem;
class Plugin_Com_Port;

// What a communication interface needs of the item that maps its port's
// bytes and frames onto signals and back. The interface hands in the port
// and the project's signal pool and starts and stops the handler as the port
// comes and goes; the project handler asks it to connect new signals.
class QVKAVRIO_EXPORT DataHandler : public TreeItemGeneric
{
    Q_OBJECT

public:
    DataHandler(QString elementName, QString objectType, bool acceptsChildren);
    ~DataHandler() override;

    // The port to read and write, null while the interface has none.
    virtual void setPort(Plugin_Com_Port* port) = 0;
    virtual void stop() = 0;
    virtual void start() = 0;
    // Connects whatever in the handler names this signal.
    virtual void mapSignal(DataItem* signal) = 0;
    // Hooks run after a project was loaded and before it is closed.
    virtual void executeAfterConfigurationLoad();
    virtual void executeBeforeConfigurationClose();

    // The project's signal root, under which signals are looked up by name;
    // not owned.
    void setDataItemPool(DataItemPool* pool) { dataItemPool = pool; }
    DataItemPool* getDataItemPool() const { return dataItemPool; }

protected:
    // Guarded: a project may drop its signals before its interface.
    QPointer<DataItemPool> dataItemPool;
};

#endif // DATAHANDLER_H
