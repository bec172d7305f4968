/*
 * Sets up a group box as a container for other items and handles one property itself. Calls for
 * "layout-item" are kept in a Qt property of the item, where style sheets can see it, and calls
 * for other names pass to the base. The constructor makes the frame first, then the layout inside
 * it, and reloads last, since reload writes the title into the frame.
 */
#include "PGuiItem_Group_Widget.h"

#include "KavrioProperty.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QStyle>

namespace {

// The same name in two forms: a QString to compare with property names, and plain characters for
// Qt's property calls. They must stay equal, or the row and the style sheet rules would use
// different names.
const QString keyLayoutItem = QStringLiteral("layout-item");
const char* const layoutItemName = "layout-item";

} // namespace

PGuiItem_Group_Widget::PGuiItem_Group_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("group"), true, false, false, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_Group_Widget);
    displayName = QStringLiteral("Group box");

    // A group binds no signal, so the rows about binding are switched off.
    for (const char* key : {"data-in", "data-out", "auto-connect"})
        setKavrioPropertyEnable(QString::fromLatin1(key), false);
    for (const char* key : {"layout", "update-method"})
        setKavrioPropertyEnable(QString::fromLatin1(key), true);
    KavrioProperty* layoutItem = appendProperty(new KavrioProperty(keyLayoutItem, KavrioProperty::InputType_checkBox,
                                                                   true, QStringLiteral("false"), false, true));
    layoutItem->setDoc(QStringLiteral("Define the property %1 for stylesheet").arg(keyLayoutItem));
    // Style sheets select on it from the start.
    setProperty(layoutItemName, layoutItem->getDefaultValue());
    PGuiItem_Doc::setStyleSheetDoc(
        *this, QStringLiteral("PGuiItem_Group_Widget"),
        {{QStringLiteral("Group box"), QStringLiteral("QGroupBox"), QStringLiteral("__group")}});

    frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("__group"));
    setInputWidget(frame);
    frameLayout->addWidget(frame);
    // The layout's own value reads back from the child layout, which does not
    // exist yet: a new group starts in the property's default direction.
    childLayout = createLayout(frame, kavrioProperty(QStringLiteral("layout"))->getDefaultValue().toString());
    // The frame takes ownership of the layout and deletes it with itself.
    frame->setLayout(childLayout);
    installEventFilter(this);
    // A new item shows as its settings say from the start: an untitled frame.
    reload();
}

void PGuiItem_Group_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
    frame->setTitle(title());
}

QVariant PGuiItem_Group_Widget::setKavrioProperty(QString name, QVariant value)
{
    // Setting the value already held ends here, without another polish or a change notice.
    if (getKavrioProperty(name) == value)
        return value;
    if (name == keyLayoutItem) {
        // The property has to change before the polish, because style rules are matched against
        // its value at that moment. The frame is polished although the property sits on the item,
        // as the rules select the frame through its parent.
        setProperty(layoutItemName, value);
        frame->style()->unpolish(frame);
        frame->style()->polish(frame);
        frame->update();
    } else {
        Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    }
    raiseDataChanged();
    // Read back instead of returning the argument, so the caller sees what was really stored.
    return getKavrioProperty(name);
}

QVariant PGuiItem_Group_Widget::getKavrioProperty(QString name) const
{
    if (name == keyLayoutItem)
        return property(layoutItemName);
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

QWidget* PGuiItem_Group_Widget::getContainer()
{
    return frame;
}

bool PGuiItem_Group_Widget::acceptsDataItem(DataItem*)
{
    return false;
}

AbstractTreeItem* PGuiItem_Group_Widget::createInstance()
{
    return new PGuiItem_Group_Widget(getPlugin());
}
