#include "BrowserBox.h"

#include "AbstractTreeItem.h"
#include "AbstractTreeModelItem.h"
#include "BrowserBoxModelFilter.h"
#include "BrowserTreeModel.h"
#include "DataItem.h"
#include "DataItemPool.h"
#include "KavrioProperty.h"
#include "NestedLoopGuard.h"
#include "PlatformDragOutcome.h"
#include "Plugin_GuiItem_Widget.h"
#include "QvXmlDomParser.h"
#include "Version.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QGuiApplication>
#include <QDomDocument>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtDebug>

#include <utility>

namespace {

// The browser's tree, whose own drags (the left button, of the selected
// rows) run as every drag of the program does: another program's answer to
// one of them is never taken for a moved item's. A row is only ever copied
// out of the tree, so no drag removes one.
class BrowserTreeView final : public QTreeView
{
public:
    using QTreeView::QTreeView;

protected:
    void startDrag(Qt::DropActions supportedActions) override
    {
        QModelIndexList rows;
        const QModelIndexList selected = selectedIndexes();
        for (const QModelIndex& index : selected) {
            if (index.flags() & Qt::ItemIsDragEnabled)
                rows << index;
        }
        if (rows.isEmpty() || !model())
            return;
        QMimeData* data = model()->mimeData(rows);
        if (!data)
            return;
        // The drag deletes itself once it is over.
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const QRect shown = visualRect(rows.first());
        drag->setPixmap(viewport()->grab(shown));
        drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - shown.topLeft());
        Qt::DropAction defaultAction = Qt::IgnoreAction;
        if (defaultDropAction() != Qt::IgnoreAction && (supportedActions & defaultDropAction()))
            defaultAction = defaultDropAction();
        else if (supportedActions & Qt::CopyAction)
            defaultAction = Qt::CopyAction;
        NestedLoopGuard loop;
        PlatformDragOutcome::exec(drag, supportedActions, defaultAction, QGuiApplication::mouseButtons());
    }
};

struct Section
{
    const char* text;
    unsigned int viewMode;
};

// The selector's entries, in the order shown.
const Section sections[] = {
    {"Signal", BrowserBoxModelFilter::ViewMode_signal},
    {"Layout", BrowserBoxModelFilter::ViewMode_layout},
    {"Interface", BrowserBoxModelFilter::ViewMode_interface},
    {"Protocol", BrowserBoxModelFilter::ViewMode_protocol},
    {"Configuration", BrowserBoxModelFilter::ViewMode_configuration},
    {"All", BrowserBoxModelFilter::ViewMode_all},
};

} // namespace

