/*
 * Checks how a tree of items is written to XML and read back. XmlItem supplies the subject: its
 * constructor declares properties with different storage and version rules, and as scope root it
 * makes new items from element names. The tests build a tree with makeRoot() and addChild(),
 * export it with exportToText(), and feed text back through importInto(), which reads the top
 * element's properties before its child nodes. Where the order of events matters, the items write
 * into a shared journal, while MessageCapture holds the messages that refused elements cause.
 */
#include "AbstractTreeItem.h"
#include "AbstractTreeItemExportFilter.h"
#include "MessageCapture.h"
#include "QtPrinters.h"
#include "QvXmlStore_Node.h"
#include "TestListItem.h"

#include <QDomDocument>
#include <QIntValidator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A test item with a property of every storage type and version range, a
// value enumeration, and (as scope root) a factory for "item" and "group"
// elements.
class XmlItem : public TestListItem
{
public:
    explicit XmlItem(QString id, QStringList* journal = nullptr, QString elementName = QStringLiteral("item"))
        : TestListItem(std::move(id), elementName, true, journal, elementName)
    {
        // The flags of add() are mandatory and omitIfDefault. A mandatory property is written even
        // at its default, so "mode" appears as mode="auto" in each export that lets it through,
        // although it is also marked omittable. "title" at "untitled" is left out, and "rate",
        // neither mandatory nor omittable, is written as rate="10".
        setHasEnum(true);
        add("title", "untitled", false, true);
        add("script", "", false, true)->setStorageType(KavrioProperty::StorageType_cdata);
        add("note", "", false, true)->setStorageType(KavrioProperty::StorageType(2));
        // A major number of -1 leaves that end of the range open: "rate" exists from 2.19.0 on,
        // "old" up to 2.10.0. At 2.38.0 only "rate" is in range, at 2.5.0 only "old".
        add("rate", "10", false, false)->setSupportedVersion(Version(2, 19, 0), Version(-1, 0, 0));
        add("old", "", false, false)->setSupportedVersion(Version(-1, 0, 0), Version(2, 10, 0));
        add("mode", "auto", true, true);
        // Seeds the stored values with the defaults, so that an untouched item exports as one. The
        // id is skipped because its default would overwrite the one passed to the constructor.
        for (KavrioProperty* property : getKavrioProperties())
            if (property->getName() != QLatin1String("id"))
                values.insert(property->getName(), property->getDefaultValue());
    }

    // The children are deleted while the XmlItem part still exists; in a base class destructor the
    // overrides above and below could no longer be reached. Items made by addChild() are freed
    // this way when their root goes.
    ~XmlItem() override { deleteTreeItemChilds(); }

    AbstractTreeItem* createTreeItem(QDomNode node) override
    {
        // The tag alone decides the type. The new item gets this item's journal, so imported
        // descendants report into the same list as the root that made them.
        const QString tag = node.toElement().tagName();
        if (tag == QLatin1String("item") || tag == QLatin1String("group"))
            return new XmlItem(node.toElement().attribute(QStringLiteral("id")), journal, tag);
        // The null result tells the import that there is no item for this element; the journal
        // entry lets a test see that the factory was really asked.
        note(QStringLiteral("unknown ") + tag);
        return nullptr;
    }
    AbstractTreeItem* createInstance() override { return new XmlItem(QString(), journal, getElementName()); }
    void setMatchEvent(unsigned long long value, QString action) override
    {
        note(QStringLiteral("match %1 '%2'").arg(value).arg(action));
    }
    void onImportPropertyDone() override { note(QStringLiteral("properties ") + getTreeItemUniqueId()); }
    void checkTreeItemConnections() override { note(QStringLiteral("check ") + getTreeItemUniqueId()); }
    AbstractTreeItemExportFilter* createExportFilter() override
    {
        // With neither switch set there is no filter at all, so the ordinary export tests run the
        // path without one.
        if (!filterOut && hiddenProperty.isEmpty())
            return nullptr;
        struct Filter : AbstractTreeItemExportFilter
        {
            QString hidden;
            bool isPropertyExported(QString name) override { return name != hidden; }
        };
        auto* filter = new Filter;
        // filterOut suppresses the whole item, hiddenProperty just the one property of that name.
        filter->exportItem = !filterOut;
        filter->hidden = hiddenProperty;
        return filter;
    }

