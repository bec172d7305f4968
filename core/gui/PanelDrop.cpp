#include "PanelDrop.h"

#include "DragPayload.h"
#include "DropLanding.h"
#include "DropRules.h"
#include "ForeignDragRefusal.h"
#include "EditRefusals.h"
#include "DropWording.h"
#include "MoveClaim.h"
#include "MoveClaims.h"
#include "PlatformDragPointer.h"
#include "Plugin_GuiItem_Widget.h"
#include "QvXmlStore_Node.h"
#include "RefusedSignalRelease.h"

#include <QBoxLayout>
#include <QDomDocument>
#include <QDropEvent>
#include <QJsonArray>
#include <QMimeData>
#include <QPointer>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <memory>

namespace {

// Along the layout, the last pixels of a container in which a drop goes
// after the container, into its parent.
constexpr int afterContainerMargin = 4;

// 1 + the index of the container's child that holds the item (the item
// itself or an ancestor of it: a grandchild has no place of its own in the
// container); -1, the end, when it lies in none.
int indexAfter(const Plugin_GuiItem_Widget* container, Plugin_GuiItem_Widget* item)
{
    while (item && item->getParentGuiElement() != container)
        item = item->getParentGuiElement();
    const int index = item ? container->indexOfTreeItemChild(item) : -1;
    return index < 0 ? -1 : index + 1;
}

// The items an item's XML text describes: the item itself and, as a load
// reads them, every child element that describes an item.
int countItemElements(const QDomElement& element)
{
    int count = 1;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (AbstractTreeItem::describesChildItem(child))
            count += countItemElements(child);
    }
    return count;
}

// The item and everything below it.
int countTreeItems(const AbstractTreeItem* item)
{
    int count = 1;
    for (int index = 0; index < item->getTreeItemChildCount(); ++index)
        count += countTreeItems(item->getTreeItemChildAt(index));
    return count;
}

// Holds back the warnings and critical messages of the thread that made it
// while it holds (every other message goes on at once), until it passes
// them on or forgets them: a drop that turns its item down says why in one
// line of its own, in place of what the item's making said on the way.
class HeldMessages
{
public:
    HeldMessages()
        : outer(current)
    {
        current = this;
        previous = qInstallMessageHandler(&HeldMessages::handler);
    }
    ~HeldMessages() { passOn(); }
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    void passOn()
    {
        if (!stop())
            return;
        for (const Held& message : qAsConst(held)) {
            const QMessageLogContext context(message.file, message.line, message.function, message.category);
            if (previous)
                previous(message.type, context, message.text);
        }
        held.clear();
    }
    void forget()
    {
        stop();
        held.clear();
    }

private:
    struct Held
    {
        QtMsgType type;
        const char* file;
        int line;
        const char* function;
        const char* category;
        QString text;
    };

    // False when it had stopped holding already.
    bool stop()
    {
        if (current != this)
            return false;
        qInstallMessageHandler(previous);
        current = outer;
        return true;
    }

    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        HeldMessages* holder = current;
        if (!holder)
            return;
        if ((type == QtWarningMsg || type == QtCriticalMsg) && QThread::currentThread() == holder->thread) {
            holder->held.append(Held{type, context.file, context.line, context.function, context.category, text});
            return;
        }
        if (holder->previous)
            holder->previous(type, context, text);
    }

    static inline HeldMessages* current = nullptr;
    HeldMessages* const outer;
    QtMessageHandler previous = nullptr;
    QThread* const thread = QThread::currentThread();
    QList<Held> held;
};

// Hands a clone back to the plug-in that made it.
struct WidgetRelease
{
    void operator()(Plugin_GuiItem_Widget* widget) const { Plugin_GuiItem_Widget::releaseWidget(widget); }
};

} // namespace