BrowserBox::BrowserBox(QWidget* parent)
    : QDockWidget(QStringLiteral("Browser box"), parent)
{
    setObjectName(QStringLiteral("__browserBox"));
    setAcceptDrops(false);

    container = new QWidget(this);
    auto* containerLayout = new QVBoxLayout(container);
    setWidget(container);

    viewSelector = new QComboBox(this);
    for (const Section& section : sections)
        viewSelector->addItem(QIcon(), QString::fromLatin1(section.text), section.viewMode);
    viewSelector->setCurrentIndex(viewSelector->findData(BrowserBoxModelFilter::ViewMode_all));
    connect(viewSelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BrowserBox::onCurrentIndexChanged);
    containerLayout->addWidget(viewSelector);

    auto* scrollArea = new QScrollArea(container);
    scrollArea->setWidgetResizable(true);
    // The tree scrolls by itself: bars of the area around it would stand
    // beside the tree's own whenever the dock is squeezed below the tree's
    // minimum, a second pair moving another view.
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    containerLayout->addWidget(scrollArea);
    auto* treeHolder = new QWidget(scrollArea);
    auto* treeLayout = new QVBoxLayout(treeHolder);
    treeView = new BrowserTreeView(treeHolder);
    treeView->setAlternatingRowColors(true);
    treeLayout->addWidget(treeView);
    scrollArea->setWidget(treeHolder);

    removeAction = new QAction(tr("Remove"), this);
    removeAction->setStatusTip(tr("Remove"));
    connect(removeAction, &QAction::triggered, this, &BrowserBox::removeRow);
    removeAllAction = new QAction(tr("Remove all childs"), this);
    removeAllAction->setStatusTip(tr("Remove all childs"));
    connect(removeAllAction, &QAction::triggered, this, &BrowserBox::onRemoveAll);

    treeView->setDragEnabled(true);
    treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(treeView, &QWidget::customContextMenuRequested, this, &BrowserBox::onCustomContextMenu);
    treeView->viewport()->installEventFilter(this);

    filter = new BrowserBoxModelFilter(viewSelector->currentData().toUInt(), this);
    // Before the tree's selection: it moves the current row off removed
    // rows as soon as it hears of them.
    connect(filter, &QAbstractItemModel::rowsAboutToBeRemoved, this, &BrowserBox::onRowsAboutToBeRemoved);
    treeView->setModel(filter);
    connectCurrentChanged();

    selectDialog = new QDialog();
    selectDialog->resize(800, 600);
    auto* dialogLayout = new QVBoxLayout(selectDialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, selectDialog);
    dialogLayout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, selectDialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, selectDialog, &QDialog::reject);
    connect(treeView, &QAbstractItemView::doubleClicked, this, &BrowserBox::onDoubleClickTree);
    connect(treeView, &QAbstractItemView::pressed, this, &BrowserBox::onRowPressed);
}

BrowserBox::~BrowserBox()
{
    // Holds the tree as well when the box goes while the chooser is open.
    delete selectDialog;
}

void BrowserBox::setModel(BrowserTreeModel* newModel)
{
    model = newModel;
    // The model does not announce new columns, so they are in place before
    // the filter and the tree first ask for them.
    if (model) {
        using Column = AbstractTreeModelItem::Column;
        const struct
        {
            const char* header;
            const char* property;
            Column kind;
        } columns[] = {
            {"Path", "", AbstractTreeModelItem::Column_path},
            {"Object", "", AbstractTreeModelItem::Column_object},
            {"Title", "title", AbstractTreeModelItem::Column_property},
            {"Value", "", AbstractTreeModelItem::Column_value},
            {"Unit", "unit", AbstractTreeModelItem::Column_property},
            {"Update", "model-update-value-enabled", AbstractTreeModelItem::Column_property},
        };
        for (const auto& column : columns)
            model->addColumn(new AbstractTreeModel_Column(QString::fromLatin1(column.header),
                                                          QString::fromLatin1(column.property), column.kind));
    }
    filter->setSourceModel(model);
}

void BrowserBox::resetView()
{
    treeView->reset();
}

void BrowserBox::setRowsPaused(bool paused)
{
    BrowserTreeModel* source = paused ? nullptr : model;
    if (filter->sourceModel() != source)
        filter->setSourceModel(source);
}

QModelIndex BrowserBox::shownIndex(AbstractTreeItem* item) const
{
    if (!model || filter->sourceModel() != model)
        return QModelIndex();
    return filter->mapFromSource(model->findIndex(item, true));
}

// --- Rows -------------------------------------------------------------------------

QModelIndex BrowserBox::currentRow() const
{
    const QModelIndex current = treeView->currentIndex();
    return current.isValid() && current.column() != 0 ? current.sibling(current.row(), 0) : current;
}

bool BrowserBox::isMenuRowGone(const QModelIndex& current) const
{
    if (!menuOpen)
        return false;
    if (!menuOnRow)
        return current.isValid();
    return !menuRow.isValid() || menuRow != current;
}

AbstractTreeItem* BrowserBox::itemOf(const QModelIndex& filterIndex) const
{
    if (!model || !filterIndex.isValid())
        return nullptr;
    const QModelIndex source = filter->mapToSource(filterIndex);
    return source.isValid() ? model->getItem(source) : nullptr;
}

AbstractTreeItem* BrowserBox::projectRoot() const
{
    return model ? model->getItem(QModelIndex()) : nullptr;
}

