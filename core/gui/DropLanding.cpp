#include "DropLanding.h"

#include "DragPayload.h"
#include "DropRules.h"
#include "Plugin_GuiItem_Widget.h"

#include <QApplication>
#include <QMimeData>
#include <QWidget>

namespace {

// The widget a drag event at globalPos goes to first, as Qt's widget window
// finds it: the widget under the pointer, else the window, up to the first
// that takes drops at all; null when none does.
QWidget* dropTargetAt(const QPoint& globalPos)
{
    QWidget* window = QApplication::topLevelAt(globalPos);
    if (!window)
        return nullptr;
    QWidget* widget = window->childAt(window->mapFromGlobal(globalPos));
    if (!widget)
        widget = window;
    while (widget && !widget->isWindow() && !widget->acceptDrops())
        widget = widget->parentWidget();
    return widget && widget->acceptDrops() ? widget : nullptr;
}

// The panel's top asks nothing of the item to answer.
bool isLayoutRoot(const Plugin_GuiItem_Widget* item)
{
    return const_cast<Plugin_GuiItem_Widget*>(item)->isLayoutRoot();
}

} // namespace

QList<Plugin_GuiItem_Widget*> DropLanding::itemsAsked(const QPoint& globalPos)
{
    QList<Plugin_GuiItem_Widget*> items;
    // From there up to the window, each enabled item that takes drops at
    // all. Widgets of other kinds on the way (an editor inside an item)
    // take none of this program's formats.
    for (QWidget* widget = dropTargetAt(globalPos); widget; widget = widget->parentWidget()) {
        auto* item = qobject_cast<Plugin_GuiItem_Widget*>(widget);
        if (item && widget->isEnabled() && widget->acceptDrops())
            items.append(item);
        if (widget->isWindow())
            break;
    }
    return items;
}

Plugin_GuiItem_Widget* DropLanding::itemUnder(Plugin_GuiItem_Widget* item, const QPoint& pos)
{
    const QPoint globalPos = item->mapToGlobal(pos);
    Plugin_GuiItem_Widget* found = Plugin_GuiItem_Widget::getGuiElementFromWidget(item->childWidgetAt(pos));
    // Every item above sees the widget under the pointer; only the item
    // that draws a child itself can name that child.
    while (found && found != item) {
        Plugin_GuiItem_Widget* inner =
            Plugin_GuiItem_Widget::getGuiElementFromWidget(found->childWidgetAt(found->mapFromGlobal(globalPos)));
        if (!inner || inner == found || inner->getParentGuiElement() != found)
            break;
        found = inner;
    }
    return found;
}

bool DropLanding::takesEnter(Plugin_GuiItem_Widget* item, const QMimeData* data, Qt::MouseButtons buttons,
                           Plugin_GuiItem_Widget* source, const QPoint& pos, Qt::KeyboardModifiers modifiers)
{
    Plugin_GuiItem_Widget* target = itemUnder(item, pos);
    if (DropRules::takes(item, data, buttons, source, target, modifiers))
        return true;
    // The children the item draws itself are hidden widgets of the item,
    // in no layout (a tab's hidden page lives in the tab's own stack).
    const auto drawnChild = [item](const Plugin_GuiItem_Widget* child) {
        return child && child->getParentGuiElement() == item && child->parentWidget() == item && child->isHidden();
    };
    // Entered over such a child, the item's own area is as near.
    if (drawnChild(target) && DropRules::takes(item, data, buttons, source, item, modifiers))
        return true;
    for (Plugin_GuiItem_Widget* child : item->getChildItems()) {
        if (child != target && drawnChild(child) && DropRules::takes(item, data, buttons, source, child, modifiers))
            return true;
    }
    return false;
}

Plugin_GuiItem_Widget* DropLanding::targetAt(Plugin_GuiItem_Widget* item, const QPoint& globalPos)
{
    return itemUnder(item, item->mapFromGlobal(globalPos));
}

