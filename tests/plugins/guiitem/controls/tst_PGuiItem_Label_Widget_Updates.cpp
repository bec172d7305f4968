// What a label does to its own widgets when nothing they show changes: a
// reload sets no text again, and labels deleted with their container are not
// brought up to date on the way out, while a label taken out of its
// container still is.
#include "ControlsFixture.h"

#include "PluginInterface_GuiItem.h"
#include "Plugin_GuiItem_Widget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStringList>

#include <utility>

namespace {

// Counts the events of one type that reach the widgets of these names.
class EventCounter : public QObject
{
public:
    EventCounter(QEvent::Type type, QStringList names) : type(type), names(std::move(names))
    {
        qApp->installEventFilter(this);
    }
    ~EventCounter() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == type && names.contains(watched->objectName()))
            ++count;
        return false;
    }

    const QEvent::Type type;
    const QStringList names;
    int count = 0;
};

class LabelUpdates : public ControlsFixture
{
protected:
    // A label bound to the signal "u16" ("Temperature", unit "V").
    Plugin_GuiItem_Widget* boundLabel()
    {
        Plugin_GuiItem_Widget* label = create(QStringLiteral("label"));
        bind(label, QStringLiteral("u16"), QString());
        return label;
    }

    // A new group that the fixture deletes unless a test hands it on.
    Plugin_GuiItem_Widget* group() { return create(QStringLiteral("group")); }

    // Places the item below the container, which owns it from then on.
    void place(Plugin_GuiItem_Widget* item, Plugin_GuiItem_Widget* container)
    {
        ASSERT_TRUE(item->setTreeItemParent(container, -1));
        items.removeOne(item);
    }

    // Deletes the item through its plug-in, as its owner does.
    void release(Plugin_GuiItem_Widget* item)
    {
        items.removeOne(item);
        item->getPlugin()->deleteWidget(item);
    }
};

} // namespace

// A reload that changes nothing gives the title and unit labels no new text,
// so they are neither repainted nor announced to a screen reader again.
TEST_F(LabelUpdates, ReloadSetsNoTextTwice)
{
    Plugin_GuiItem_Widget* label = boundLabel();
    auto* title = label->findChild<QLabel*>("__title");
    auto* unit = label->findChild<QLabel*>("__unit");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(unit, nullptr);
    showInWindow({label});
    settle();

    EventCounter paints(QEvent::Paint, {QStringLiteral("__title"), QStringLiteral("__unit")});
    for (int i = 0; i < 3; ++i)
        label->reload();
    label->setKavrioProperty(QStringLiteral("user-data"), QStringLiteral("reloads the label"));
    settle();
    EXPECT_EQ(paints.count, 0);
    EXPECT_EQ(title->text(), "Temperature");
    EXPECT_EQ(unit->text(), "V");

    // A real change still reaches the screen.
    label->setKavrioProperty(QStringLiteral("title"), QStringLiteral("Pressure"));
    settle();
    EXPECT_GE(paints.count, 1);
    EXPECT_EQ(title->text(), "Pressure");
    EXPECT_EQ(unit->text(), "V");
}

// Labels that go with the container being deleted, directly below it or
// one container further down, leave their widgets as they are; a label taken
// out of its container shows that it has no signal any more.
TEST_F(LabelUpdates, LabelsDeletedWithTheirContainerAreNotUpdated)
{
    Plugin_GuiItem_Widget* outer = group();
    Plugin_GuiItem_Widget* inner = group();
    place(inner, outer);
    Plugin_GuiItem_Widget* direct = boundLabel();
    Plugin_GuiItem_Widget* nested = boundLabel();
    Plugin_GuiItem_Widget* detached = boundLabel();
    place(direct, outer);
    place(nested, inner);
    place(detached, outer);
    const QPointer<QObject> directWatch(direct);
    const QPointer<QObject> nestedWatch(nested);

    EventCounter updates(QEvent::EnabledChange, {QStringLiteral("__label")});
    ASSERT_TRUE(detached->setTreeItemParent(nullptr, -1));
    EXPECT_GE(updates.count, 1);
    EXPECT_TRUE(detached->findChild<QLabel*>("__label")->isEnabled());
    EXPECT_EQ(detached->findChild<QLabel*>("__title")->text(), "");
    // Still a widget of the container, which would take it along.
    release(detached);

    updates.count = 0;
    release(outer);
    EXPECT_TRUE(directWatch.isNull());
    EXPECT_TRUE(nestedWatch.isNull());
    EXPECT_EQ(updates.count, 0);
}
