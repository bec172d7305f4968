#include "DropRules.h"

#include "DataItem.h"
#include "DataItemPool.h"
#include "DragPayload.h"
#include "DropWording.h"
#include "Plugin_GuiItem_Widget.h"

#include <QMimeData>

#include <utility>

namespace {

// Bits of a signal's access rights.
constexpr int accessRead = 1;
constexpr int accessWrite = 2;

// The panel's top asks nothing of the item to answer.
bool isLayoutRoot(const Plugin_GuiItem_Widget* item)
{
    return const_cast<Plugin_GuiItem_Widget*>(item)->isLayoutRoot();
}

} // namespace

DropRules::Dragged DropRules::draggedOf(const QMimeData* data)
{
    Dragged dragged;
    if (!data)
        return dragged;
    if (data->hasFormat(DragPayload::instanceFormat)) {
        dragged.what = Dragged::What::instance;
        dragged.kind = DragPayload::instance(data).element.tagName();
    } else if (data->hasFormat(DragPayload::initFormat)) {
        dragged.what = Dragged::What::kind;
        dragged.kind = DragPayload::templateOf(data).element.tagName();
    } else if (data->hasFormat(DragPayload::signalFormat)) {
        dragged.what = Dragged::What::signal;
        const DragPayload::Signal record = DragPayload::signalOf(data);
        dragged.valid = record.refusal.isEmpty() && !record.path.isEmpty();
        dragged.path = record.path;
        dragged.singleBit = record.singleBit;
        dragged.hasEnumeration = record.hasEnumeration;
    }
    return dragged;
}

bool DropRules::takesDrops(const Plugin_GuiItem_Widget* item, Qt::MouseButtons buttons)
{
    return item->acceptDrops() && item->editMode && (buttons != Qt::LeftButton || item->acceptsTreeItemChilds());
}

bool DropRules::filterDrop(const Plugin_GuiItem_Widget* item, const Dragged& dragged, Qt::MouseButtons buttons,
                           const Plugin_GuiItem_Widget* source, const Plugin_GuiItem_Widget* target,
                           Qt::KeyboardModifiers modifiers, QString* signalRefusal)
{
    if (!item->acceptDrops() || !item->editMode)
        return false;
    if (source) {
        // An item dropped onto itself, or onto an item it holds, stays where
        // it is: nothing happens at the release, so the cursor says so. A
        // copy placed inside the dragged item's own subtree would go with
        // the original when the move removes it.
        for (const Plugin_GuiItem_Widget* place : {target, item}) {
            for (const Plugin_GuiItem_Widget* inside = place; inside; inside = inside->getParentGuiElement()) {
                if (inside == source)
                    return false;
            }
        }
    }
    if (buttons == Qt::LeftButton && !item->acceptsTreeItemChilds())
        return false;
    switch (dragged.what) {
    case Dragged::What::instance:
        return acceptsChildKind(item, dragged.kind);
    case Dragged::What::kind:
        if (!acceptsChildKind(item, dragged.kind))
            return false;
        if (buttons != Qt::RightButton)
            return true;
        // The right button replaces the item under the pointer: the drop
        // shows as refused wherever the replace would not happen.
        return replacesInPlace(target, dragged.kind) && replaceRefusal(target, dragged.kind).isEmpty();
    case Dragged::What::signal: {
        // A signal shows as refused wherever it would bind nothing, or what
        // the item can not hold. The right button binds the item under the
        // pointer: a graph's channel has no widget of its own, and its
        // legend entry stands for it.
        const Plugin_GuiItem_Widget* taker = buttons == Qt::RightButton && target ? target : item;
        const QString refusal = signalDropRefusal(taker, dragged, buttons, modifiers);
        if (signalRefusal)
            *signalRefusal = refusal;
        return refusal.isEmpty();
    }
    case Dragged::What::foreign:
        // Nothing else is taken, so that other drags (text from an editor,
        // which deletes what it moved) end as refused and their source
        // keeps the data.
        return false;
    }
    return false;
}

bool DropRules::takes(const Plugin_GuiItem_Widget* item, const QMimeData* data, Qt::MouseButtons buttons,
                      const Plugin_GuiItem_Widget* source, const Plugin_GuiItem_Widget* target,
                      Qt::KeyboardModifiers modifiers, QString* signalRefusal)
{
    if (!data || !item->acceptDrops() || !item->editMode)
        return false;
    // A payload that broke the bounds it is read with is no drop anywhere;
    // read once per drag, it costs nothing at every further step.
    if (!DragPayload::refusal(data).isEmpty())
        return false;
    return filterDrop(item, draggedOf(data), buttons, source, target, modifiers, signalRefusal);
}

QString DropRules::signalDropRefusal(const Plugin_GuiItem_Widget* item, const QMimeData* data,
                                     Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    if (!data || !data->hasFormat(DragPayload::signalFormat))
        return QString();
    return signalDropRefusal(item, draggedOf(data), buttons, modifiers);
}

