/*
 * Signals read from XML fill the pool, and GUI items are bound to them by path. Both request
 * handlers look the name up through signal() at the moment the item asks, so the signals must be
 * loaded before that. An empty or unknown name ends either request silently, with the item
 * unchanged.
 */
#include "GuiTestRoot.h"

#include "Plugin_GuiItem_Widget.h"

#include <QDomDocument>
#include <QtDebug>

void GuiTestRoot::loadSignals(const QString& text)
{
    QDomDocument document;
    if (!document.setContent(text))
        qFatal("GuiTestRoot: the signals text is no XML");
    const Version version(2, 38, 0);
    const QDomElement section = document.documentElement();
    pool.importProperties(section, version);
    for (QDomNode node = section.firstChild(); !node.isNull(); node = node.nextSibling())
        pool.importChildFromXmlX(node, version, -1);
}

DataItem* GuiTestRoot::signal(const QString& path)
{
    QString rest = path;
    return pool.findChildByPath(rest);
}

void GuiTestRoot::attach(Plugin_GuiItem_Widget* item)
{
    item->setDataItemPool(&pool);
    // Unique connections keep a second attach of the same item from answering each request twice.
    connect(item, &Plugin_GuiItem_Widget::map, this, &GuiTestRoot::onMap, Qt::UniqueConnection);
    connect(item, &Plugin_GuiItem_Widget::autoConnect, this, &GuiTestRoot::onAutoConnect, Qt::UniqueConnection);
}

void GuiTestRoot::onMap(Plugin_GuiItem_Widget* element, bool input)
{
    const QString path = input ? element->getNameIn() : element->getNameOut();
    if (path.isEmpty())
        return;
    DataItem* found = signal(path);
    if (!found)
        return;
    if (input)
        element->connectInput(found);
    else
        element->connectOutput(found);
}

void GuiTestRoot::onAutoConnect(Plugin_GuiItem_Widget* element, QString name)
{
    DataItem* found = name.isEmpty() ? nullptr : signal(name);
    if (!found)
        return;
    bool accepted = false;
    // Access is a bit mask: 1 sets only "data-in", 2 only "data-out", 3 both, and with 0 neither
    // is tried and the warning follows.
    if (found->getAccess() & 2)
        accepted = element->setKavrioProperty(QStringLiteral("data-out"), name) == name;
    // The call stands left of the || so that it runs even when "data-out" was already accepted;
    // one accepted property is enough to suppress the warning.
    if (found->getAccess() & 1)
        accepted = element->setKavrioProperty(QStringLiteral("data-in"), name) == name || accepted;
    if (!accepted)
        qWarning().noquote() << QStringLiteral("%1 has no read or write access").arg(name);
}

void GuiTestRoot::onExecuteScript(QString script)
{
    scripts << script;
}
