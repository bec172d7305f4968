/*
 * Builds an item whose input widget is a frame with a layout for child items. Children belong in
 * that frame, which getContainer returns, not in the item itself.
 */
#include "PGuiItem_Test_Container.h"

#include <QBoxLayout>
#include <QFrame>

PGuiItem_Test_Container::PGuiItem_Test_Container(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("testContainer"), true, false, false, QStringLiteral("horizontal"))
    , frame(new QFrame(this))
{
    displayName = QStringLiteral("Test Container");
    frame->setObjectName(QStringLiteral("__group"));
    setInputWidget(frame);
    frameLayout->addWidget(frame);
    // The layout is kept in the base's childLayout as well as set on the frame, and the "layout"
    // property is then enabled for it.
    childLayout = createLayout(frame, QStringLiteral("vertical"));
    frame->setLayout(childLayout);
    setKavrioPropertyEnable(QStringLiteral("layout"), true);
    installEventFilter(this);
}

bool PGuiItem_Test_Container::acceptsDataItem(DataItem*)
{
    // A container shows no value, so it refuses every signal.
    return false;
}

AbstractTreeItem* PGuiItem_Test_Container::createInstance()
{
    return new PGuiItem_Test_Container(getPlugin());
}

QWidget* PGuiItem_Test_Container::getContainer()
{
    return frame;
}

QString PGuiItem_Test_Container::getDocPath() const
{
    return QStringLiteral(":/PGuiItem_Test/%1").arg(getObjectType());
}

QString PGuiItem_Test_Container::getIconPath() const
{
    return QString();
}
