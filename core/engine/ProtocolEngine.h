#ifndef PROTOCOLENGINE_H
#define PROTOCOLENGINE_H

#include "AbstractTreeItemQObject.h"
#include "DataItem.h"
#include "DataItemPool.h"
#include "qvkavrio_export.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include <memory>

class Plugin_Protocol_Core;
class ProtocolEngineDecoder;
class ProtocolEngineEncoder;

// The project-tree item "protocolEngine": it sits between the signals of a
// project and a byte stream. It owns the two port owners, the encoder (reads
// the signals a protocol sends, writes the encoder output byte stream) and
// the decoder (reads the decoder input byte stream, writes the decoded
// signals), and holds at most one protocol core from a protocol plug-in,
// created from the element "protocol". The core decides which signals the
// stages use; the engine supplies the ports, moves the bytes, checks the
// mandatory ports and keeps the table of signal type names for the core.
class QVKAVRIO_EXPORT ProtocolEngine : public AbstractTreeItemQObject
{
    Q_OBJECT

public:
    ProtocolEngine();
    ~ProtocolEngine() override;

    // Remembers the project's signal pool (not owned) and rebuilds the type
    // table from the pool's templates.
    void setDataItemPool(DataItemPool* pool);
    DataItemPool* getDataItemPool() const { return pool; }
    // Offers one new signal to the core (its four connect operations).
    void map(DataItem* signal);
    // The core's protocol name; empty without a core.
    QString getProtocolName() const;
    void executeAfterConfigurationLoad();
    void executeBeforeConfigurationClose();

    // disconnectAllPorts, then connectAllPorts.
    void refreshConnections();
    // Warns about each mandatory port that is not connected: encoder output,
    // decoder input (Qt warnings) and decoder default output (log line).
    bool checkConnection();
    // Removes every encoder and decoder port.
    void disconnectAllPorts();
    // Offers every signal of the pool to the core.
    void connectAllPorts();

    // Type table look-ups. An unknown name has the id -2147483648; the empty
    // name is allowed and has the id 0 once a pool is set.
    bool isDataTypeAllowed(const QString& typeName) const;
    DataItem::TypeId getDataTypeId(const QString& typeName) const;

    // One value of bytes into the encoder output or decoder default output.
    void writeToEncoderOutput(const QByteArray& bytes);
    void writeToDecoderDefaultOutput(const QByteArray& bytes);

    ProtocolEngineEncoder* getEncoder() const { return encoder.get(); }
    ProtocolEngineDecoder* getDecoder() const { return decoder.get(); }
    Plugin_Protocol_Core* getCore() const { return core; }
    const QList<AbstractTreeItem*>& getTemplates() const { return templates; }

    // --- Tree item ------------------------------------------------------------------
    void configureTreeItem(AbstractTreeItem* child) override;
    void unconfigureTreeItem(AbstractTreeItem* child) override;
    bool hasTreeItemChilds() const override;
    int getTreeItemChildCount() const override;
    AbstractTreeItem* getTreeItemChildAt(int index) const override;
    int indexOfTreeItemChild(AbstractTreeItem* child) const override;
    bool containsTreeItemChild(AbstractTreeItem* child) const override;
    QString getTreeItemUniqueId() const override;
    QString getCaptionText() const override;
    QString getObjectGroup() override;
    // Hands a protocol core back to its plug-in; anything else is left alone.
    void deleteTreeItem(AbstractTreeItem* item) const override;
    // The core of a "protocol" element, made by the plug-in it names.
    AbstractTreeItem* createTreeItem(QDomNode node) override;
    AbstractTreeItem* createInstance() override;
    void connectToAll() override;
    void disconnectFromAll() override;
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // connectAllPorts, then checkConnection.
    void checkTreeItemConnections() override;

protected:
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override;
    void removeOneTreeItemChild(AbstractTreeItem* child) override;

private:
    // Takes the current core out of the tree and hands it back to its
    // plug-in, after its ports are gone.
    void retireCore();
    void reportUnknownElement(const QString& tag) const;

    std::unique_ptr<ProtocolEngineEncoder> encoder;
    std::unique_ptr<ProtocolEngineDecoder> decoder;
    // Guarded: a project may drop its signals before its engine.
    QPointer<DataItemPool> pool;
    // Signal type id -> type name, in id order.
    QMap<int, QString> typeTable;
    // One template core per protocol of every protocol plug-in; owned, handed
    // back to the plug-ins on destruction.
    QList<AbstractTreeItem*> templates;
    // The only child; null when none.
    Plugin_Protocol_Core* core = nullptr;
    // The plug-in named by the element the core was made from, for the
    // caption.
    QString corePluginName;
};

#endif // PROTOCOLENGINE_H