    bool filterOut = false;
    QString hiddenProperty;

private:
    KavrioProperty* add(const char* name, const char* defaultValue, bool mandatory, bool omitIfDefault)
    {
        return appendProperty(new KavrioProperty(QString::fromUtf8(name), KavrioProperty::InputType_lineEdit, true,
                                                 QString::fromUtf8(defaultValue), mandatory, omitIfDefault));
    }
};

const Version current(2, 38, 0);

std::unique_ptr<XmlItem> makeRoot(QStringList* journal = nullptr)
{
    auto root = std::make_unique<XmlItem>(QStringLiteral("root"), journal, QStringLiteral("root"));
    // Import asks the scope root for new items. Without this flag importChildFromXmlX() gives up
    // with "Tree scope root should not be null", as the orphan in RefusedChildIsReportedAndDeleted
    // shows.
    root->setTreeItemScopeRoot(true);
    return root;
}

XmlItem* addChild(AbstractTreeItem* parent, const char* id, const char* element = "item")
{
    // The parent owns the item once it is attached. The journal is null, so items added here leave
    // no entries, and what a test finds in the journal comes from the root or from imported items.
    auto* item = new XmlItem(QString::fromUtf8(id), nullptr, QString::fromUtf8(element));
    EXPECT_TRUE(item->setTreeItemParent(parent, parent->getTreeItemChildCount()));
    return item;
}

// Imports every child element of the text's top element into root.
void importInto(AbstractTreeItem* root, const QString& text, const Version& version = current)
{
    QDomDocument doc;
    // A fatal assertion leaves just this helper, not the calling test, which then goes on with a
    // root that has read nothing.
    ASSERT_TRUE(doc.setContent(text)) << text.toStdString();
    // The properties come first, as the import itself does for nested items. The loop after it
    // hands over every child node, text and configuration blocks included, and relies on the
    // import to pass over what is not an item. Index -1 appends.
    root->importProperties(doc.documentElement(), version);
    for (QDomNode node = doc.documentElement().firstChild(); !node.isNull(); node = node.nextSibling())
        root->importChildFromXmlX(node, version, -1);
}

TEST(TreeItemXml, RoundTripOfANestedTree)
{
    // The tree holds the awkward content on purpose: markup characters in CDATA, in element text
    // and in an attribute, a line break, an enumeration, and items three levels below the root.
    auto root = makeRoot();
    root->values.insert(QStringLiteral("title"), QStringLiteral("Project"));
    XmlItem* group = addChild(root.get(), "g1", "group");
    group->values.insert(QStringLiteral("script"), QStringLiteral("set a = 1 < 2 & b\nrun"));
    group->values.insert(QStringLiteral("note"), QStringLiteral("plain \"text\" & more"));
    group->getEnum().add(0, QStringLiteral("Off"), QString(), QString());
    group->getEnum().add(1, QStringLiteral("On"), QStringLiteral("Lit"), QStringLiteral("script on.script"));
    XmlItem* inner = addChild(group, "i1");
    inner->values.insert(QStringLiteral("rate"), QStringLiteral("250"));
    inner->values.insert(QStringLiteral("mode"), QStringLiteral("manual"));
    addChild(inner, "deep");
    addChild(group, "i2")->values.insert(QStringLiteral("title"), QStringLiteral("Second <b>"));
    addChild(root.get(), "g2", "group");

    const QString first = root->exportToText(current);
    // "old" is missing because 2.38.0 lies past its last version 2.10.0; "mode" is at its default
    // but mandatory.
    EXPECT_TRUE(first.startsWith(QStringLiteral(R"(<root id="root" title="Project" rate="10" mode="auto">)")))
        << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("<item-configuration><script><![CDATA[set a = 1 < 2 & b\nrun]]>"
                                              "</script><note>")))
        << first.toStdString();

    QStringList journal;
    auto fresh = makeRoot(&journal);
    importInto(fresh.get(), first);
    // Comparing the second export with the first covers every value the export writes, without
    // listing them. A value lost on export would be missing from both texts, hence the separate
    // checks above.
    EXPECT_EQ(fresh->exportToText(current), first);
    // The short id is relative to the item searched from, while the path starts with the root's
    // own id.
    EXPECT_EQ(fresh->findTreeItemByShortId(QStringLiteral("g1.i1.deep"))->getTreeItemPath(),
              QStringLiteral("root.g1.i1.deep"));
    EXPECT_EQ(static_cast<XmlItem*>(fresh->findTreeItemByShortId(QStringLiteral("g1")))->getEnum().toString(),
              QStringLiteral("0 => Off<br/>1 => On"));
}