void PanelDrop::answerDrag(Plugin_GuiItem_Widget* item, QDropEvent* event)
{
    PlatformDragPointer::recordDragButtons(item, event);
    auto* source = qobject_cast<Plugin_GuiItem_Widget*>(event->source());
    Plugin_GuiItem_Widget* target = DropLanding::itemUnder(item, event->pos());
    const QMimeData* data = event->mimeData();
    // Qt sends the moves only to the item that took the enter: an item
    // takes it where one of the children it draws itself would take the
    // drop, and its moves then say where.
    const bool takes = event->type() == QEvent::DragEnter
                           ? DropLanding::takesEnter(item, data, event->mouseButtons(), source, event->pos(),
                                                     event->keyboardModifiers())
                           : DropRules::takes(item, data, event->mouseButtons(), source, target,
                                              event->keyboardModifiers());
    if (takes && refusedBusyMove(event).isEmpty()) {
        RefusedSignalRelease::disarm();
        ForeignDragRefusal::note(item, event, false);
        event->acceptProposedAction();
        return;
    }
    event->ignore();
    // A signal of this program's browser refused here, or a payload that
    // broke its bounds, says why at its release. Another program's drag
    // ends in that program, which holds the release: its leave is followed
    // instead.
    ForeignDragRefusal::note(item, event, true);
    if (event->source() && data
        && (data->hasFormat(DragPayload::signalFormat) || !DragPayload::refusal(data).isEmpty()))
        RefusedSignalRelease::arm(data, event->mouseButtons(), event->keyboardModifiers());
}

void PanelDrop::drop(Plugin_GuiItem_Widget* item, QDropEvent* event)
{
    auto* source = qobject_cast<Plugin_GuiItem_Widget*>(event->source());
    Plugin_GuiItem_Widget* target = DropLanding::itemUnder(item, event->pos());
    const QMimeData* data = event->mimeData();
    const Qt::MouseButtons buttons = PlatformDragPointer::takeDropButtons(item, event);
    RefusedSignalRelease::disarm();
    bool taken = false;
    // A signal's rules are asked once for the drop: the line of a refusal
    // comes from the same asking as the answer.
    QString signalRefusal;
    if (DropRules::takes(item, data, buttons, source, target, event->keyboardModifiers(), &signalRefusal)) {
        if (const QString busy = refusedBusyMove(event); !busy.isEmpty())
            qCWarning(editRefusals).noquote() << busy;
        else if (data->hasFormat(DragPayload::initFormat))
            taken = dropTemplate(item, event, buttons, target);
        else if (data->hasFormat(DragPayload::instanceFormat))
            taken = dropInstance(item, event);
        else
            taken = dropSignal(item, event, buttons, target);
    } else if (const QString refusal =
                   data && item->acceptDrops() && item->editMode ? DragPayload::refusal(data) : QString();
               !refusal.isEmpty()) {
        // A payload that broke its bounds, dropped all the same.
        qCWarning(editRefusals).noquote() << refusal;
    } else if (data && DropRules::takesDrops(item, buttons)) {
        // Shown as refused, a drop does not come; one that comes all the
        // same (the keys changed at the release) says why it was turned down.
        if (!signalRefusal.isEmpty())
            qCWarning(editRefusals).noquote() << signalRefusal;
    }
    // Only a drop that was carried out is accepted, with the action it was
    // carried out with (a move of another program's item that was not
    // given up here is a copy).
    if (taken)
        event->accept();
    else
        event->ignore();
}

