/*
 * Builds a tree of GUI items from layout XML by cloning templates, and wires items to one shared
 * test root. loadLayout parses the text and passes on the nodes below the document element;
 * createTreeItem picks the template to clone, and configureTreeItem makes the connections. The
 * root pointer is used unchecked, so the root must exist whenever an item is configured.
 */
#include "GuiTestPanel.h"

#include "AbstractTreeModel.h"
#include "GuiTestRoot.h"
#include "PluginInterface_GuiItem.h"

#include <QBoxLayout>
#include <QDomDocument>
#include <QFrame>
#include <QtDebug>

namespace {

const char* const editModeWired = "_editModeWired";

} // namespace

GuiTestPanel::GuiTestPanel(GuiTestRoot* root, QList<AbstractTreeItem*> templates)
    : Plugin_GuiItem_Widget(nullptr, QStringLiteral("layout"), true, false, false, QStringLiteral("horizontal"))
    , root(root)
    , templates(std::move(templates))
    , container(new QFrame(this))
{
    setTreeItemScopeRoot(true);
    setInputWidget(container);
    frameLayout->addWidget(container);
    childLayout = createLayout(container, QStringLiteral("horizontal"));
    container->setLayout(childLayout);
    container->installEventFilter(this);
    installEventFilter(this);
    // The parameter of the same name was moved from in the initializer list, so this-> is needed
    // to reach the filled member.
    registerChilds(this->templates);
    for (AbstractTreeItem* templateItem : qAsConst(this->templates))
        templateItem->registerChilds(this->templates);
}

GuiTestPanel::~GuiTestPanel()
{
    deleteTreeItemChilds();
    for (AbstractTreeItem* templateItem : qAsConst(templates))
        deleteTreeItem(templateItem);
}

void GuiTestPanel::configureTreeItem(AbstractTreeItem* item)
{
    auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(item);
    if (!widget)
        return;
    widget->setDataItemPool(&root->pool);
    root->attach(widget);
    connect(widget, &Plugin_GuiItem_Widget::executeScript, root, &GuiTestRoot::onExecuteScript,
            Qt::UniqueConnection);
    // Qt checks a unique connection against every receiver of the sender's
    // signal, which makes wiring a panel of n items cost n squared; the item
    // carries a mark instead. The connection lives as long as the item.
    if (!widget->property(editModeWired).toBool()) {
        // An unset property reads as false, so the first call connects and later calls skip it;
        // without the mark, each repeat would add another onSetEditMode call per signal.
        widget->setProperty(editModeWired, true);
        connect(root, &GuiTestRoot::editMode, widget, &Plugin_GuiItem_Widget::onSetEditMode);
    }
    // The signal only reports later changes, so the current state is handed over directly.
    widget->onSetEditMode(root->editModeOn);
    widget->setBasePath(root->basePath, false);
    if (model) {
        connect(widget, &Plugin_GuiItem_Widget::afterRowInserted, model, &AbstractTreeModel::onAfterRowInserted,
                Qt::UniqueConnection);
        connect(widget, &Plugin_GuiItem_Widget::beforeRowRemoved, model, &AbstractTreeModel::onBeforeRowRemoved,
                Qt::UniqueConnection);
    }
}

AbstractTreeItem* GuiTestPanel::createTreeItem(QDomNode node)
{
    const QDomElement element = node.toElement();
    if (element.isNull())
        return nullptr;
    // The first match wins; a second template of the same kind would never be cloned.
    for (AbstractTreeItem* templateItem : qAsConst(templates))
        if (templateItem->getObjectType() == element.tagName())
            return templateItem->clone();
    qCritical().noquote() << QStringLiteral("GuiItem '%1' unknown.").arg(element.tagName());
    return nullptr;
}

AbstractTreeItem* GuiTestPanel::createInstance()
{
    // With no templates, the new panel's createTreeItem returns null for every tag.
    return new GuiTestPanel(root, {});
}

bool GuiTestPanel::acceptsDataItem(DataItem*)
{
    return false;
}

bool GuiTestPanel::isLayoutRoot()
{
    return true;
}

QWidget* GuiTestPanel::getContainer()
{
    return container;
}

bool GuiTestPanel::loadLayout(const QString& text)
{
    QDomDocument document;
    if (!document.setContent(text))
        return false;
    const Version version(2, 38, 0);
    // For <layout><a/><b/></layout>, a and b are imported; the outer tag is not checked, and an
    // unknown child still leaves the result true.
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling())
        importChildFromXmlX(node, version, -1);
    return true;
}

void GuiTestPanel::setModel(AbstractTreeModel* treeModel)
{
    model = treeModel;
    configureTreeItem(this);
}