TEST(TreeItemXml, ImportOrderAttachesThenReadsThenDescends)
{
    QStringList journal;
    auto root = makeRoot(&journal);
    MessageCapture messages;
    importInto(root.get(), QStringLiteral("<root id='root'><group id='g'><option data='4' matchEvent='go'/>"
                                          "<option data='5'/><item id='a'/></group></root>"));
    // importInto() reads the root's own properties before any child. That entry is dropped so that
    // the list below describes the children alone.
    journal.removeAll(QStringLiteral("properties root"));
    // An item is attached before its options and properties are read, and its children follow
    // after that. The check comes last and from the inside out, "a" before "g", so it sees a
    // finished subtree. The two options take no child index: "a" is inserted at 0. An option
    // without matchEvent still reports, with an empty action.
    EXPECT_EQ(journal, QStringList({"configure g", "connect g", "inserted g at 0", "match 4 'go'", "match 5 ''",
                                    "properties g", "configure a", "connect a", "inserted a at 0", "properties a",
                                    "check a", "check g"}));
    EXPECT_TRUE(messages.contains(QtInfoMsg, QStringLiteral("[1]Item 'group' created (path=root.g)")));
    EXPECT_TRUE(messages.contains(QtInfoMsg, QStringLiteral("[1]Item 'item' created (path=root.g.a)")));
}

// One row of the export table: setup changes a fresh item with the id "x", which is then exported
// for the given version and compared with text.
struct ExportCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    std::function<void(XmlItem&)> setup;
    Version version;
    const char* text;
};

class PropertyExport : public ::testing::TestWithParam<ExportCase>
{
};