bool PanelDrop::dropTemplate(Plugin_GuiItem_Widget* item, QDropEvent* event, Qt::MouseButtons buttons,
                             Plugin_GuiItem_Widget* target)
{
    const DragPayload::Item kind = DragPayload::templateOf(event->mimeData());
    if (kind.element.isNull())
        return false;
    if (buttons != Qt::RightButton) {
        int index = -1;
        Plugin_GuiItem_Widget* container = item->getInsertPosition(event->pos(), &index);
        return container && requestAddElement(item, container, kind.element, index) != nullptr;
    }
    // The right button replaces the item under the pointer. Over a frame's
    // margin there is none, and the panel itself is never replaced.
    if (!target || target->isLayoutRoot())
        return false;
    if (target == item) {
        // The swap deletes the item whose handler this is: it runs once the
        // handler has returned, and not at all when the item went before.
        const QDomDocument document = kind.document;
        QMetaObject::invokeMethod(
            item, [item, document] { swapShowingValue(item, item, document.documentElement()); },
            Qt::QueuedConnection);
        return true;
    }
    swapShowingValue(item, target, kind.element);
    return true;
}

void PanelDrop::swapShowingValue(Plugin_GuiItem_Widget* item, Plugin_GuiItem_Widget* target,
                                 const QDomNode& config)
{
    Plugin_GuiItem_Widget* parent = target->getParentGuiElement();
    const QPointer<Plugin_GuiItem_Widget> parentGuard(parent);
    const QPointer<Plugin_GuiItem_Widget> targetGuard(target);
    const int index = parent ? parent->indexOfTreeItemChild(target) : -1;
    item->emitSwap(target, config);
    // A refused replace leaves the old item in its place; a done one put
    // the new item there, bound as the old one was.
    if (!parentGuard || targetGuard || index < 0 || index >= parentGuard->getTreeItemChildCount())
        return;
    auto* made = dynamic_cast<Plugin_GuiItem_Widget*>(parentGuard->getTreeItemChildAt(index));
    if (made && made->receiptOnlyShows())
        made->showSignalValue();
}

bool PanelDrop::dropInstance(Plugin_GuiItem_Widget* item, QDropEvent* event)
{
    const DragPayload::Item dragged = DragPayload::instance(event->mimeData());
    if (dragged.element.isNull())
        return false;
    int index = -1;
    Plugin_GuiItem_Widget* container = item->getInsertPosition(event->pos(), &index);
    if (!container)
        return false;
    // A drag of this program names its source, or at least its own claims
    // (a drop that Qt hands on without its source): it takes the local path,
    // and is never claimed from this program itself.
    const MoveClaim::Ticket ticket = MoveClaim::readTicket(event->mimeData()->data(MoveClaim::format));
    const QString ownClaims = MoveClaims::instance().serverName();
    const bool foreign = !qobject_cast<Plugin_GuiItem_Widget*>(event->source())
        && (ownClaims.isEmpty() || ticket.server != ownClaims);
    const bool asMove = event->proposedAction() == Qt::MoveAction;
    // Another program's item is moved here only once that program has given
    // it up for this very drag; else the drop adds a copy. The claim's wait
    // runs no event loop: the drop's items stay as they are meanwhile.
    std::unique_ptr<MoveClaim> claim;
    MoveClaim::Answer answer = MoveClaim::Answer::yours;
    if (foreign && asMove) {
        claim = std::make_unique<MoveClaim>(ticket);
        answer = claim->ask();
    }
    HeldMessages making;
    AbstractTreeItem* added = requestAddElement(item, container, dragged.element, index);
    if (!added) {
        if (claim)
            claim->confirm(false);
        return false;
    }
    // A move lets go of the original once the drop is taken, so a copy
    // that lacks some of what the item holds is no copy: it goes again and
    // the drop is turned down, which leaves the original where it was.
    const int described = countItemElements(dragged.element);
    const int made = countTreeItems(added);
    auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(added);
    if (made >= described) {
        if (claim)
            claim->confirm(true);
        making.passOn();
        // An item from another program's window may name signals this
        // project does not have: it keeps those paths, and the drop warns
        // of each as a load does.
        if (widget && foreign)
            widget->checkConnectionsRecursive();
        // A moved item shows on its face what the original showed, a copy
        // starts as a new item of that text does; moved or copied, the items
        // that only show their signals show the signals' current values.
        if (asMove && answer == MoveClaim::Answer::yours) {
            takeFaceStates(added, event->mimeData());
        } else if (asMove) {
            event->setDropAction(Qt::CopyAction);
            qCWarning(editRefusals).noquote()
                << claim->copyLine(widget ? DropWording::itemName(widget) : dragged.element.tagName(), answer);
        }
        showSignalValues(added);
        return true;
    }
    // The line that says why is this one; an item without an id is named
    // by its kind.
    if (claim)
        claim->confirm(false);
    making.forget();
    const QString name = widget && !widget->objectName().isEmpty() ? widget->objectName()
                                                                     : dragged.element.tagName();
    qCWarning(editRefusals).noquote()
        << QStringLiteral("'%1' was not added: only %2 of its %3 items could be made here")
               .arg(name)
               .arg(made)
               .arg(described);
    if (widget)
        widget->emitRemoveMe();
    return false;
}