void BrowserBox::onCurrentChanged(QModelIndex current, QModelIndex)
{
    if (following)
        return;
    currentChangedByPress = true;
    if (AbstractTreeItem* item = itemOf(current))
        item->notifyStartEditProperty();
}

void BrowserBox::onRowPressed(const QModelIndex& row)
{
    if (choosing || std::exchange(currentChangedByPress, false))
        return;
    if (AbstractTreeItem* item = itemOf(row))
        item->notifyStartEditProperty();
}

void BrowserBox::onItemShown(AbstractTreeItem* item)
{
    shownItem = item;
    shownObject = dynamic_cast<QObject*>(item);
    // The chooser's current row is the signal being chosen; the highlight
    // comes back to the edited item when it closes.
    if (!choosing)
        highlightRow(item ? shownIndex(item) : QModelIndex());
}

void BrowserBox::onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    // A current row that goes would hand the highlight, and the property
    // box, to a neighbour nobody picked: nothing is highlighted instead.
    for (QModelIndex row = currentRow(); row.isValid(); row = row.parent()) {
        if (row.parent() == parent && row.row() >= first && row.row() <= last) {
            highlightRow(QModelIndex());
            return;
        }
    }
}

void BrowserBox::highlightRow(const QModelIndex& row)
{
    QItemSelectionModel* selection = treeView->selectionModel();
    // A row the user took out of the selection (Ctrl) may stay so; any other
    // row selected names another item.
    bool highlighted = currentRow() == row;
    for (const QModelIndex& cell : selection->selectedIndexes())
        highlighted = highlighted && row.isValid() && cell.row() == row.row() && cell.parent() == row.parent();
    if (highlighted)
        return;
    const QScopedValueRollback<bool> quiet(following, true);
    if (row.isValid())
        selection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selection->clear();
}

void BrowserBox::onCurrentIndexChanged(int index)
{
    filter->setViewMode(viewSelector->itemData(index).toUInt());
}

void BrowserBox::connectCurrentChanged()
{
    connect(treeView->selectionModel(), &QItemSelectionModel::currentChanged, this, &BrowserBox::onCurrentChanged,
            Qt::UniqueConnection);
}

// --- Context menu -----------------------------------------------------------------

