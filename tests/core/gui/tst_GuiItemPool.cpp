// The panel root with the real GUI item plug-in: its own look and keys, items
// from their XML tags, and the wiring of every placed item to the project
// root and the signal pool.
#include "DataItem.h"
#include "DataItemPool.h"
#include "GuiItemPool.h"
#include "MessageCapture.h"
#include "PluginManager.h"
#include "Signal_PortIn.h"

#include <QBoxLayout>
#include <QDomDocument>
#include <QFrame>
#include <QGroupBox>
#include <QMap>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

const char* const signalsText = R"(<signals>
    <var name="u16" type="uint16" title="Temperature" access="read-write"/>
    <var name="flag" type="bit" access="read-write"/>
</signals>)";

// An item kind without a plug-in that runs scripts or wants the save event
// as told, and holds children in a vertical frame.
class ProbeItem : public Plugin_GuiItem_Widget
{
public:
    ProbeItem(bool relay, bool save)
        : Plugin_GuiItem_Widget(nullptr, QStringLiteral("probe"), true, false, false, QStringLiteral("vertical"))
        , save(save)
    {
        scriptRelay = relay;
        auto* box = new QFrame(this);
        setInputWidget(box);
        frameLayout->addWidget(box);
        childLayout = createLayout(box, QStringLiteral("vertical"));
    }

    bool wantsSaveEvent() override { return save; }
    void onSave() override { ++saves; }
    bool acceptsDataItem(DataItem*) override { return true; }
    AbstractTreeItem* createInstance() override { return new ProbeItem(scriptRelay, save); }

    bool save;
    int saves = 0;
};

} // namespace

// Stands in for the project root: the slots and signals the panel wires by
// name, each call of a slot counted, and what the root does when it takes in
// its layout.
class ProjectRootStandIn : public QObject
{
    Q_OBJECT

public:
    // As the project root configures a new "layout" child.
    void attach(GuiItemPool* panel)
    {
        panel->setProjectRoot(this);
        panel->setKavrioProperty(QStringLiteral("layout"), QStringLiteral("vertical"));
        panel->setDataItemPoolRecursive(signalPool);
        connect(panel, &Plugin_GuiItem_Widget::startEditProperty, this, &ProjectRootStandIn::startEditProperty,
                Qt::UniqueConnection);
        connect(this, &ProjectRootStandIn::editMode, panel, &Plugin_GuiItem_Widget::onSetEditMode,
                Qt::UniqueConnection);
        panel->setBasePath(basePath, false);
        emit editMode(editModeOn);
    }

    void setEditMode(bool on)
    {
        editModeOn = on;
        emit editMode(on);
    }

    int receiversOf(const char* signal) const { return receivers(signal); }

    DataItemPool* signalPool = nullptr;
    QString basePath;
    bool editModeOn = false;
    QMap<QString, int> calls;
    QStringList scripts;

signals:
    void editMode(bool enabled);
    void saveEvent();
    void startEditProperty(AbstractTreeItem* item);
    void stopEditProperty(AbstractTreeItem* item);

public slots:
    // Binds the element to the signal its path names, as the root does.
    void onMap(Plugin_GuiItem_Widget* element, bool input)
    {
        ++calls["onMap"];
        QString path = input ? element->getNameIn() : element->getNameOut();
        DataItem* found = signalPool && !path.isEmpty() ? signalPool->findChildByPath(path) : nullptr;
        if (found && input)
            element->connectInput(found);
        else if (found)
            element->connectOutput(found);
    }
    void onAutoConnect(Plugin_GuiItem_Widget*, QString) { ++calls["onAutoConnect"]; }
    void onActionUpdated(Plugin_GuiItem_Widget*) { ++calls["onActionUpdated"]; }
    void onAddElement(Plugin_GuiItem_Widget*, QDomNode, Version, int) { ++calls["onAddElement"]; }
    void onRemoveMe(Plugin_GuiItem_Widget*) { ++calls["onRemoveMe"]; }
    void onSwap(Plugin_GuiItem_Widget*, QDomNode, Version) { ++calls["onSwap"]; }
    void onExecuteScript(QString script) { scripts << script; }
};

