/*
 * Turns project text into a running set of signals, communication interface and protocol engine,
 * and gives tests access to the parts. load() imports the sections in text order, the root wires
 * them together as they are made, and the configuration hooks follow once the sections are in
 * place. Signals reported by the pool come back through onMap(), which passes them on to whatever
 * sections exist by then. close() runs the closing hooks first and deletes the sections
 * afterwards.
 */
#include "TestProject.h"

#include "ComInterface.h"
#include "DataHandler.h"
#include "DataItemPool.h"
#include "DataMessageHandler.h"
#include "Plugin_Protocol_Core.h"
#include "ProtocolEngine.h"
#include "Version.h"

#include <QDomDocument>
#include <QDomElement>

// A bare section, to be placed inside a root element: load() goes through the children of the
// root, so given this text alone it would take the "var" elements for sections and return false.
const char* const testProtocolSignals = R"(
  <signals>
    <var type="uint16" name="x"/>
    <var type="uint16" name="y"/>
    <var type="char" name="txStream"/>
    <var type="char" name="rxStream"/>
    <var type="char" name="rxOther"/>
  </signals>)";

TestProjectRoot::TestProjectRoot()
    : TreeItemGeneric(QStringLiteral("root"), QStringLiteral("root"), true)
{
    uniqueId = QStringLiteral("root");
    setTreeItemScopeRoot(true);
}

TestProjectRoot::~TestProjectRoot()
{
    // The sections go while this object is still a TestProjectRoot, so virtual calls made during
    // the deletion reach its overrides.
    deleteTreeItemChilds();
}

AbstractTreeItem* TestProjectRoot::createTreeItem(QDomNode node)
{
    const QString tag = node.toElement().tagName();
    if (tag == QLatin1String("signals"))
        return new DataItemPool();
    if (tag == QLatin1String("interface"))
        return new ComInterface();
    if (tag == QLatin1String("protocolEngine"))
        return new ProtocolEngine();
    return nullptr;
}

// A section gets the pool as it stands. One read before "signals" gets none:
// the interface's fields still find their signals through onMap as they
// arrive, but the protocol engine's type table stays empty.
void TestProjectRoot::configureTreeItem(AbstractTreeItem* item)
{
    if (auto* signalPool = dynamic_cast<DataItemPool*>(item)) {
        pool = signalPool;
        pool->receiver = this;
    } else if (auto* section = dynamic_cast<ComInterface*>(item)) {
        comInterface = section;
        comInterface->setProjectHandler(this);
        comInterface->setDataItemPool(pool);
        comInterface->createComUi(nullptr);
    } else if (auto* protocolEngine = dynamic_cast<ProtocolEngine*>(item)) {
        engine = protocolEngine;
        engine->setDataItemPool(pool);
    }
}

// Forgets a section that leaves the tree, so that onMap() and the lookups of TestProject see null
// and not a dangling pointer.
void TestProjectRoot::unconfigureTreeItem(AbstractTreeItem* item)
{
    if (item == pool)
        pool = nullptr;
    if (item == comInterface)
        comInterface = nullptr;
    if (item == engine)
        engine = nullptr;
}

AbstractTreeItem* TestProjectRoot::createInstance()
{
    return new TestProjectRoot();
}

QString TestProjectRoot::getObjectGroup()
{
    return QStringLiteral("Test project");
}

void TestProjectRoot::onMap(DataItem* dataItem)
{
    if (dataItem->getTreeItemScopePath().isEmpty())
        return;
    // An interface may have no data handler yet, so both are tested.
    if (comInterface && comInterface->getDataHandler())
        comInterface->getDataHandler()->mapSignal(dataItem);
    if (engine)
        engine->map(dataItem);
}

void TestProjectRoot::onUpdateAutoConnect(DataItem*)
{
}

void TestProjectRoot::onActionUpdated(DataItem*)
{
}

TestProject::TestProject()
    : root(new TestProjectRoot())
{
}

TestProject::~TestProject()
{
    // The body runs before the root member is destroyed, so the closing hooks still find a
    // complete tree.
    close();
}

bool TestProject::load(const QString& xml)
{
    QDomDocument document;
    if (!document.setContent(xml))
        return false;
    const Version version(2, 38, 0);
    bool complete = true;
    const QDomElement top = document.documentElement();
    // Comments between the sections are skipped; they have no tag name and would otherwise count
    // as failures. A section that fails does not end the loop: the later ones are still imported
    // and the hooks still run, but the result is false.
    for (QDomNode section = top.firstChild(); !section.isNull(); section = section.nextSibling())
        if (section.isElement() && !root->importChildFromXmlX(section, version, -1))
            complete = false;
    if (root->comInterface)
        root->comInterface->executeAfterConfigurationLoad();
    if (root->engine)
        root->engine->executeAfterConfigurationLoad();
    return complete;
}

void TestProject::close()
{
    // The hooks come before the deletion because they are called on the sections themselves.
    if (root->comInterface)
        root->comInterface->executeBeforeConfigurationClose();
    if (root->engine)
        root->engine->executeBeforeConfigurationClose();
    root->deleteTreeItemChilds();
}

DataItem* TestProject::signal(const QString& path) const
{
    return root->pool ? root->pool->findTreeItemByShortId(path) : nullptr;
}

Plugin_Com_Port* TestProject::port() const
{
    return root->comInterface ? root->comInterface->getPort() : nullptr;
}

DataMessageHandler* TestProject::handler() const
{
    // The cast gives null both for an interface without a data handler and for a handler of
    // another kind.
    return root->comInterface ? dynamic_cast<DataMessageHandler*>(root->comInterface->getDataHandler()) : nullptr;
}

Plugin_Protocol_Core* TestProject::core() const
{
    return root->engine ? root->engine->getCore() : nullptr;
}