bool BrowserBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != treeView->viewport())
        return QDockWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        currentChangedByPress = false;
        rightPressHeld = mouse->button() == Qt::RightButton;
        menuDeferred = false;
        rightPressPoint = mouse->pos();
        // A right press binds what it drags and never selects: the tree
        // does not see it, so that Ctrl on a selected row cannot deselect
        // it and no modifier picks another row than the one under the
        // pointer.
        if (rightPressHeld) {
            QModelIndex row = treeView->indexAt(rightPressPoint);
            rightPressRow = row.isValid() ? row.sibling(row.row(), 0) : QModelIndex();
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::ContextMenu:
        // The keyboard's menu key, and a platform that asks at the release,
        // get the menu at once.
        if (rightPressHeld && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse) {
            menuDeferred = true;
            return true;
        }
        break;
    case QEvent::MouseMove: {
        // A release that never came (another window took it) ends the
        // press as well.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!rightPressHeld)
            break;
        if (!(mouse->buttons() & Qt::RightButton)) {
            rightPressHeld = false;
            menuDeferred = false;
            break;
        }
        if ((mouse->pos() - rightPressPoint).manhattanLength() > QApplication::startDragDistance()) {
            rightPressHeld = false;
            menuDeferred = false;
            // Last: the drag runs a loop of its own, and the box may be gone
            // by its end.
            dragRow(std::exchange(rightPressRow, QPersistentModelIndex()));
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
            break;
        if (std::exchange(rightPressHeld, false) && std::exchange(menuDeferred, false)) {
            // Once the release is delivered: the menu runs a loop of its
            // own, and the box may be gone by then.
            const QPoint point = rightPressPoint;
            QMetaObject::invokeMethod(
                this, [this, point] { onCustomContextMenu(point); }, Qt::QueuedConnection);
        }
        rightPressRow = QPersistentModelIndex();
        // The tree saw no right press, so it gets no release either.
        return true;
    default:
        break;
    }
    return QDockWidget::eventFilter(watched, event);
}

void BrowserBox::dragRow(const QModelIndex& row)
{
    if (!row.isValid() || !(row.flags() & Qt::ItemIsDragEnabled))
        return;
    QAbstractItemModel* shown = treeView->model();
    QMimeData* data = shown->mimeData({row});
    if (!data)
        return;
    const Qt::DropActions actions = shown->supportedDragActions();
    // The drag deletes itself once it is over.
    auto* drag = new QDrag(treeView);
    drag->setMimeData(data);
    NestedLoopGuard loop;
    PlatformDragOutcome::exec(drag, actions, actions & Qt::CopyAction ? Qt::CopyAction : Qt::IgnoreAction,
                              QGuiApplication::mouseButtons());
}

void BrowserBox::onCustomContextMenu(QPoint point)
{
    if (!model || menuOpen)
        return;
    QModelIndex index = treeView->indexAt(point);
    if (index.isValid() && index.column() != 0)
        index = index.sibling(index.row(), 0);
    treeView->closePersistentEditor(treeView->currentIndex());
    QItemSelectionModel* selection = treeView->selectionModel();
    if (!index.isValid()) {
        // The empty area: no row is current, so the menu is the project's.
        selection->clearSelection();
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else {
        // The whole row, as a click selects it.
        selection->setCurrentIndex(index, QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows);
    }
    AbstractTreeItem* item = index.isValid() ? itemOf(index) : projectRoot();
    if (!item)
        return;

    for (QList<QAction*>* actions : {&addChildActions, &insertBeforeActions, &insertAfterActions}) {
        qDeleteAll(*actions);
        actions->clear();
    }
    // On the heap: should the box go while the menu runs its loop, the menu
    // goes with it and is not deleted twice.
    QPointer<QMenu> menu = new QMenu(this);
    if (item->acceptsTreeItemChilds()) {
        fillTemplateActions(item, addChildActions, &BrowserBox::insertChild);
        addSubmenu(menu, tr("Add child"), addChildActions, !item->isChildsManaged());
    }
    AbstractTreeItem* parent = item->getTreeItemParent();
    if (parent && parent->acceptsTreeItemChilds()) {
        fillTemplateActions(parent, insertBeforeActions, &BrowserBox::insertRowBefore);
        fillTemplateActions(parent, insertAfterActions, &BrowserBox::insertRowAfter);
        addSubmenu(menu, tr("Insert before"), insertBeforeActions, !parent->isChildsManaged());
        addSubmenu(menu, tr("Insert after"), insertAfterActions, !parent->isChildsManaged());
    }
    if (index.isValid()) {
        removeAction->setEnabled(item->canBeDeleted() && !item->isManaged());
        menu->addAction(removeAction);
    }
    if (item->hasTreeItemChilds() && item != projectRoot()) {
        removeAllAction->setEnabled(item->canChildsBeDeleted() && !item->isAnyChildsManaged());
        menu->addAction(removeAllAction);
    }
    const auto* signal = dynamic_cast<DataItem*>(item);
    if (signal && !signal->childSignals.isEmpty()) {
        menu->addAction(QStringLiteral("Enable all model value update"), this, &BrowserBox::enableModelValueUpdate);
        menu->addAction(QStringLiteral("Disable all model value update"), this, &BrowserBox::disableModelValueUpdate);
    }

    // Timers, data and scripts go on inside the menu's loop and may delete
    // the row (the actions then find it gone) or the box itself; a project
    // load asked for meanwhile waits for the loop to end.
    menuOpen = true;
    menuOnRow = index.isValid();
    menuRow = index;
    QPointer<BrowserBox> self(this);
    {
        NestedLoopGuard loop;
        menu->exec(treeView->viewport()->mapToGlobal(point));
    }
    if (!self)
        return;
    menuOpen = false;
    menuRow = QPersistentModelIndex();
    delete menu;
}

void BrowserBox::fillTemplateActions(AbstractTreeItem* parent, QList<QAction*>& actions, void (BrowserBox::*slot)())
{
    for (AbstractTreeItem* childTemplate : parent->getChildTemplates()) {
        const QString& kind = childTemplate->getObjectType();
        auto* action = new QAction(kind, this);
        action->setStatusTip(QStringLiteral("Insert %1").arg(kind));
        action->setData(childTemplate->exportToText(Version::program()));
        action->setEnabled(parent->isNewChildAccepted(childTemplate) && !parent->isChildsManaged());
        connect(action, &QAction::triggered, this, slot);
        actions.append(action);
    }
}

void BrowserBox::addSubmenu(QMenu* menu, const QString& title, const QList<QAction*>& actions, bool enabled)
{
    if (actions.isEmpty())
        return;
    QMenu* submenu = menu->addMenu(title);
    submenu->addActions(actions);
    submenu->setEnabled(enabled);
}

// --- Menu actions -----------------------------------------------------------------
// Each asks the menu's rules again: the tree may have changed while the menu
// was open.

void BrowserBox::insertChild()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action || !model)
        return;
    const QModelIndex row = currentRow();
    if (isMenuRowGone(row))
        return;
    AbstractTreeItem* parent = nullptr;
    if (model->rowCount() > 0 && !treeView->selectionModel()->selection().isEmpty())
        parent = itemOf(row);
    if (!parent)
        parent = projectRoot();
    if (!parent || parent->isChildsManaged())
        return;
    importTemplate(action, parent, -1);
}

