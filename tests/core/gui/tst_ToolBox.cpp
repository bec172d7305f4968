// The tool box: its palette made from the GUI item plug-ins in the plug-in
// folder (the test plug-in, whose kinds the help pages of helpbox/ describe),
// the drags its entries start, and the panel items it takes back.
#include "AbstractTreeItem.h"
#include "GuiItemTemplates.h"
#include "LiveItems.h"
#include "PluginInterface_GuiItem.h"
#include "PluginManager.h"
#include "Plugin_GuiItem_Widget.h"
#include "ToolBox.h"
#include "Version.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString initFormat = QStringLiteral("application/kavrio-init");
const QString instanceFormat = QStringLiteral("application/kavrio-instance");

class ToolBoxTest : public ::testing::Test
{
protected:
    void SetUp() override { qputenv("PGUIITEM_TEST_KINDS", "testContainer,testDisplay,testLineEdit,testDisplay"); }

    void TearDown() override
    {
        // Drags end by deleteLater; none may outlive the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PluginManager::unloadAll();
        qunsetenv("PGUIITEM_TEST_KINDS");
    }

    // The palette's entries, top to bottom.
    static QList<QLabel*> entries(const ToolBox& box)
    {
        QList<QLabel*> labels;
        auto* scrollArea = box.widget() ? box.widget()->findChild<QScrollArea*>() : nullptr;
        if (!scrollArea || !scrollArea->widget() || !scrollArea->widget()->layout())
            return labels;
        QLayout* layout = scrollArea->widget()->layout();
        for (int index = 0; index < layout->count(); ++index) {
            if (auto* label = qobject_cast<QLabel*>(layout->itemAt(index)->widget()))
                labels << label;
        }
        return labels;
    }

    // The export texts of fresh templates, as the palette should keep them.
    static QStringList templateTexts()
    {
        QList<AbstractTreeItem*> templates;
        GuiItemTemplates::getGuiItemTemplates(templates);
        QStringList texts;
        for (AbstractTreeItem* templateItem : templates) {
            texts << templateItem->exportToText(Version::program());
            auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(templateItem);
            widget->getPlugin()->deleteWidget(widget);
        }
        return texts;
    }

    static QString decodeInit(const QMimeData* data)
    {
        QByteArray bytes = data->data(initFormat);
        QDataStream stream(&bytes, QIODevice::ReadOnly);
        QVariant init;
        stream >> init;
        return stream.status() == QDataStream::Ok && stream.atEnd() ? init.toString() : QStringLiteral("<bad>");
    }
};

// One entry per template, in template order (a kind offered twice twice),
// keeping text, icon and brief of each; no template object stays behind.
TEST_F(ToolBoxTest, EntriesFollowTheTemplatesWhichAreReleased)
{
    const QStringList texts = templateTexts();
    ASSERT_EQ(texts.size(), 4);
    ASSERT_EQ(liveItems(QString()), 0);

    ToolBox box(nullptr);
    EXPECT_EQ(box.windowTitle(), "Tool box");
    EXPECT_EQ(box.objectName(), "toolBox");
    EXPECT_TRUE(box.acceptDrops());
    EXPECT_EQ(liveItems(QString()), 0);

    struct Expected
    {
        const char* text;
        const char* icon;
        const char* toolTip;
    };
    const Expected expected[] = {
        {"<img src=> Test Container", "", "Holds other items"},
        {"<img src=:/PGuiItem_Test/testDisplay/images/toolIcon.png> Test Display",
         ":/PGuiItem_Test/testDisplay/images/toolIcon.png", "Shows a value"},
        {"<img src=/images/toolIcon.png> ", "/images/toolIcon.png", ""},
        {"<img src=:/PGuiItem_Test/testDisplay/images/toolIcon.png> Test Display",
         ":/PGuiItem_Test/testDisplay/images/toolIcon.png", "Shows a value"}};
    const QList<QLabel*> labels = entries(box);
    ASSERT_EQ(labels.size(), 4);
    for (int index = 0; index < labels.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(labels[index]->text(), expected[index].text);
        EXPECT_EQ(labels[index]->property("icon"), QVariant(QString::fromLatin1(expected[index].icon)));
        EXPECT_EQ(labels[index]->toolTip(), expected[index].toolTip);
        EXPECT_EQ(labels[index]->property("init"), QVariant(texts[index]));
    }
    EXPECT_TRUE(texts[0].startsWith("<testContainer")) << texts[0].toStdString();
}

// With no item kind to offer the palette is empty and the dock still opens,
// at its minimum size.
TEST_F(ToolBoxTest, WithoutKindsTheDockOpensAtItsMinimum)
{
    qputenv("PGUIITEM_TEST_KINDS", "");
    ToolBox box(nullptr);
    EXPECT_TRUE(entries(box).isEmpty());
    EXPECT_EQ(box.minimumSize(), QSize(200, 400));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, 30000));
    EXPECT_EQ(box.size(), QSize(200, 400));
}