bool PanelDrop::dropSignal(Plugin_GuiItem_Widget* item, QDropEvent* event, Qt::MouseButtons buttons,
                           Plugin_GuiItem_Widget* target)
{
    const DragPayload::Signal record = DragPayload::signalOf(event->mimeData());
    if (!record.refusal.isEmpty() || record.path.isEmpty())
        return false;
    const Qt::KeyboardModifiers modifiers = event->keyboardModifiers();
    // Shift binds the input, Alt the output, Ctrl both, anything else
    // binds through auto-connect.
    const QStringList keys = DropRules::signalDropKeys(modifiers);

    if (buttons == Qt::RightButton) {
        // Binds the item under the pointer. Nothing is set unless the whole
        // binding can be made: a binding half made, or to what the item can
        // not hold, is no binding.
        // DropRules::takes has found the binding whole (the drop's one
        // asking of the signal's rules).
        // Bound as the user binds it in the property box: an item that only
        // shows its signal shows its value.
        // Each binding maps the signal, which may run what the project set
        // to run on it, the item's end included: the next asks first.
        const QPointer<Plugin_GuiItem_Widget> bound(target ? target : item);
        if (keys.contains(Plugin_GuiItem_Widget::propertyAutoConnect)) {
            bound->setKavrioPropertyByUser(Plugin_GuiItem_Widget::propertyAutoConnect, record.path);
        } else {
            const QString none;
            bound->setKavrioPropertyByUser(Plugin_GuiItem_Widget::propertyAutoConnect, none);
            for (const QString& key :
                 {Plugin_GuiItem_Widget::propertyDataIn, Plugin_GuiItem_Widget::propertyDataOut}) {
                if (bound)
                    bound->setKavrioPropertyByUser(key, keys.contains(key) ? record.path : none);
            }
        }
        return true;
    }
    // Any other button places a new item for the signal: a check box for a
    // single bit, a combo box for an enumeration, else a line edit.
    Plugin_GuiItem_Widget* templateItem = DropRules::signalDropTemplate(record.singleBit, record.hasEnumeration);
    if (!templateItem)
        return false;
    const std::unique_ptr<Plugin_GuiItem_Widget, WidgetRelease> clone(templateItem->clone());
    if (!clone)
        return false;
    const std::unique_ptr<QvXmlStore_Node> node(clone->exportToXmlX(DragPayload::itemVersion()));
    if (!node)
        return false;
    for (const QString& key : keys)
        node->setAttribute(key, record.path);
    const QDomNode config = node->toDomNode();

    int index = -1;
    Plugin_GuiItem_Widget* container = item->getInsertPosition(event->pos(), &index);
    // A container that takes no item of this kind hands it up to the nearest
    // ancestor that does, right after the branch the drop fell on.
    Plugin_GuiItem_Widget* branch = nullptr;
    while (container && !DropRules::acceptsChildKind(container, clone->getObjectType())) {
        branch = container;
        container = container->getParentGuiElement();
    }
    if (!container)
        return false;
    if (branch)
        index = indexAfter(container, branch);
    AbstractTreeItem* added = requestAddElement(item, container, config, index);
    if (!added)
        return false;
    showSignalValues(added);
    return true;
}