void BrowserBox::insertRowBefore()
{
    insertSibling(qobject_cast<QAction*>(sender()), 0);
}

void BrowserBox::insertRowAfter()
{
    insertSibling(qobject_cast<QAction*>(sender()), 1);
}

void BrowserBox::insertSibling(QAction* action, int offset)
{
    if (!action || !model)
        return;
    const QModelIndex row = currentRow();
    if (!row.isValid() || isMenuRowGone(row))
        return;
    AbstractTreeItem* item = itemOf(row);
    AbstractTreeItem* parent = item ? item->getTreeItemParent() : nullptr;
    if (!parent || parent->isChildsManaged())
        return;
    const int position = parent->indexOfTreeItemChild(item);
    if (position < 0)
        return;
    importTemplate(action, parent, position + offset);
}

void BrowserBox::importTemplate(QAction* action, AbstractTreeItem* parent, int index)
{
    // A template's text comes from a plug-in: read as any document from
    // outside, within its bounds.
    QDomDocument document;
    QvXmlDomParser::forDocuments().readDocument(action->data().toString(), &document);
    // The importing item reports what it refuses; nothing is selected then.
    AbstractTreeItem* item = parent->importChildFromXmlX(document.firstChild(), Version::program(), index);
    if (!item)
        return;
    const QPointer<QObject> watch(dynamic_cast<QObject*>(item));
    const QModelIndex shown = shownIndex(item);
    treeView->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (watch)
        item->notifyStartEditProperty();
}

void BrowserBox::removeRow()
{
    const QModelIndex row = currentRow();
    if (!row.isValid() || isMenuRowGone(row))
        return;
    AbstractTreeItem* item = itemOf(row);
    if (!item || item == projectRoot())
        return;
    AbstractTreeItem* parent = item->getTreeItemParent();
    if (!parent || !item->canBeDeleted() || item->isManaged())
        return;
    parent->deleteTreeItemChild(item);
}

void BrowserBox::onRemoveAll()
{
    const QModelIndex row = currentRow();
    if (!row.isValid() || isMenuRowGone(row))
        return;
    AbstractTreeItem* item = itemOf(row);
    if (!item || item == projectRoot() || !item->hasTreeItemChilds())
        return;
    if (!item->canChildsBeDeleted() || item->isAnyChildsManaged())
        return;
    // Widgets go in the order that costs Qt least, and draw once.
    if (auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(item))
        widget->removeChildItems();
    else
        item->deleteTreeItemChilds();
}