namespace {

Plugin_GuiItem_Widget* childAt(AbstractTreeItem* parent, int index)
{
    return dynamic_cast<Plugin_GuiItem_Widget*>(parent->getTreeItemChildAt(index));
}

class GuiItemPoolTest : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { PluginManager::unloadAll(); }

    void SetUp() override
    {
        QDomDocument document;
        ASSERT_TRUE(document.setContent(QString::fromLatin1(signalsText)));
        const QDomElement section = document.documentElement();
        for (QDomNode node = section.firstChild(); !node.isNull(); node = node.nextSibling())
            ASSERT_NE(signalPool.importChildFromXmlX(node, version, -1), nullptr);
        root.signalPool = &signalPool;
        panel = std::make_unique<GuiItemPool>();
        messages.clear();
    }

    // The panel goes first: its items leave the root and the signals.
    void TearDown() override { panel.reset(); }

    // Imports the elements of a "layout" section below `parent` (the panel
    // when null), as the project file is read.
    void load(const char* xml, AbstractTreeItem* parent = nullptr)
    {
        QDomDocument document;
        ASSERT_TRUE(document.setContent(QString::fromLatin1(xml)));
        AbstractTreeItem* target = parent ? parent : panel.get();
        for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling())
            target->importChildFromXmlX(node, version, -1);
    }

    DataItem* signal(const char* path)
    {
        QString rest = QString::fromLatin1(path);
        return signalPool.findChildByPath(rest);
    }

    ProbeItem* place(bool relay, bool save, AbstractTreeItem* parent = nullptr)
    {
        auto* item = new ProbeItem(relay, save);
        EXPECT_TRUE(item->setTreeItemParent(parent ? parent : panel.get(), -1));
        return item;
    }

    const Version version{2, 38, 0};
    DataItemPool signalPool;
    ProjectRootStandIn root;
    std::unique_ptr<GuiItemPool> panel;
    MessageCapture messages;
};

// --- The panel itself ---------------------------------------------------------------

TEST_F(GuiItemPoolTest, PanelOffersItsLayoutOnlyAndTitlesItsGroupBox)
{
    EXPECT_TRUE(panel->isKavrioPropertyEnabled(QStringLiteral("layout")));
    for (const char* key : {"pos-x", "pos-y", "pos-width", "pos-hight", "data-in", "data-out", "auto-connect",
                            "update-method"})
        EXPECT_FALSE(panel->isKavrioPropertyEnabled(QString::fromLatin1(key))) << key;
    for (const char* key : {"id", "title", "enabled", "visible", "style-sheet"})
        EXPECT_TRUE(panel->isKavrioPropertyEnabled(QString::fromLatin1(key))) << key;

    EXPECT_EQ(panel->getObjectType(), QStringLiteral("layout"));
    EXPECT_EQ(panel->getTreeItemUniqueId(), QStringLiteral("guiItemPool"));
    EXPECT_TRUE(panel->isTreeItemScopeRoot());
    EXPECT_TRUE(panel->isLayoutRoot());
    ASSERT_NE(signal("u16"), nullptr);
    EXPECT_FALSE(panel->acceptsDataItem(signal("u16")));
    EXPECT_EQ(panel->getPlugin(), nullptr);

    auto* groupBox = qobject_cast<QGroupBox*>(panel->getContainer());
    ASSERT_NE(groupBox, nullptr);
    EXPECT_EQ(groupBox->parentWidget(), panel.get());
    EXPECT_EQ(panel->getInputWidget(), groupBox);
    EXPECT_EQ(groupBox->layout(), panel->getChildLayout());
    EXPECT_EQ(panel->getLayoutDirection(), QStringLiteral("horizontal"));

    // The project root lays its panel out top to bottom.
    root.attach(panel.get());
    EXPECT_EQ(panel->getChildLayout()->direction(), QBoxLayout::TopToBottom);

    panel->setKavrioProperty(QStringLiteral("title"), QStringLiteral("Bench"));
    EXPECT_EQ(groupBox->title(), QStringLiteral("Bench"));
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.texts().join('\n').toStdString();
}

