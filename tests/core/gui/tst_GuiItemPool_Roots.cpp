// The panel's relays when its project root changes: an item configured for
// one root, then another, then the first again, sends each request once to
// each root and hears both roots' edit mode.
#include "GuiItemPool.h"
#include "MessageCapture.h"
#include "PluginManager.h"

#include <QDomDocument>
#include <QMap>

#include <gtest/gtest.h>

#include <memory>

// The slots and signals the panel wires by name, each call of a slot
// counted.
class CountingRoot : public QObject
{
    Q_OBJECT

public:
    QMap<QString, int> calls;

signals:
    void editMode(bool enabled);
    void saveEvent();
    void startEditProperty(AbstractTreeItem* item);
    void stopEditProperty(AbstractTreeItem* item);

public slots:
    void onMap(Plugin_GuiItem_Widget*, bool) { ++calls["onMap"]; }
    void onAutoConnect(Plugin_GuiItem_Widget*, QString) { ++calls["onAutoConnect"]; }
    void onActionUpdated(Plugin_GuiItem_Widget*) { ++calls["onActionUpdated"]; }
    void onAddElement(Plugin_GuiItem_Widget*, QDomNode, Version, int) { ++calls["onAddElement"]; }
    void onRemoveMe(Plugin_GuiItem_Widget*) { ++calls["onRemoveMe"]; }
    void onSwap(Plugin_GuiItem_Widget*, QDomNode, Version) { ++calls["onSwap"]; }
    void onExecuteScript(QString) { ++calls["onExecuteScript"]; }
};

namespace {

class GuiItemPoolRoots : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { PluginManager::unloadAll(); }

    // A label placed on the panel, configured for the panel's root.
    Plugin_GuiItem_Widget* placeLabel()
    {
        QDomDocument document;
        EXPECT_TRUE(document.setContent(QStringLiteral("<label/>")));
        return dynamic_cast<Plugin_GuiItem_Widget*>(
            panel->importChildFromXmlX(document.documentElement(), Version(2, 38, 0), -1));
    }

    MessageCapture messages;
    CountingRoot first;
    CountingRoot second;
    std::unique_ptr<GuiItemPool> panel = std::make_unique<GuiItemPool>();
};

} // namespace

TEST_F(GuiItemPoolRoots, ItemConfiguredForAnotherRootAndBackRelaysOnceToEach)
{
    panel->setProjectRoot(&first);
    Plugin_GuiItem_Widget* label = placeLabel();
    ASSERT_NE(label, nullptr);
    panel->setProjectRoot(&second);
    panel->configureTreeItem(label);
    panel->setProjectRoot(&first);
    panel->configureTreeItem(label);
    panel->configureTreeItem(label);

    emit label->map(label, true);
    emit label->autoConnect(label, QStringLiteral("u16"));
    emit label->actionUpdated(label);
    emit label->addElement(label, QDomNode(), Version(2, 38, 0), 0);
    emit label->removeMe(label);
    emit label->swap(label, QDomNode(), Version(2, 38, 0));
    for (CountingRoot* root : {&first, &second}) {
        for (const char* slot : {"onMap", "onAutoConnect", "onActionUpdated", "onAddElement", "onRemoveMe", "onSwap"})
            EXPECT_EQ(root->calls.value(QString::fromLatin1(slot)), 1) << slot;
    }

    // Both roots' edit modes reach the item.
    emit first.editMode(true);
    EXPECT_TRUE(label->property("edit-mode").toBool());
    emit second.editMode(false);
    EXPECT_FALSE(label->property("edit-mode").toBool());
    EXPECT_EQ(messages.texts(QtWarningMsg) + messages.texts(QtCriticalMsg), QStringList());
}

#include "tst_GuiItemPool_Roots.moc"