void BrowserBox::enableModelValueUpdate()
{
    if (qobject_cast<QAction*>(sender()))
        setModelValueUpdate(true);
}

void BrowserBox::disableModelValueUpdate()
{
    if (qobject_cast<QAction*>(sender()))
        setModelValueUpdate(false);
}

void BrowserBox::setModelValueUpdate(bool enabled)
{
    const QModelIndex row = currentRow();
    if (!row.isValid() || isMenuRowGone(row))
        return;
    if (auto* signal = dynamic_cast<DataItem*>(itemOf(row)))
        signal->setUpdateModelValueEnableRecursive(enabled);
}

// --- Signal chooser ---------------------------------------------------------------

void BrowserBox::onSelectSignal(AbstractTreeItem* pool, KavrioProperty* property)
{
    if (!model || !pool || !property || choosing)
        return;
    // The edited item may be deleted while the dialog runs its loop (a
    // script, a match event, incoming data); it is written only if it is
    // still there. Every item of a project is a QObject.
    const QPointer<QObject> poolWatch(dynamic_cast<QObject*>(pool));
    if (!poolWatch) {
        qWarning().noquote() << QStringLiteral("Browser: no signal can be chosen for '%1'")
                                    .arg(pool->getTreeItemFullInfoPath());
        return;
    }
    // The property goes with its item: only its name is kept.
    const QString propertyName = property->getName();
    choosing = true;

    auto* dialogLayout = static_cast<QVBoxLayout*>(selectDialog->layout());
    dialogLayout->addWidget(container);
    const int previousEntry = viewSelector->currentIndex();
    // Cut before switching to the signals: the switch may move the current
    // row, and browsing in the chooser leaves the property box alone.
    disconnect(treeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
               &BrowserBox::onCurrentChanged);
    viewSelector->setCurrentIndex(viewSelector->findData(BrowserBoxModelFilter::ViewMode_signal));
    viewSelector->setEnabled(false);
    preselect(pool->getKavrioProperty(propertyName).toString());

    int result = QDialog::Rejected;
    const QPointer<BrowserBox> self(this);
    {
        // A project load asked for meanwhile waits for the dialog.
        NestedLoopGuard loop;
        result = selectDialog->exec();
    }
    if (!self)
        return;

    if (result == QDialog::Accepted && poolWatch) {
        auto* signal = dynamic_cast<DataItem*>(itemOf(currentRow()));
        // A signal, group or device; the signal root names none.
        if (signal && !dynamic_cast<DataItemPool*>(signal))
            pool->setKavrioPropertyByUser(propertyName, QVariant(signal->getTreeItemScopePath()));
    }

    dialogLayout->removeWidget(container);
    setWidget(container);
    viewSelector->setCurrentIndex(previousEntry);
    viewSelector->setEnabled(true);
    connectCurrentChanged();
    choosing = false;
    // The chosen signal was current for the chooser only.
    highlightRow(shownObject ? shownIndex(shownItem) : QModelIndex());
}

void BrowserBox::preselect(const QString& path)
{
    if (path.isEmpty())
        return;
    // Only the first signal root is asked, found or not.
    for (int row = 0; row < model->rowCount(); ++row) {
        auto* signalRoot = dynamic_cast<DataItemPool*>(model->getItem(model->index(row, 0)));
        if (!signalRoot)
            continue;
        QString childPath = path;
        if (DataItem* signal = signalRoot->findChildByPath(childPath)) {
            const QModelIndex shown = shownIndex(signal);
            if (shown.isValid()) {
                treeView->setCurrentIndex(shown);
                treeView->scrollTo(shown, QAbstractItemView::EnsureVisible);
            }
        }
        return;
    }
}

void BrowserBox::onDoubleClickTree(QModelIndex)
{
    // Chooses the row while the chooser is open; docked it changes nothing.
    selectDialog->accept();
}