TEST_P(PropertyExport, WritesWhatTheRulesKeep)
{
    const ExportCase& c = GetParam();
    // The item has no parent and is no scope root; exporting needs neither.
    XmlItem item(QStringLiteral("x"));
    c.setup(item);
    EXPECT_EQ(item.exportToText(c.version), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PropertyExport,
    ::testing::Values(
        ExportCase{"DefaultsAllAttributesNoConfiguration", [](XmlItem&) {}, current,
                   R"(<item id="x" rate="10" mode="auto"/>)"},
        ExportCase{"NonDefaultOmittableIsWritten",
                   [](XmlItem& i) { i.values.insert(QStringLiteral("title"), QStringLiteral("T")); }, current,
                   R"(<item id="x" title="T" rate="10" mode="auto"/>)"},
        ExportCase{"ElementStorage",
                   [](XmlItem& i) {
                       // Set in the reverse of the expected order: the output follows the order in
                       // which the properties were declared, script before note.
                       i.values.insert(QStringLiteral("note"), QStringLiteral("n"));
                       i.values.insert(QStringLiteral("script"), QStringLiteral("s"));
                   },
                   current,
                   R"(<item id="x" rate="10" mode="auto"><item-configuration><script><![CDATA[s]]></script>)"
                   R"(<note>n</note></item-configuration></item>)"},
        ExportCase{"OldFileVersion", [](XmlItem&) {}, Version(2, 5, 0), R"(<item id="x" old="" mode="auto"/>)"},
        ExportCase{"UndefinedVersionSeesAll", [](XmlItem&) {}, Version(-1, 0, 0),
                   R"(<item id="x" rate="10" old="" mode="auto"/>)"},
        ExportCase{"FilteredProperty", [](XmlItem& i) { i.hiddenProperty = QStringLiteral("rate"); }, current,
                   R"(<item id="x" mode="auto"/>)"},
        ExportCase{"DisabledProperty",
                   [](XmlItem& i) { i.setKavrioPropertyEnable(QStringLiteral("mode"), false); }, current,
                   R"(<item id="x" rate="10"/>)"},
        ExportCase{"EnumerationAfterConfiguration",
                   [](XmlItem& i) {
                       i.values.insert(QStringLiteral("note"), QStringLiteral("n"));
                       // The last two arguments are empty and leave no attribute behind; only the
                       // number and the text are written.
                       i.getEnum().add(3, QStringLiteral("Three"), QString(), QString());
                   },
                   current,
                   R"(<item id="x" rate="10" mode="auto"><item-configuration><note>n</note></item-configuration>)"
                   R"(<option data="3" value="Three"/></item>)"},
        ExportCase{"SuppressedItem", [](XmlItem& i) { i.filterOut = true; }, current, ""}),
    [](const ::testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

TEST(TreeItemXml, SuppressedChildLeavesNoTrace)
{
    auto root = makeRoot();
    addChild(root.get(), "a");
    XmlItem* hidden = addChild(root.get(), "b");
    addChild(hidden, "b1");
    EXPECT_EQ(root->exportToText(current),
              QStringLiteral(R"(<root id="root" rate="10" mode="auto"><item id="a" rate="10" mode="auto"/>)"
                             R"(<item id="b" rate="10" mode="auto"><item id="b1" rate="10" mode="auto"/></item></root>)"));
    // The filter of "b" takes "b1" along, although "b1" has no filter of its own.
    hidden->filterOut = true;
    EXPECT_EQ(root->exportToText(current),
              QStringLiteral(R"(<root id="root" rate="10" mode="auto"><item id="a" rate="10" mode="auto"/></root>)"));
}

// Parses xml into the caller's document and returns its top element. The caller keeps doc alive
// while using the element, and a second call with the same doc replaces its content. The check is
// not fatal because ASSERT macros need a function returning void.
QDomElement element(QDomDocument& doc, const QString& xml)
{
    EXPECT_TRUE(doc.setContent(xml)) << xml.toStdString();
    return doc.documentElement();
}

TEST(TreeItemXml, PropertyImportRules)
{
    QDomDocument doc;
    XmlItem item(QStringLiteral("x"));
    item.values.insert(QStringLiteral("old"), QStringLiteral("kept"));
    // Attribute wins over the configuration entry; element-stored values may
    // come as attributes; the versioned-out property keeps its value; a
    // value the validator would refuse is taken as it is.
    item.kavrioProperty(QStringLiteral("rate"))->setValidator(new QIntValidator(0, 100));
    EXPECT_TRUE(item.importProperties(
        element(doc, "<item id='y' title='A' script='as attribute' rate='not a number' old='new' mode='m'>"
                     "<item-configuration><title>B</title><note>n<![CDATA[ & c]]></note></item-configuration>"
                     "<item-configuration><script>second block ignored</script></item-configuration></item>"),
        current));
    EXPECT_EQ(item.values.value("id"), QVariant(QStringLiteral("y")));
    EXPECT_EQ(item.values.value("title"), QVariant(QStringLiteral("A")));
    EXPECT_EQ(item.values.value("script"), QVariant(QStringLiteral("as attribute")));
    // Plain text and CDATA inside one entry are joined: "n" and " & c" give "n & c".
    EXPECT_EQ(item.values.value("note"), QVariant(QStringLiteral("n & c")));
    EXPECT_EQ(item.values.value("rate"), QVariant(QStringLiteral("not a number")));
    // "old" ends at 2.10.0, so an import at 2.38.0 neither takes 'new' from the file nor resets
    // the value to its default.
    EXPECT_EQ(item.values.value("old"), QVariant(QStringLiteral("kept")));
    EXPECT_FALSE(item.isImporting());

    // Missing values take their defaults; a missing mandatory one is reported.
    item.values.insert(QStringLiteral("title"), QStringLiteral("changed"));
    // False reports the missing mandatory "mode", but the import is still carried through: the
    // next two lines find the defaults in place.
    EXPECT_FALSE(item.importProperties(element(doc, "<item id='z'/>"), current));
    EXPECT_EQ(item.values.value("title"), QVariant(QStringLiteral("untitled")));
    EXPECT_EQ(item.values.value("mode"), QVariant(QStringLiteral("auto")));
    EXPECT_FALSE(item.importProperties(element(doc, "<item mode='m'/>"), current));
    // A missing id is replaced as well, so the 'z' of the previous import does not linger.
    EXPECT_EQ(item.values.value("id"), QVariant(QString()));
}

TEST(TreeItemXml, BadChildElementsNeverHalfAttach)
{
    QStringList journal;
    auto root = makeRoot(&journal);
    // This "taken" has no journal. The entry "deleted taken" checked below can therefore come only
    // from the refused duplicate, which the factory gave the root's journal.
    addChild(root.get(), "taken");
    MessageCapture messages;
    importInto(root.get(),
               QStringLiteral("<root id='root'>"
                              "<item-configuration><item id='c1'/></item-configuration>"
                              "<option data='1'><item id='c2'/></option>"
                              "<unknown id='u'><item id='c3'/></unknown>"
                              "text between"
                              "<item id='taken'><item id='lost'/></item>"
                              "<item id='ok'><item-configuration><item id='c4'/></item-configuration>"
                              "<option data='2'><item id='c5'/></option><item id='fine'/></item>"
                              "</root>"));
    // Just "taken" and "ok". Items nested in a configuration block, an option or an unknown
    // element are not lifted up to the root, and the same holds one level down, where "ok" keeps
    // only "fine".
    EXPECT_EQ(root->getTreeItemChildCount(), 2);
    EXPECT_NE(root->findTreeItemByShortId(QStringLiteral("ok.fine")), nullptr);
    EXPECT_EQ(root->findTreeItemByShortId(QStringLiteral("ok"))->getTreeItemChildCount(), 1);
    EXPECT_TRUE(journal.contains(QStringLiteral("unknown unknown")));
    // The refused item is reported and deleted; its subtree is not read.
    EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral("'root' already contains a child 'item' (Unique flag set)")));
    EXPECT_TRUE(messages.contains(QtCriticalMsg,
                                  QStringLiteral("Child 'item(taken)' could not be added as child of 'root(root)'")));
    EXPECT_TRUE(journal.contains(QStringLiteral("deleted taken")));
    // The existing "taken" did not pick up 'lost' from the duplicate either.
    EXPECT_EQ(root->findTreeItemByShortId(QStringLiteral("taken"))->getTreeItemChildCount(), 0);
}

TEST(TreeItemXml, RefusedChildIsReportedAndDeleted)
{
    QStringList journal;
    auto root = makeRoot(&journal);
    // Makes the root turn down a child that the factory has already created, so the import is left
    // holding an item it must delete.
    root->insertFails = true;
    MessageCapture messages;
    QDomDocument doc;
    EXPECT_EQ(root->importChildFromXmlX(element(doc, "<item id='a'><item id='b'/></item>"), current, -1), nullptr);
    EXPECT_TRUE(messages.contains(QtCriticalMsg,
                                  QStringLiteral("Child 'item(a)' could not be added as child of 'root(root)'")));
    EXPECT_EQ(root->getTreeItemChildCount(), 0);
    EXPECT_TRUE(journal.contains(QStringLiteral("deleted a")));
    EXPECT_FALSE(journal.contains(QStringLiteral("deleted b"))) << "the subtree in the file is not read";

    XmlItem orphan(QStringLiteral("o"));
    // "o" is not a scope root and has none above it, so there is no factory to ask.
    EXPECT_EQ(orphan.importChildFromXmlX(element(doc, "<item id='a'/>"), current, -1), nullptr);
    EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral("Tree scope root should not be null")));
    QDomText text = doc.createTextNode(QStringLiteral("x"));
    // A text node is not an element and yields no item.
    EXPECT_EQ(root->importChildFromXmlX(text, current, -1), nullptr);
}

TEST(TreeItemXml, ImportAtAnIndex)
{
    auto root = makeRoot();
    addChild(root.get(), "a");
    addChild(root.get(), "c");
    QDomDocument doc;
    // Index 1 puts "b" between "a" and "c".
    AbstractTreeItem* b = root->importChildFromXmlX(element(doc, "<item id='b'/>"), current, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(root->indexOfTreeItemChild(b), 1);
    EXPECT_EQ(root->findTreeItemChildByUniqueId(QStringLiteral("b")), b);
    MessageCapture messages;
    // The id "b" is now in use under the root, so the second import returns null and the count
    // stays at 3.
    EXPECT_EQ(root->importChildFromXmlX(element(doc, "<item id='b'/>"), current, -1), nullptr);
    EXPECT_EQ(root->getTreeItemChildCount(), 3);
}

} // namespace
