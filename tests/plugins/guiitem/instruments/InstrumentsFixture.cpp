#include "InstrumentsFixture.h"

#include "PGuiItem_Basic.h"
#include "Plugin_GuiItem_Widget.h"

PGuiItem_Basic* InstrumentsFixture::root = nullptr;

void InstrumentsFixture::SetUpTestSuite()
{
    root = new PGuiItem_Basic;
    QList<Plugin_GuiItem_Widget*> widgets;
    root->createWidgets(widgets);
    for (Plugin_GuiItem_Widget* widget : qAsConst(widgets))
        templates.append(widget);
}

void InstrumentsFixture::TearDownTestSuite()
{
    ControlsFixture::TearDownTestSuite();
    delete root;
    root = nullptr;
}
