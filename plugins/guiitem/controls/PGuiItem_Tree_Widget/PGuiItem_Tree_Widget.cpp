#include "PGuiItem_Tree_Widget.h"

#include "BrowserTreeModel.h"
#include "DataItem.h"
#include "KavrioProperty.h"
#include "PGuiItem_Tree_Filter.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>

namespace {

const QString keySelection = QStringLiteral("selection");

} // namespace

PGuiItem_Tree_Widget::PGuiItem_Tree_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("tree"), false, true, true, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_Tree_Widget);
    displayName = QStringLiteral("Tree View");
    // The tree is always editable where the signals allow it, and shows
    // every value the project model announces.
    setKavrioPropertyEnable(QStringLiteral("enabled"), false);
    setKavrioPropertyEnable(QStringLiteral("update-method"), false);
    KavrioProperty* selection = appendProperty(
        new KavrioProperty(keySelection, KavrioProperty::InputType_lineEdit, true, QString(), false, true));
    selection->setDoc(QStringLiteral("Regex expression used to filter the signals displayed. The regex is applyed to "
                                     "the signal path.<br/>Example: ^(a|r.b[0-1])$ will select the signals<br/>- "
                                     "a<br/>- r.b0<br/>- r.b1<br/>"));
    PGuiItem_Doc::setStyleSheetDoc(*this, QStringLiteral("PGuiItem_Tree_Widget"),
                                   {{QStringLiteral("Tree view"), QStringLiteral("QTreeView"), QStringLiteral("__tree")},
                                    {QStringLiteral("Title label"), QStringLiteral("QLabel"), QStringLiteral("__title")}});

    treeView = new QTreeView(this);
    treeView->setObjectName(QStringLiteral("__tree"));
    setInputWidget(treeView);
    // Title above the tree; the unit label, shown by reload() when the bound
    // signal has a unit, below it.
    frameLayout->addWidget(titleLabel);
    frameLayout->addWidget(treeView);
    frameLayout->addWidget(unitLabel);
    titleLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);

    treeView->setAlternatingRowColors(true);
    treeView->setSelectionBehavior(QAbstractItemView::SelectItems);
    treeView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    treeView->setAnimated(false);
    treeView->setAllColumnsShowFocus(true);

    filter = new PGuiItem_Tree_Filter(this);
    // A group stays while one of its signals passes.
    filter->setRecursiveFilteringEnabled(true);
    treeView->setModel(filter);
    treeView->setItemDelegate(&delegate);
    // The view's own connection is replaced by onCellChanged, which paces
    // the repaints; were it ever missing, the view keeps taking changes as
    // Qt hands them.
    if (QObject::disconnect(filter, SIGNAL(dataChanged(QModelIndex, QModelIndex, QVector<int>)), treeView,
                            SLOT(dataChanged(QModelIndex, QModelIndex, QVector<int>))))
        connect(filter, &QAbstractItemModel::dataChanged, this, &PGuiItem_Tree_Widget::onCellChanged);
    installEventFilter(this);
    // Presses land on the viewports of the tree and of its header: watched,
    // they open the item for editing and, in edit mode, move it like a press
    // on its frame.
    treeView->viewport()->installEventFilter(this);
    treeView->header()->viewport()->installEventFilter(this);
    reload();
}

void PGuiItem_Tree_Widget::updateTreeItem()
{
    model = qobject_cast<BrowserTreeModel*>(getModel());
    // Handing the same model again would reset the filter and collapse the
    // tree the user opened.
    if (filter->sourceModel() != model)
        filter->setSourceModel(model);
}

AbstractTreeItem* PGuiItem_Tree_Widget::createInstance()
{
    return new PGuiItem_Tree_Widget(getPlugin());
}

bool PGuiItem_Tree_Widget::acceptsDataItem(DataItem* signal)
{
    return signal && (signal->typeId & DataItem::TypeId_char);
}

void PGuiItem_Tree_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
}

QVariant PGuiItem_Tree_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (getKavrioProperty(name) == value)
        return value;
    if (name == keySelection)
        filter->setPattern(value.toString());
    else
        Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_Tree_Widget::getKavrioProperty(QString name) const
{
    if (name == keySelection)
        return filter ? filter->regex.pattern() : QString();
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

void PGuiItem_Tree_Widget::onCellChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                         const QVector<int>& roles)
{
    if (topLeft == bottomRight && !treeView->indexWidget(topLeft)) {
        requestRefresh();
        return;
    }
    QMetaObject::invokeMethod(treeView, "dataChanged", Qt::DirectConnection, Q_ARG(QModelIndex, topLeft),
                              Q_ARG(QModelIndex, bottomRight), Q_ARG(QVector<int>, roles));
}

void PGuiItem_Tree_Widget::refreshDisplay()
{
    treeView->viewport()->update();
}

void PGuiItem_Tree_Widget::receiveValue(Signal_PortIn*, QByteArray)
{
}

void PGuiItem_Tree_Widget::receiveDefault()
{
}