DropLanding::Landing DropLanding::landingAt(const QMimeData* data, Qt::MouseButtons buttons,
                                          Plugin_GuiItem_Widget* source, Qt::KeyboardModifiers modifiers,
                                          const QPoint& globalPos)
{
    Landing landing;
    landing.inWindow = QApplication::topLevelAt(globalPos) != nullptr;
    // The enter goes up to the first of them that takes this one; the
    // moves and the drop follow it there.
    for (Plugin_GuiItem_Widget* item : itemsAsked(globalPos)) {
        const bool takes = takesEnter(item, data, buttons, source, item->mapFromGlobal(globalPos), modifiers);
        if (takes || DropRules::takesDrops(item, buttons))
            landing.asked.append(item);
        if (takes) {
            landing.item = item;
            break;
        }
    }
    if (landing.item)
        landing.taken =
            DropRules::takes(landing.item, data, buttons, source, targetAt(landing.item, globalPos), modifiers);
    return landing;
}

QString DropLanding::refusedSignalDropAt(const QMimeData* data, Qt::MouseButtons buttons,
                                         Qt::KeyboardModifiers modifiers, const QPoint& globalPos)
{
    if (!data || !data->hasFormat(DragPayload::signalFormat))
        return QString();
    const Landing landing = landingAt(data, buttons, nullptr, modifiers, globalPos);
    if (landing.taken || landing.asked.isEmpty())
        return QString();
    // Where the drop went, else the nearest item that was asked: the item
    // the signal would have bound (right button), or the place of the new
    // item.
    Plugin_GuiItem_Widget* item = landing.item ? landing.item : landing.asked.first();
    const Plugin_GuiItem_Widget* target = targetAt(item, globalPos);
    const Plugin_GuiItem_Widget* taker = buttons == Qt::RightButton && target ? target : item;
    return DropRules::signalDropRefusal(taker, data, buttons, modifiers);
}

QString DropLanding::refusedKindAt(const QMimeData* data, Qt::MouseButtons buttons, const QPoint& globalPos)
{
    if (!data || !data->hasFormat(DragPayload::initFormat))
        return QString();
    const QString kind = DragPayload::templateOf(data).element.tagName();
    if (kind.isEmpty())
        return QString();
    const Landing landing = landingAt(data, buttons, nullptr, Qt::NoModifier, globalPos);
    if (landing.taken || landing.asked.isEmpty())
        return QString();
    if (buttons != Qt::RightButton)
        return DropRules::kindAddRefusal(landing.asked.first(), kind);
    // The item the kind would have replaced, as the first item asked that
    // has one under the pointer saw it (over a frame's margin there is
    // none, but its container sees the frame's item).
    for (Plugin_GuiItem_Widget* item : landing.asked) {
        const Plugin_GuiItem_Widget* target = targetAt(item, globalPos);
        if (target && !isLayoutRoot(target) && target->getParentGuiElement())
            return DropRules::replaceRefusal(target, kind);
    }
    return QString();
}

QString DropLanding::refusedMoveAt(Plugin_GuiItem_Widget* source, const QMimeData* data, Qt::MouseButtons buttons,
                                   const QPoint& globalPos)
{
    if (!source || !data || !data->hasFormat(DragPayload::instanceFormat))
        return QString();
    const QString refusal = source->busyMoveRefusal();
    if (refusal.isEmpty())
        return QString();
    const Landing landing = landingAt(data, buttons, source, Qt::NoModifier, globalPos);
    // Outside this program's windows another program refused it (or no
    // program was there to take it): the move did not happen either way.
    // Inside, it was refused for being busy where it would have been taken.
    if (!landing.inWindow || landing.taken)
        return refusal;
    return QString();
}

QString DropLanding::refusedPayloadAt(const QMimeData* data, const QPoint& globalPos)
{
    // Only where an item in edit mode would have been asked for the drop.
    for (const Plugin_GuiItem_Widget* item : itemsAsked(globalPos)) {
        if (item->editMode)
            return DragPayload::refusal(data);
    }
    return QString();
}
