/*
 * Builds an item whose frame layout holds one stretching spring and no visible widget. The
 * constructor does all the work; the methods after it turn away signals and children, and a new
 * instance starts from the constructor's defaults.
 */
#include "PGuiItem_Spacer_Widget.h"

#include "KavrioProperty.h"

#include <QBoxLayout>
#include <QSpacerItem>

PGuiItem_Spacer_Widget::PGuiItem_Spacer_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("spacer"), false, false, false, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_Spacer_Widget);
    displayName = QStringLiteral("Spacer");
    // These properties concern signals, a title or an enabled state, none of which a bare spring
    // can show, so they are switched off for this item; the style sheet stays and gets its own
    // text.
    for (const char* key : {"data-in", "data-out", "auto-connect", "title", "enabled", "update-method"})
        setKavrioPropertyEnable(QString::fromLatin1(key), false);
    kavrioProperty(QStringLiteral("style-sheet"))
        ->setDoc(QStringLiteral("Widget class: PGuiItem_Spacer_Widget<br/>See the <a href=':/help/stylesheet.html'>"
                                "style sheet</a> page for more information on style sheet."));

    // The layout hands the spring's wish to grow sideways on to the row the
    // spacer stands in; the layout deletes it with the item.
    spacerItem = new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum);
    frameLayout->addItem(spacerItem);
    installEventFilter(this);
}

QWidget* PGuiItem_Spacer_Widget::getContainer()
{
    return nullptr;
}

bool PGuiItem_Spacer_Widget::acceptsDataItem(DataItem*)
{
    return false;
}

AbstractTreeItem* PGuiItem_Spacer_Widget::createInstance()
{
    return new PGuiItem_Spacer_Widget(getPlugin());
}