QString DropRules::signalDropRefusal(const Plugin_GuiItem_Widget* item, const Dragged& dragged,
                                     Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    if (dragged.what != Dragged::What::signal || !dragged.valid)
        return QString();
    DataItem* signal = findSignal(item, dragged.path);
    const QString what = DropWording::signalName(dragged.path, signal);
    // The right button binds this item; any other places a new default
    // item, which a template stands for.
    const bool binds = buttons == Qt::RightButton;
    const Plugin_GuiItem_Widget* taker = binds ? item : signalDropTemplate(dragged.singleBit, dragged.hasEnumeration);
    if (!taker)
        return QString();
    const QString kind = DropWording::kindName(taker, taker->getObjectType());
    const QString refused = binds ? QStringLiteral("%1 was not bound to %2").arg(DropWording::itemName(item), what)
                                  : QStringLiteral("No %1 was added for %2").arg(kind, what);
    for (const QString& key : signalDropKeys(modifiers)) {
        switch (bindingFault(taker, key, signal)) {
        case BindingFault::none:
            break;
        case BindingFault::noBinding:
            return QStringLiteral("%1 %2: %3 has %4")
                .arg(refused, DropWording::bindingWay(key), kind, DropWording::missingBinding(key));
        case BindingFault::noSignal:
            return QStringLiteral("%1: this project has no such signal").arg(refused);
        case BindingFault::type:
            return QStringLiteral("%1, which %2 can not take").arg(refused, kind);
        case BindingFault::bindsNothing:
            return QStringLiteral("%1 %2: the signal's access matches no binding of %3")
                .arg(refused, DropWording::bindingWay(key), kind);
        }
    }
    return QString();
}

QString DropRules::replaceRefusal(const Plugin_GuiItem_Widget* item, const QString& kind)
{
    const Plugin_GuiItem_Widget* place = item->getParentGuiElement();
    if (!place)
        return QString();
    // What the item holds moves into the new one, still doing what it does;
    // what the item itself does would end with it.
    if (const QString busy = item->busyReason(); !busy.isEmpty())
        return QStringLiteral("%1 was not replaced: it %2").arg(DropWording::itemName(item), busy);
    // Replaced while another program may still take its move (its wait over
    // or not), the item would live on in this window as the new one once
    // that answer says "move".
    if (const QString waits = item->awaitingAnswerRefusal(QStringLiteral("replaced")); !waits.isEmpty())
        return waits;
    // The kind's template where the item stands: what a new item of the
    // kind would hold.
    const AbstractTreeItem* holder = place->getChildTemplate(kind);
    if (!acceptsChildKind(place, kind)) {
        // No item of the kind can stand here (or not now): named as the tool
        // box names it.
        const QString newKind = DropWording::kindName(place, kind);
        const QString placeName = isLayoutRoot(place) ? QStringLiteral("the panel") : DropWording::itemName(place);
        // A kind the place holds, but not now: what the place is doing says
        // why.
        const QString busy = holder ? place->busyReason() : QString();
        if (!busy.isEmpty())
            return QStringLiteral("%1 was not replaced by %2: it stands in %3, which %4")
                .arg(DropWording::itemName(item), newKind, placeName, busy);
        return QStringLiteral("%1 was not replaced by %2: it stands in %3, which can not hold %2")
            .arg(DropWording::itemName(item), newKind, placeName);
    }
    const QString newKind = DropWording::kindName(holder, kind);
    const int held = item->getTreeItemChildCount();
    if (held > 0) {
        bool holdsAll = holder && holder->acceptsTreeItemChilds();
        for (int index = 0; holdsAll && index < held; ++index)
            holdsAll = holder->acceptTreeItemChild(item->getTreeItemChildAt(index));
        if (!holdsAll) {
            const QString items = held == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(held);
            return QStringLiteral("%1 was not replaced by %2: it holds %3 and %2 can not hold them")
                .arg(DropWording::itemName(item), newKind, items);
        }
    }
    // The new item takes the old one's bindings: each must be one the kind
    // has, to a signal it takes, and an auto-connect path must still bind
    // something, as for a signal dropped from the browser. An auto-connect
    // path decides both data paths. A path that names no signal of the
    // project stays as it is, as after a load.
    const auto* taker = dynamic_cast<const Plugin_GuiItem_Widget*>(holder);
    if (!taker)
        return QString();
    const QString autoConnect = item->autoConnectPath;
    const QList<std::pair<QString, QString>> bindings =
        autoConnect.isEmpty()
            ? QList<std::pair<QString, QString>>{{Plugin_GuiItem_Widget::propertyDataIn, item->dataInPath},
                                                 {Plugin_GuiItem_Widget::propertyDataOut, item->dataOutPath}}
            : QList<std::pair<QString, QString>>{{Plugin_GuiItem_Widget::propertyAutoConnect, autoConnect}};
    for (const auto& [key, path] : bindings) {
        if (path.isEmpty())
            continue;
        DataItem* signal = findSignal(item, path);
        const QString what = DropWording::signalName(path, signal);
        switch (bindingFault(taker, key, signal)) {
        case BindingFault::noBinding:
            return QStringLiteral("%1 was not replaced by %2: it is bound to %3 %4, and %2 has %5")
                .arg(DropWording::itemName(item), newKind, what, DropWording::bindingWay(key),
                     DropWording::missingBinding(key));
        case BindingFault::type:
            return QStringLiteral("%1 was not replaced by %2: it is bound to %3, which %2 can not take")
                .arg(DropWording::itemName(item), newKind, what);
        case BindingFault::bindsNothing:
            return QStringLiteral(
                       "%1 was not replaced by %2: it is bound to %3 %4, and the signal's access matches no binding "
                       "of %2")
                .arg(DropWording::itemName(item), newKind, what, DropWording::bindingWay(key));
        case BindingFault::none:
        case BindingFault::noSignal:
            break;
        }
    }
    return QString();
}