QString PanelDrop::refusedBusyMove(const QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasFormat(DragPayload::instanceFormat) || event->proposedAction() != Qt::MoveAction)
        return QString();
    // The dragged item answers as it is now; from another program only what
    // its drag said at the start can come.
    if (auto* source = qobject_cast<Plugin_GuiItem_Widget*>(event->source()))
        return source->busyMoveRefusal();
    return DragPayload::instance(data).busyRefusal;
}

void PanelDrop::takeFaceStates(AbstractTreeItem* added, const QMimeData* data)
{
    const QJsonArray states = DragPayload::instance(data).faceStates;
    // Made from the same text, the new subtree has the same items in the
    // same order; one that came out otherwise takes nothing.
    if (states.isEmpty() || states.size() != countTreeItems(added))
        return;
    int next = 0;
    DragPayload::applyFaceStates(added, states, &next);
}

void PanelDrop::showSignalValues(AbstractTreeItem* added)
{
    if (auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(added); widget && widget->receiptOnlyShows())
        widget->showSignalValue();
    for (int index = 0; index < added->getTreeItemChildCount(); ++index)
        showSignalValues(added->getTreeItemChildAt(index));
}

AbstractTreeItem* PanelDrop::requestAddElement(Plugin_GuiItem_Widget* item, Plugin_GuiItem_Widget* container,
                                               const QDomNode& config, int index)
{
    const QPointer<Plugin_GuiItem_Widget> guard(container);
    const int before = container->getTreeItemChildCount();
    item->emitAddElement(container, config, index);
    if (!guard)
        return nullptr;
    const int after = guard->getTreeItemChildCount();
    if (after <= before)
        return nullptr;
    // The project puts the new child at the index asked for, or last.
    return guard->getTreeItemChildAt(index >= 0 && index < after ? index : after - 1);
}

Plugin_GuiItem_Widget* PanelDrop::insertPosition(Plugin_GuiItem_Widget* item, const QPoint& pos, int* index)
{
    int unused = -1;
    int& place = index ? *index : unused;
    place = -1;
    // Floating children sit where their own positions put them: the order
    // shows nowhere, and a new item goes last.
    QBoxLayout* layout = item->getChildLayout();
    if (pos.isNull() || !layout || item->isFloatLayout())
        return item;
    // The item under the pointer as the drop target sees it: an item that
    // draws its children itself (a graph's legend entries) names the child.
    Plugin_GuiItem_Widget* found = Plugin_GuiItem_Widget::getGuiElementFromWidget(item->childWidgetAt(pos));
    if (!found)
        return item;
    if (found != item) {
        place = indexAfter(item, found);
        return item;
    }

    // Over the container's own background: after the nearest child before
    // the pointer, or first; in the last pixels, after the container.
    const QBoxLayout::Direction direction = layout->direction();
    const bool vertical = direction == QBoxLayout::TopToBottom || direction == QBoxLayout::BottomToTop;
    const int along = vertical ? pos.y() : pos.x();
    const int extent = vertical ? item->height() : item->width();
    if (along < extent - afterContainerMargin) {
        for (int step = along - 1; step >= -1; --step) {
            const QPoint probe = vertical ? QPoint(pos.x(), step) : QPoint(step, pos.y());
            Plugin_GuiItem_Widget* before = Plugin_GuiItem_Widget::getGuiElementFromWidget(item->childAt(probe));
            if (before && before != item) {
                place = indexAfter(item, before);
                return item;
            }
        }
        place = 0;
        return item;
    }
    Plugin_GuiItem_Widget* parent = item->getParentGuiElement();
    if (item->isLayoutRoot() || !parent)
        return item;
    place = indexAfter(parent, item);
    return parent;
}