// One template per kind of the installed plug-in, registered as the panel's
// possible children; the clone made for a project holds its own set.
TEST_F(GuiItemPoolTest, TemplatesOfEveryKindAreTheChildKinds)
{
    QStringList kinds;
    for (AbstractTreeItem* templateItem : panel->getTemplates())
        kinds << templateItem->getObjectType();
    for (const char* kind : {"checkBox", "comboBox", "label", "lineEdit"}) {
        EXPECT_TRUE(kinds.contains(QString::fromLatin1(kind))) << kind;
        EXPECT_TRUE(panel->acceptTreeItemChild(QString::fromLatin1(kind))) << kind;
    }
    EXPECT_FALSE(panel->acceptTreeItemChild(QStringLiteral("gauge")));

    std::unique_ptr<AbstractTreeItem> copy(panel->clone());
    auto* copyPanel = dynamic_cast<GuiItemPool*>(copy.get());
    ASSERT_NE(copyPanel, nullptr);
    EXPECT_EQ(copyPanel->getTemplates().size(), panel->getTemplates().size());
    EXPECT_NE(copyPanel->getTemplates().value(0), panel->getTemplates().value(0));
}

// --- Items from the project file ----------------------------------------------------

TEST_F(GuiItemPoolTest, ItemsComeFromTheirTagsAndAnUnknownTagIsSkipped)
{
    root.attach(panel.get());
    load(R"(<layout>
        <label title="Temperature" data-in="u16"/>
        <gauge title="lost"/>
        text between the items
        <checkBox title="Flag" data-out="flag"/>
        <comboBox/>
        <lineEdit/>
    </layout>)");

    ASSERT_EQ(panel->getTreeItemChildCount(), 4);
    const QStringList expected{"label", "checkBox", "comboBox", "lineEdit"};
    for (int i = 0; i < expected.size(); ++i) {
        Plugin_GuiItem_Widget* item = childAt(panel.get(), i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getObjectType(), expected[i]);
        EXPECT_FALSE(panel->getTemplates().contains(item)) << "a clone, not the template";
        EXPECT_NE(item->getPlugin(), nullptr);
    }
    EXPECT_EQ(messages.texts(QtCriticalMsg), QStringList{"GuiItem 'gauge' unknown."});

    // The paths reached the root, which bound them.
    EXPECT_EQ(childAt(panel.get(), 0)->inPort()->getSignal(), signal("u16"));
    EXPECT_EQ(childAt(panel.get(), 1)->getKavrioProperty(QStringLiteral("title")), QStringLiteral("Flag"));

    QDomDocument document;
    EXPECT_EQ(panel->createTreeItem(document.createTextNode(QStringLiteral("label"))), nullptr);
}