QString DropRules::kindAddRefusal(const Plugin_GuiItem_Widget* place, const QString& kind)
{
    const QString newKind = DropWording::kindName(place, kind);
    const QString placeName = isLayoutRoot(place) ? QStringLiteral("the panel") : DropWording::itemName(place);
    // A kind the place holds, but not now: what the place is doing says why.
    if (place->acceptsTreeItemChilds() && place->getChildTemplate(kind)) {
        if (const QString busy = place->busyReason(); !busy.isEmpty())
            return QStringLiteral("No %1 was added: %2 %3").arg(newKind, placeName, busy);
        return QString();
    }
    return QStringLiteral("No %1 was added: %2 can not hold %1").arg(newKind, placeName);
}

bool DropRules::acceptsChildKind(const Plugin_GuiItem_Widget* item, const QString& kind)
{
    // The kind's template only stands for the kind: nothing of it changes.
    // One answer for the drops, a replace and the browser's menus: the kind
    // is one the item holds, and the item takes one now (a logger that is
    // logging takes none).
    const AbstractTreeItem* holds = item->acceptsTreeItemChilds() ? item->getChildTemplate(kind) : nullptr;
    return holds
           && const_cast<Plugin_GuiItem_Widget*>(item)->isTreeItemChildEnabled(const_cast<AbstractTreeItem*>(holds));
}

bool DropRules::replacesInPlace(const Plugin_GuiItem_Widget* target, const QString& kind)
{
    // Over a frame's margin there is no item, and the panel itself is never
    // replaced.
    return target && !isLayoutRoot(target) && target->getParentGuiElement()
           && acceptsChildKind(target->getParentGuiElement(), kind);
}

DataItem* DropRules::findSignal(const Plugin_GuiItem_Widget* item, const QString& path)
{
    DataItemPool* pool = item->getDataItemPool();
    if (!pool || path.isEmpty())
        return nullptr;
    return dynamic_cast<DataItem*>(pool->findTreeItemByShortId(path));
}

QStringList DropRules::signalDropKeys(Qt::KeyboardModifiers modifiers)
{
    if (modifiers == Qt::ShiftModifier)
        return {Plugin_GuiItem_Widget::propertyDataIn};
    if (modifiers == Qt::AltModifier)
        return {Plugin_GuiItem_Widget::propertyDataOut};
    if (modifiers == Qt::ControlModifier)
        return {Plugin_GuiItem_Widget::propertyDataIn, Plugin_GuiItem_Widget::propertyDataOut};
    return {Plugin_GuiItem_Widget::propertyAutoConnect};
}

Plugin_GuiItem_Widget* DropRules::signalDropTemplate(bool singleBit, bool hasEnumeration)
{
    return singleBit        ? Plugin_GuiItem_Widget::defaultCheckBoxWidget
           : hasEnumeration ? Plugin_GuiItem_Widget::defaultComboBoxWidget
                            : Plugin_GuiItem_Widget::defaultLineEditWidget;
}

DropRules::BindingFault DropRules::bindingFault(const Plugin_GuiItem_Widget* taker, const QString& key,
                                                DataItem* signal)
{
    if (!taker->isKavrioPropertyEnabled(key))
        return BindingFault::noBinding;
    if (!signal)
        return BindingFault::noSignal;
    if (key == Plugin_GuiItem_Widget::propertyAutoConnect) {
        const bool writes = (signal->getAccess() & accessWrite)
                            && taker->isKavrioPropertyEnabled(Plugin_GuiItem_Widget::propertyDataOut);
        const bool reads = (signal->getAccess() & accessRead)
                           && taker->isKavrioPropertyEnabled(Plugin_GuiItem_Widget::propertyDataIn);
        if (!writes && !reads)
            return BindingFault::bindsNothing;
    }
    // The kind's answer depends on the type alone; asking it changes nothing.
    if (!const_cast<Plugin_GuiItem_Widget*>(taker)->acceptsDataItem(signal))
        return BindingFault::type;
    return BindingFault::none;
}
