// The spacer: no signal rows, no signal, no children, and in a row it takes
// the room the other items leave free.
#include "ControlsFixture.h"

#include "Plugin_GuiItem_Widget.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace {

class SpacerItem : public ControlsFixture
{
};

} // namespace

TEST_F(SpacerItem, SignalRowsHiddenAndSignalsRefused)
{
    Plugin_GuiItem_Widget* item = create("spacer");
    for (const char* key : {"data-in", "data-out", "auto-connect", "title", "enabled", "update-method"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(item->isKavrioPropertyEnabled(key));
    }
    for (const char* key : {"visible", "style-sheet", "id"})
        EXPECT_TRUE(item->isKavrioPropertyEnabled(key)) << key;

    // A project naming a signal in the hidden rows binds nothing.
    EXPECT_FALSE(item->setKavrioProperty("data-in", "u8").isValid());
    EXPECT_FALSE(item->setKavrioProperty("data-out", "u8").isValid());
    EXPECT_EQ(item->inPort()->getSignal(), nullptr);
    EXPECT_EQ(item->outPort()->getSignal(), nullptr);
    EXPECT_EQ(item->getContainer(), nullptr);
    EXPECT_FALSE(item->acceptsTreeItemChilds());
}

TEST_F(SpacerItem, FillsTheFreeRoomOfItsRow)
{
    Plugin_GuiItem_Widget* item = create("spacer");
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    auto* left = new QLabel("left", row);
    auto* right = new QLabel("right", row);
    layout->addWidget(left);
    layout->addWidget(item);
    layout->addWidget(right);
    showInWindow({row});
    window->resize(600, 60);
    QApplication::processEvents();
    // The labels keep their own width; the spacer takes the rest, so the
    // right label stands at the right edge.
    EXPECT_EQ(left->width(), left->sizeHint().width());
    EXPECT_EQ(right->width(), right->sizeHint().width());
    EXPECT_GT(item->width(), 600 - left->width() - right->width() - 60);
    EXPECT_GT(right->x(), 600 - right->width() - 40);
}
