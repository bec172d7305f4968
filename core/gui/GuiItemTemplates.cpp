#include "GuiItemTemplates.h"

#include "PluginInterface_GuiItem.h"
#include "PluginTemplates.h"
#include "Plugin_GuiItem_Widget.h"

#include <QPair>
#include <QtDebug>

namespace {

const char* const loadedText = "[1]Gui item '%1' loaded";

// Appends the templates of one plug-in, with their messages.
void appendPluginTemplates(PluginInterface_GuiItem* plugin, QList<AbstractTreeItem*>& templates)
{
    QList<Plugin_GuiItem_Widget*> widgets;
    plugin->createWidgets(widgets);
    // A GUI item's unique id is empty; its kind names it.
    for (Plugin_GuiItem_Widget* widget : widgets)
        PluginTemplates::appendTemplate(templates, widget, widget ? widget->getObjectType() : QString(), loadedText);
}

// One set of templates, remembered per plug-in so that a later visit of the
// plug-in folder can tell again which kinds each plug-in gave.
struct SharedSet
{
    QList<QPair<PluginInterface_GuiItem*, QList<AbstractTreeItem*>>> byPlugin;

    ~SharedSet()
    {
        for (const auto& entry : qAsConst(byPlugin)) {
            for (AbstractTreeItem* item : entry.second) {
                auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(item);
                if (widget && widget->getPlugin())
                    widget->getPlugin()->deleteWidget(widget);
                else
                    delete item;
            }
        }
    }
};

std::weak_ptr<SharedSet> liveSet;
std::shared_ptr<SharedSet> keptSet;
int keepers = 0;

// Visits the plug-ins as getGuiItemTemplates does. A plug-in the live set
// knows logs its kinds again and gives its existing templates; one it does
// not know (or every plug-in, when no set lives) makes them now.
std::shared_ptr<SharedSet> visitShared(QList<AbstractTreeItem*>& templates)
{
    std::shared_ptr<SharedSet> set = liveSet.lock();
    if (!set) {
        set = std::make_shared<SharedSet>();
        liveSet = set;
    }
    PluginTemplates::forEachPluginRoot(Platform::PluginFamily_GuiItem, [&templates, &set](QObject* root) {
        auto* plugin = qobject_cast<PluginInterface_GuiItem*>(root);
        if (!plugin)
            return;
        for (const auto& entry : qAsConst(set->byPlugin)) {
            if (entry.first != plugin)
                continue;
            for (AbstractTreeItem* item : entry.second) {
                templates.append(item);
                qInfo().noquote() << QString::fromLatin1(loadedText).arg(item->getObjectType());
            }
            return;
        }
        QList<AbstractTreeItem*> made;
        appendPluginTemplates(plugin, made);
        set->byPlugin.append(qMakePair(plugin, made));
        templates.append(made);
    });
    if (keepers > 0)
        keptSet = set;
    return set;
}

} // namespace

void GuiItemTemplates::getGuiItemTemplates(QList<AbstractTreeItem*>& templates)
{
    PluginTemplates::forEachPluginRoot(Platform::PluginFamily_GuiItem, [&templates](QObject* root) {
        if (auto* plugin = qobject_cast<PluginInterface_GuiItem*>(root))
            appendPluginTemplates(plugin, templates);
    });
}

std::shared_ptr<void> GuiItemTemplates::shareGuiItemTemplates(QList<AbstractTreeItem*>& templates)
{
    return visitShared(templates);
}

std::shared_ptr<void> GuiItemTemplates::shareKeptGuiItemTemplates(QList<AbstractTreeItem*>& templates)
{
    if (keepers == 0)
        return nullptr;
    return visitShared(templates);
}

GuiItemTemplates::Keeper::Keeper()
{
    ++keepers;
}

GuiItemTemplates::Keeper::~Keeper()
{
    if (--keepers == 0)
        keptSet.reset();
}