// The payload is the "init" text as one QVariant, in the stream's default
// version: type QString (10), not null, then the text's UTF-16 bytes.
TEST_F(ToolBoxTest, PayloadIsTheInitTextAsOneVariant)
{
    QLabel entry;
    entry.setProperty("init", QVariant(QStringLiteral("<lineEdit/>")));
    std::unique_ptr<QMimeData> data = ToolBox::createDragData(&entry);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{initFormat});
    const QByteArray expected("\x00\x00\x00\x0a"
                              "\x00"
                              "\x00\x00\x00\x16"
                              "\x00<\x00l\x00i\x00n\x00""e\x00""E\x00""d\x00i\x00t\x00/\x00>",
                              31);
    EXPECT_EQ(data->data(initFormat).toHex(' '), expected.toHex(' '));

    // A label that is no entry carries nothing.
    QLabel other;
    EXPECT_EQ(ToolBox::createDragData(&other), nullptr);
    EXPECT_EQ(ToolBox::createDragData(nullptr), nullptr);
}

// A press travels from the entry up to the dock, which drags the kind out as
// a copy, held where it was taken; a press on the empty part below the
// entries starts nothing.
TEST_F(ToolBoxTest, PressOnAnEntryDragsItsKind)
{
    ToolBox box(nullptr);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, 30000));
    const QList<QLabel*> labels = entries(box);
    ASSERT_EQ(labels.size(), 4);

    QLabel* entry = labels[1];
    const QPoint taken(3, entry->height() / 2);
    QTest::mousePress(entry, Qt::LeftButton, Qt::NoModifier, taken);
    // Offscreen the drag ends at once; Qt frees it at the next pass.
    auto* drag = box.findChild<QDrag*>();
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->supportedActions(), Qt::CopyAction);
    EXPECT_EQ(drag->defaultAction(), Qt::CopyAction);
    EXPECT_EQ(drag->hotSpot(), taken);
    ASSERT_NE(drag->mimeData(), nullptr);
    EXPECT_EQ(decodeInit(drag->mimeData()), entry->property("init").toString());
    QTest::mouseRelease(entry, Qt::LeftButton, Qt::NoModifier, taken);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(box.findChild<QDrag*>(), nullptr);

    QWidget* list = entry->parentWidget();
    const QPoint below(list->width() / 2, labels.last()->geometry().bottom() + 20);
    ASSERT_LT(below.y(), list->height());
    ASSERT_EQ(list->childAt(below), nullptr);
    QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_EQ(box.findChild<QDrag*>(), nullptr);
    QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, below);
}

struct DropCase
{
    const char* name;
    QString format;
    Qt::KeyboardModifiers modifiers; // chooses the action a drop proposes
    bool accepted;
    Qt::DropAction action; // of an accepted drop
};

void PrintTo(const DropCase& row, std::ostream* out)
{
    *out << row.name;
}

class ToolBoxDrops : public ToolBoxTest, public ::testing::WithParamInterface<DropCase>
{
};

// Only panel items of this program are taken: an item's drag names the item
// as its source (the real drags of tst_ToolBoxDrags take them as moves). An
// item dragged from another program's window comes with no source, and is
// refused, moved or copied, so that its own program keeps it; so are palette
// entries, signals and text.
TEST_P(ToolBoxDrops, TakesOnlyPanelItems)
{
    const DropCase& row = GetParam();
    qputenv("PGUIITEM_TEST_KINDS", "");
    ToolBox box(nullptr);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, 30000));
    QMimeData data;
    data.setData(row.format, QByteArray("payload"));
    const QPoint point(box.width() / 2, box.height() / 2);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;

    QDragEnterEvent enter(point, offered, &data, Qt::LeftButton, row.modifiers);
    QApplication::sendEvent(&box, &enter);
    EXPECT_EQ(enter.isAccepted(), row.accepted);
    if (row.accepted) {
        EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
    }

    QDragMoveEvent move(point, offered, &data, Qt::LeftButton, row.modifiers);
    QApplication::sendEvent(&box, &move);
    EXPECT_EQ(move.isAccepted(), row.accepted);
    if (row.accepted) {
        EXPECT_EQ(move.dropAction(), Qt::MoveAction);
    }

    QDropEvent drop(point, offered, &data, Qt::LeftButton, row.modifiers);
    QApplication::sendEvent(&box, &drop);
    EXPECT_EQ(drop.isAccepted(), row.accepted);
    if (row.accepted) {
        EXPECT_EQ(drop.dropAction(), row.action);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ToolBoxDrops,
    ::testing::Values(DropCase{"otherProgramsItemMoved", instanceFormat, Qt::ShiftModifier, false, Qt::IgnoreAction},
                      DropCase{"otherProgramsItemCopied", instanceFormat, Qt::ControlModifier, false,
                               Qt::IgnoreAction},
                      DropCase{"paletteEntry", initFormat, Qt::ShiftModifier, false, Qt::IgnoreAction},
                      DropCase{"signal", QStringLiteral("application/kavrio-signal"), Qt::ShiftModifier, false,
                               Qt::IgnoreAction},
                      DropCase{"text", QStringLiteral("text/plain"), Qt::ShiftModifier, false, Qt::IgnoreAction}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

} // namespace