TEST_F(GuiItemPoolTest, ConnectionCheckCoversTheWholePanel)
{
    root.attach(panel.get());
    ProbeItem* box = place(false, false);
    load(R"(<layout><label data-in="u16"/><label data-in="missing"/></layout>)", box);
    messages.clear();

    panel->checkTreeItemConnections();
    const QStringList warnings = messages.texts(QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Could not find matching signal 'missing' for 'label")));
}

// --- Wiring of the placed items -------------------------------------------------------

// Every request of an item reaches the root's slot once, however often the
// item was configured or moved; the root's own signals likewise.
TEST_F(GuiItemPoolTest, ItemConfiguredAgainKeepsOneConnectionPerRelay)
{
    root.attach(panel.get());
    load(R"(<layout><label/></layout>)");
    Plugin_GuiItem_Widget* label = childAt(panel.get(), 0);
    ProbeItem* probe = place(true, true);
    for (Plugin_GuiItem_Widget* item : {label, static_cast<Plugin_GuiItem_Widget*>(probe)}) {
        panel->configureTreeItem(item);
        panel->configureTreeItem(item);
    }
    // A move leaves the panel (cutting the item's connections) and comes back
    // below it.
    ASSERT_TRUE(label->setTreeItemParent(probe, -1));

    QSignalSpy started(&root, &ProjectRootStandIn::startEditProperty);
    QSignalSpy stopped(&root, &ProjectRootStandIn::stopEditProperty);
    root.calls.clear();
    for (Plugin_GuiItem_Widget* item : {label, static_cast<Plugin_GuiItem_Widget*>(probe)}) {
        emit item->map(item, true);
        emit item->autoConnect(item, QStringLiteral("u16"));
        emit item->actionUpdated(item);
        emit item->addElement(item, QDomNode(), version, 0);
        emit item->removeMe(item);
        emit item->swap(item, QDomNode(), version);
        emit item->startEditProperty(item);
        emit item->stopEditProperty(item);
        emit item->executeScript(QStringLiteral("script of %1").arg(item->getObjectType()));
    }
    for (const char* slot : {"onMap", "onAutoConnect", "onActionUpdated", "onAddElement", "onRemoveMe", "onSwap"})
        EXPECT_EQ(root.calls.value(QString::fromLatin1(slot)), 2) << slot;
    EXPECT_EQ(started.count(), 2);
    EXPECT_EQ(stopped.count(), 2);
    EXPECT_EQ(root.scripts, QStringList{"script of probe"});

    // The panel and the two items hear the edit mode, the probe the save.
    EXPECT_EQ(root.receiversOf(SIGNAL(editMode(bool))), 3);
    EXPECT_EQ(root.receiversOf(SIGNAL(saveEvent())), 1);
    emit root.saveEvent();
    EXPECT_EQ(probe->saves, 1);
}

struct FlagCase
{
    bool relay;
    bool save;
};

void PrintTo(const FlagCase& row, std::ostream* out)
{
    *out << "relay=" << row.relay << " save=" << row.save;
}

class GuiItemPoolFlags : public GuiItemPoolTest, public ::testing::WithParamInterface<FlagCase>
{
};

// Scripts go to the project only from kinds that run scripts; the save event
// reaches only kinds that want it.
TEST_P(GuiItemPoolFlags, ScriptsAndSaveEventFollowTheItemKind)
{
    root.attach(panel.get());
    ProbeItem* probe = place(GetParam().relay, GetParam().save);
    emit probe->executeScript(QStringLiteral("a=1"));
    emit root.saveEvent();
    EXPECT_EQ(root.scripts.size(), GetParam().relay ? 1 : 0);
    EXPECT_EQ(probe->saves, GetParam().save ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GuiItemPoolFlags,
                         ::testing::Values(FlagCase{false, false}, FlagCase{true, false}, FlagCase{false, true},
                                           FlagCase{true, true}));

// Items take the project's edit mode and folder the moment they are placed,
// and follow later changes; a press on the empty panel in edit mode opens the
// panel's own properties.
TEST_F(GuiItemPoolTest, EditModeAndFolderReachItemsAtOnce)
{
    root.basePath = QStringLiteral("/projects/bench");
    root.setEditMode(true);
    root.attach(panel.get());

    load(R"(<layout><label/></layout>)");
    Plugin_GuiItem_Widget* label = childAt(panel.get(), 0);
    ProbeItem* probe = place(false, false);
    ProbeItem* nested = place(false, false, probe);
    for (Plugin_GuiItem_Widget* item : {label, static_cast<Plugin_GuiItem_Widget*>(probe),
                                        static_cast<Plugin_GuiItem_Widget*>(nested)}) {
        EXPECT_TRUE(item->property("edit-mode").toBool()) << item->getObjectType().toStdString();
        EXPECT_EQ(item->getBasePath(), root.basePath);
    }

    // The group box passes the press on to the panel, which watches itself
    // too: the panel may be named more than once, never another item.
    QSignalSpy started(&root, &ProjectRootStandIn::startEditProperty);
    QTest::mouseClick(panel->getContainer(), Qt::LeftButton);
    ASSERT_GE(started.count(), 1);
    for (const QList<QVariant>& arguments : qAsConst(started))
        EXPECT_EQ(arguments.at(0).value<AbstractTreeItem*>(), panel.get());

    root.setEditMode(false);
    EXPECT_FALSE(label->property("edit-mode").toBool());
    EXPECT_FALSE(nested->property("edit-mode").toBool());
    started.clear();
    QTest::mouseClick(panel->getContainer(), Qt::LeftButton);
    EXPECT_EQ(started.count(), 0);
}

// A panel that no project root has taken yet still makes and places items,
// without relays and without complaints.
TEST_F(GuiItemPoolTest, PanelWithoutProjectRootPlacesItemsQuietly)
{
    load(R"(<layout><label/><checkBox/></layout>)");
    EXPECT_EQ(panel->getTreeItemChildCount(), 2);
    EXPECT_EQ(messages.texts(QtWarningMsg) + messages.texts(QtCriticalMsg), QStringList());
}

// The signal pool reaches every item, nested ones too, when it arrives after
// them, and none keeps it once it has gone.
TEST_F(GuiItemPoolTest, SignalPoolReachesEveryItemAndGoesFromAll)
{
    root.signalPool = nullptr;
    root.attach(panel.get());
    load(R"(<layout><label/><checkBox/></layout>)");
    ProbeItem* box = place(false, false);
    load(R"(<layout><lineEdit/></layout>)", box);
    QList<Plugin_GuiItem_Widget*> items{panel.get(), childAt(panel.get(), 0), childAt(panel.get(), 1), box,
                                        childAt(box, 0)};
    for (Plugin_GuiItem_Widget* item : items)
        ASSERT_EQ(item->getDataItemPool(), nullptr);

    panel->setDataItemPoolRecursive(&signalPool);
    for (Plugin_GuiItem_Widget* item : items)
        EXPECT_EQ(item->getDataItemPool(), &signalPool) << item->getObjectType().toStdString();
    load(R"(<layout><comboBox/></layout>)");
    items << childAt(panel.get(), 3);
    EXPECT_EQ(items.last()->getDataItemPool(), &signalPool);

    panel->setDataItemPoolRecursive(nullptr);
    for (Plugin_GuiItem_Widget* item : items)
        EXPECT_EQ(item->getDataItemPool(), nullptr) << item->getObjectType().toStdString();
}

// Placed items and templates are gone with the panel, the plug-in's through
// the plug-in (the sanitizer's leak check sees the rest).
TEST_F(GuiItemPoolTest, PanelTakesItsItemsAndTemplatesAlong)
{
    root.attach(panel.get());
    load(R"(<layout><label/><lineEdit/></layout>)");
    place(true, true);
    QList<QPointer<QObject>> watched;
    for (AbstractTreeItem* templateItem : panel->getTemplates())
        watched << dynamic_cast<QObject*>(templateItem);
    for (int i = 0; i < panel->getTreeItemChildCount(); ++i)
        watched << childAt(panel.get(), i);
    ASSERT_EQ(watched.size(), panel->getTemplates().size() + 3);

    panel.reset();
    for (const QPointer<QObject>& object : watched)
        EXPECT_TRUE(object.isNull());
    EXPECT_EQ(root.receiversOf(SIGNAL(editMode(bool))), 0);
}

} // namespace

#include "tst_GuiItemPool.moc"
