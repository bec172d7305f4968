/*
 * Builds a small live project from XML text, so that protocol code has real signals and an engine
 * to work on. load() parses the text and imports the sections below the root, which makes a pool
 * or an engine by tag name and keeps a plain pointer to it. "signals" has to come first, since the
 * engine is handed the pool known at that moment. close() runs the engine's hook before it deletes
 * the sections.
 */
#include "ProtocolProject.h"

#include "DataItemPool.h"
#include "Plugin_Protocol_Core.h"
#include "ProtocolEngine.h"
#include "Version.h"

#include <QDomDocument>
#include <QDomElement>

TestProjectRoot::TestProjectRoot()
    : TreeItemGeneric(QStringLiteral("root"), QStringLiteral("root"), true)
{
    setTreeItemScopeRoot(true);
}

TestProjectRoot::~TestProjectRoot()
{
    // Done here and not left to the base class: once this destructor has ended, virtual calls no
    // longer reach the overrides below.
    deleteTreeItemChilds();
}

AbstractTreeItem* TestProjectRoot::createTreeItem(QDomNode node)
{
    const QString tag = node.toElement().tagName();
    if (tag == QLatin1String("signals"))
        return new DataItemPool();
    if (tag == QLatin1String("protocolEngine"))
        return new ProtocolEngine();
    return nullptr;
}

void TestProjectRoot::configureTreeItem(AbstractTreeItem* item)
{
    if (auto* signalPool = dynamic_cast<DataItemPool*>(item)) {
        pool = signalPool;
        pool->receiver = this;
    } else if (auto* protocolEngine = dynamic_cast<ProtocolEngine*>(item)) {
        engine = protocolEngine;
        engine->setDataItemPool(pool);
    }
}

void TestProjectRoot::unconfigureTreeItem(AbstractTreeItem* item)
{
    // The pointers do not own the sections. Cleared, they make signal() and core() answer null
    // instead of following a deleted object.
    if (item == pool)
        pool = nullptr;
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
    // A signal that arrives while there is no engine is passed over, as is one with an empty scope
    // path.
    if (engine && !dataItem->getTreeItemScopePath().isEmpty())
        engine->map(dataItem);
}

void TestProjectRoot::onUpdateAutoConnect(DataItem*)
{
}

void TestProjectRoot::onActionUpdated(DataItem*)
{
}

ProtocolProject::ProtocolProject()
    : root(new TestProjectRoot())
{
}

ProtocolProject::~ProtocolProject()
{
    close();
}

bool ProtocolProject::load(const QString& xml)
{
    QDomDocument document;
    if (!document.setContent(xml))
        return false;
    const Version version(2, 38, 0);
    const QDomElement top = document.documentElement();
    for (QDomNode section = top.firstChild(); !section.isNull(); section = section.nextSibling())
        root->importChildFromXmlX(section, version, -1);
    if (root->engine)
        root->engine->executeAfterConfigurationLoad();
    return true;
}

void ProtocolProject::close()
{
    if (root->engine)
        root->engine->executeBeforeConfigurationClose();
    root->deleteTreeItemChilds();
}

DataItem* ProtocolProject::signal(const QString& path) const
{
    QString dotted = path;
    return root->pool ? root->pool->findChildByPath(dotted) : nullptr;
}

Plugin_Protocol_Core* ProtocolProject::core() const
{
    return root->engine ? root->engine->getCore() : nullptr;
}
