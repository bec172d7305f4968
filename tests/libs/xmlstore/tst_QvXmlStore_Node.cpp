/*
 * Checks the tree of nodes and attributes by itself, built in code or imported from a
 * QDomDocument, with no file read through a store. Small builders return trees owned by a
 * unique_ptr; the Serialiser tests write them out and compare the exact text, and ValueRoundTrip
 * has QDomDocument parse that text to see the same values come back. The rest covers the rules of
 * a changing tree: which text child holds an element's value, where children and attributes are
 * put, found and removed, and what a DOM import yields. Raw pointers kept by a test point into its
 * tree and are good until that node is deleted.
 */
#include "QtPrinters.h"
#include "QvXmlStore_Node.h"

#include <QDomDocument>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Node = QvXmlStore_Node;
using NodePtr = std::unique_ptr<Node>;

// The false makes an ordinary element that writes its own tags; document() passes true for a root
// that writes just its children.
NodePtr element(const QString& name)
{
    return NodePtr(new Node(name, Node::Type_element, false));
}

// Sets the field directly instead of calling setValue(), so each call makes a further text child.
// The first one added to an element also becomes its default node, which DefaultNodeRules relies
// on. The parent owns the node returned.
Node* addText(Node* parent, const QString& text)
{
    Node* child = parent->addNode(QString(), Node::Type_text);
    child->value = text;
    return child;
}

// Gives the names in stored order, which is the order they are written in, so comparing this list
// also checks positions.
QStringList attributeNames(const Node* node)
{
    QStringList names;
    for (const QvXmlStore_Attribute* attribute : node->attributes)
        names << attribute->name;
    return names;
}

// ------------------------------------------------------------- serialiser

struct LayoutCase
{
    const char* name;
    // A factory rather than a finished tree: gtest copies its parameters, and a NodePtr cannot be
    // copied. Each run thus builds a tree of its own.
    std::function<NodePtr()> build;
    bool format;
    // Counted in spaces, not in depth: level 2 puts two spaces before the tag, even though the
    // indentation step is 4.
    int level;
    bool escape;
    QString expected;
};

// Gives TEST_P a suite to hang on. The plain TESTs named Serialiser further down do not use this
// class; the table cases run as Layouts/Serialiser, so the two groups do not clash.
class Serialiser : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(Serialiser, WritesLayout)
{
    const LayoutCase& c = GetParam();
    NodePtr node = c.build();
    // The 4 is the step by which each nested level moves right: a child of an element at level 0
    // starts in column 4.
    EXPECT_EQ(node->toString(c.format, c.level, 4, c.escape), c.expected);
}

NodePtr childless(bool selfClosing)
{
    NodePtr a = element("a");
    a->selfClosing = selfClosing;
    return a;
}

// The root is transparent, so it writes no tag and its children stay at the root's own level:
// formatted at level 0, both the declaration and `top` begin in column 0, and `inner` in column 4.
NodePtr document()
{
    NodePtr root(new Node(QString(), Node::Type_element, true));
    Node* declaration = root->addNode("xml", Node::Type_processingInstruction);
    declaration->value = "version=\"1.0\"";
    Node* top = root->addNode("top", Node::Type_element);
    top->addAttribute("id", "7");
    Node* inner = top->addNode("inner", Node::Type_element);
    inner->setValue("x");
    top->addNode("empty", Node::Type_element);
    return root;
}

// Text next to an element rules out the one-line layout. Formatted, the text gets neither
// indentation nor a line break, so `<b/>` follows on the same line after its own four spaces:
// `text    <b/>`.
NodePtr mixed()
{
    NodePtr a = element("a");
    addText(a.get(), "text");
    a->addNode("b", Node::Type_element);
    return a;
}

// An empty comment writes nothing but still counts as a child, so `a` comes out as `<a></a>` and
// not as `<a/>`.
NodePtr withChild(Node::Type type, const QString& value)
{
    NodePtr a = element("a");
    a->addNode(QString(), type)->value = value;
    return a;
}

// Each attribute changes some fields and leaves the others at their defaults, one space before the
// name, none around the equal sign and a double quote: `<a  x='1' y = "2"/>`.
NodePtr spacedAttributes()
{
    NodePtr a = element("a");
    QvXmlStore_Attribute* first = a->addAttribute("x", "1");
    first->spaceBeforeName = "  ";
    first->delimiter = '\'';
    QvXmlStore_Attribute* second = a->addAttribute("y", "2");
    second->spaceBeforeEqual = " ";
    second->spaceAfterEqual = " ";
    return a;
}

// For a value that is not raw, the escape flag decides how much is replaced. With it on, a `<`,
// `>` or `&` triggers escaping, which then takes the quotes along: `"a&b"` becomes
// `&quot;a&amp;b&quot;`, while quotes alone stay. With it off, `<`, `&` and the `>` of a `]]>` are
// still replaced, since the text would not parse otherwise. Raw text already holds its entities,
// and escaping it would turn `&amp;` into `&amp;amp;`.
NodePtr text(const QString& value, bool raw)
{
    NodePtr node(new Node(QString(), Node::Type_text, false));
    node->value = value;
    node->rawValue = raw;
    if (raw)
        node->rawText = value; // as the raw reader marks what it read
    return node;
}

// In an attribute just the quote that delimits it has to be escaped, besides `<` and `&`. With a
// double quote as delimiter, `it's "x"` keeps its apostrophe and becomes `it's &quot;x&quot;`.
NodePtr attributeValue(const QString& value, QChar delimiter)
{
    NodePtr a = element("a");
    a->addAttribute("v", value)->delimiter = delimiter;
    return a;
}

// Builds a node without a parent, so that the text of one node type is seen without any tags
// around it.
NodePtr single(Node::Type type, const QString& name, const QString& value, bool raw = false)
{
    NodePtr node(new Node(name, type, false));
    node->value = value;
    node->rawValue = raw;
    if (raw)
        node->rawText = value; // as the raw reader marks what it read
    // The space that a reader would have met before `?>`. An instruction without data must come
    // out as `<?pi ?>` with one space, whether that space comes from here or is supplied for a
    // node made in code.
    if (raw)
        node->spaceBeforeClose = " ";
    return node;
}

// Formatted output ends its lines with CRLF. An element whose one child is text or CDATA stays on
// one line; a comment child gets a line of its own. A document type and an entity ignore the
// level, and the document type adds no line break either; its value brings the space before the
// name. Indent nodes are written just when format is off, since formatting makes its own white
// space. CDATA cannot escape `]]>`, so the section is closed after `]]` and a new one opened for
// `>`. The name of each case becomes part of the test name, so it must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Serialiser,
    ::testing::Values(
        LayoutCase{"selfClosingAtLevel4", [] { return childless(true); }, true, 4, false, "    <a/>\r\n"},
        LayoutCase{"startEndAtLevel4", [] { return childless(false); }, true, 4, false, "    <a></a>\r\n"},
        LayoutCase{"commentChild", [] { return withChild(Node::Type_comment, "c"); }, true, 0, false,
                   "<a>\r\n    <!--c-->\r\n</a>\r\n"},
        LayoutCase{"cdataChildOneLine", [] { return withChild(Node::Type_cdata, "x<y"); }, true, 0, false,
                   "<a><![CDATA[x<y]]></a>\r\n"},
        LayoutCase{"textChildOneLine", [] { return withChild(Node::Type_text, "t"); }, true, 2, false,
                   "  <a>t</a>\r\n"},
        LayoutCase{"textThenElement", mixed, true, 0, false, "<a>\r\ntext    <b/>\r\n</a>\r\n"},
        LayoutCase{"textThenElementUnformatted", mixed, false, 0, false, "<a>text<b/></a>"},
        LayoutCase{"transparentDocument", document, true, 0, false,
                   "<?xml version=\"1.0\"?>\r\n<top id=\"7\">\r\n    <inner>x</inner>\r\n    <empty/>\r\n</top>\r\n"},
        LayoutCase{"documentUnformatted", document, false, 0, false,
                   "<?xml version=\"1.0\"?><top id=\"7\"><inner>x</inner><empty/></top>"},
        LayoutCase{"attributeSpacing", spacedAttributes, false, 0, false, "<a  x='1' y = \"2\"/>"},
        LayoutCase{"emptyCommentNothing", [] { return withChild(Node::Type_comment, ""); }, false, 0, false,
                   "<a></a>"},
        LayoutCase{"entityAlwaysWritten", [] { return single(Node::Type_entity, {}, {}); }, true, 4, false,
                   "<!ENTITY>\r\n"},
        LayoutCase{"doctype", [] { return single(Node::Type_doctype, {}, " r"); }, true, 4, false, "<!DOCTYPE r>"},
        LayoutCase{"indentOnlyUnformatted", [] { return single(Node::Type_indent, {}, "\n  "); }, false, 0, false,
                   "\n  "},
        LayoutCase{"indentDroppedFormatted", [] { return single(Node::Type_indent, {}, "\n  "); }, true, 0, false,
                   ""},
        LayoutCase{"processingInstruction", [] { return single(Node::Type_processingInstruction, "pi", "d"); },
                   true, 4, false, "    <?pi d?>\r\n"},
        LayoutCase{"instructionWithoutDataFromCode",
                   [] { return single(Node::Type_processingInstruction, "pi", {}); }, false, 0, false, "<?pi ?>"},
        LayoutCase{"instructionWithoutDataAsRead",
                   [] { return single(Node::Type_processingInstruction, "pi", {}, true); }, false, 0, false,
                   "<?pi ?>"},
        LayoutCase{"undefinedWritesNothing", [] { return single(Node::Type_undefined, "x", "y"); }, true, 0, true,
                   ""},
        // Escaping of values from code or from a DOM read.
        LayoutCase{"escapeOnGreater", [] { return text("a>b", false); }, false, 0, true, "a&gt;b"},
        LayoutCase{"escapeOnQuotesAlone", [] { return text("say \"hi\"", false); }, false, 0, true, "say \"hi\""},
        LayoutCase{"escapeOnQuotesWithAmp", [] { return text("\"a&b\"", false); }, false, 0, true,
                   "&quot;a&amp;b&quot;"},
        LayoutCase{"escapeOffStillReadable", [] { return text("a<b & c>d ]]> e", false); }, false, 0, false,
                   "a&lt;b &amp; c>d ]]&gt; e"},
        LayoutCase{"escapeOffPlain", [] { return text("plain \"text\"", false); }, false, 0, false,
                   "plain \"text\""},
        LayoutCase{"rawTextNotEscapedTwice", [] { return text("a &amp; b &lt;", true); }, false, 0, true,
                   "a &amp; b &lt;"},
        LayoutCase{"attributeHoldingDelimiter",
                   [] { return attributeValue("{guiById:led1:color=\"red\"}", '"'); }, false, 0, false,
                   "<a v=\"{guiById:led1:color=&quot;red&quot;}\"/>"},
        LayoutCase{"attributeOtherQuoteKept", [] { return attributeValue("it's \"x\"", '"'); }, false, 0, true,
                   "<a v=\"it's &quot;x&quot;\"/>"},
        LayoutCase{"attributeSingleDelimiter", [] { return attributeValue("it's <&>", '\''); }, false, 0, false,
                   "<a v='it&apos;s &lt;&amp;>'/>"},
        LayoutCase{"cdataHoldingEnd", [] { return single(Node::Type_cdata, {}, "a]]>b"); }, false, 0, false,
                   "<![CDATA[a]]]]><![CDATA[>b]]>"}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// One field serves both forms of the start tag, `<a >` and `<b  />`; the end tag has a field of
// its own, giving `</a\n>`.
TEST(Serialiser, RawElementKeepsTagSpacing)
{
    NodePtr a = element("a");
    a->spaceBeforeClose = " ";
    a->spaceBeforeEndTagClose = "\n";
    NodePtr b = element("b");
    b->spaceBeforeClose = "  ";
    // addNode() takes over the node, so the unique_ptr has to let go of it; otherwise it would be
    // deleted twice.
    a->addNode(b.release());
    EXPECT_EQ(a->toString(false, 0, 4, false), "<a ><b  /></a\n>");
}

// The setting passes through the transparent root to its descendants but leaves the root's own
// flag alone. `empty` shows the change; `inner` has content and keeps both tags either way.
TEST(Serialiser, SetSelfClosingOnTransparentRoot)
{
    NodePtr root = document();
    root->selfClosing = true;
    root->setSelfClosing(false);
    EXPECT_TRUE(root->selfClosing);
    EXPECT_EQ(root->toString(false, 0, 4, false),
              "<?xml version=\"1.0\"?><top id=\"7\"><inner>x</inner><empty></empty></top>");
    root->setSelfClosing(true);
    EXPECT_EQ(root->toString(false, 0, 4, false), "<?xml version=\"1.0\"?><top id=\"7\"><inner>x</inner><empty/></top>");
}

// Text is collected in document order through child elements, `x<` then `y` then `<z>`, and
// comments are left out. The flag escapes text children but not CDATA, whose `<z>` stays as it is.
TEST(Serialiser, ToTextJoinsCharacterData)
{
    NodePtr a = element("a");
    addText(a.get(), "x<");
    a->addNode("b", Node::Type_element)->setValue("y");
    a->addNode(QString(), Node::Type_cdata)->value = "<z>";
    a->addNode(QString(), Node::Type_comment)->value = "not text";
    EXPECT_EQ(a->toText(false), "x<y<z>");
    EXPECT_EQ(a->toText(true), "x&lt;y<z>");
}

// Values that come from code must come back unchanged from a parser, whatever
// the escape flag; the delimiter, "<", ">", "&" and both quotes included.
class ValueRoundTrip : public ::testing::TestWithParam<std::tuple<const char*, char, bool>>
{
};

// One value goes through three places with different escaping rules: an attribute, a text child
// and a CDATA section. The input is plain text, not markup, so `&amp;` has to come back as those
// five characters and not as `&`.
TEST_P(ValueRoundTrip, ParsesBackToTheSameValue)
{
    const QString value = QString::fromUtf8(std::get<0>(GetParam()));
    const QChar delimiter = QLatin1Char(std::get<1>(GetParam()));
    const bool escape = std::get<2>(GetParam());

    NodePtr root(new Node(QString(), Node::Type_element, true));
    Node* a = root->addNode("a", Node::Type_element);
    a->addAttribute("v", value)->delimiter = delimiter;
    // Must come before the child `c` is added: setValue() appends its text node, and the check
    // below reads the text from firstChild().
    a->setValue(value);
    a->addNode("c", Node::Type_element)->addNode(QString(), Node::Type_cdata)->value = value;

    for (bool format : {false, true}) {
        const QString written = root->toString(format, 0, 4, escape);
        QDomDocument parsed;
        QString message;
        // Stops here on a parse error, as the later checks would compare empty values and hide the
        // cause; the message shows the text that was refused.
        ASSERT_TRUE(parsed.setContent(written, &message)) << qPrintable(written) << " " << qPrintable(message);
        const QDomElement e = parsed.documentElement();
        EXPECT_EQ(e.attribute("v"), value) << qPrintable(written);
        // Formatting puts the layout's line break and indentation around the
        // text that shares its element with a child element.
        const QString text = e.firstChild().nodeValue();
        // Trimming loses nothing of the value itself, because no value in the list begins or ends
        // with white space. A new value that does would fail here when formatted.
        EXPECT_EQ(format ? text.trimmed() : text, value) << qPrintable(written);
        QString cdata;
        // Joins all sections, since a value with `]]>` is written as two: `]]` ends the first and
        // `>` begins the second.
        for (QDomNode n = e.firstChildElement("c").firstChild(); !n.isNull(); n = n.nextSibling())
            cdata += n.nodeValue();
        EXPECT_EQ(cdata, value) << qPrintable(written);
    }
}

// Seven values with two delimiters and both escape settings make 28 tests, each writing its tree
// unformatted and formatted.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueRoundTrip,
    ::testing::Combine(::testing::Values("{guiById:led1:color=\"red\"}", "it's", "a<b>c", "&amp; & &#65;",
                                         "]]>", "\"'<>&", "plain"),
                       ::testing::Values('"', '\''), ::testing::Bool()));

// A `<` or `&` in a value must not break the conversion, which would show as a null node, and must
// arrive in the DOM unescaped.
TEST(Serialiser, ToDomNodeOfTextWithLessThan)
{
    NodePtr a = element("a");
    a->setAttribute("k", "1&2");
    a->setValue("x < y");
    const QDomNode dom = a->toDomNode();
    ASSERT_FALSE(dom.isNull());
    EXPECT_EQ(dom.nodeName(), "a");
    EXPECT_EQ(dom.toElement().attribute("k"), "1&2");
    EXPECT_EQ(dom.toElement().text(), "x < y");
}

// ------------------------------------------------------------- tree rules

TEST(NodeValue, SetValueCreatesOneDefaultTextAtTheEnd)
{
    NodePtr a = element("a");
    a->addNode("b", Node::Type_element);
    // QString compares null and empty as equal, so this shows that there is no text, not which of
    // the two is returned.
    EXPECT_EQ(a->getValue(), QString());
    a->setValue("one");
    ASSERT_EQ(a->children.size(), 2);
    Node* text = a->children.last();
    EXPECT_EQ(text->type, Node::Type_text);
    EXPECT_EQ(a->defaultNode, text);
    // The default node is reused, so the child count stays at 2 and the pointer taken above sees
    // the new value.
    a->setValue("two");
    EXPECT_EQ(a->children.size(), 2);
    EXPECT_EQ(text->value, "two");
    EXPECT_EQ(a->getValue(), "two");
}

// An element's value lives in one text child, its default node. The pointer must be cleared
// whenever that child leaves the tree, by deletion, by type or by takeAt(), or getValue() would
// read a node that is gone.
TEST(NodeValue, DefaultNodeRules)
{
    NodePtr a = element("a");
    a->addNode(QString(), Node::Type_comment)->value = "c";
    Node* first = addText(a.get(), "first");
    Node* second = addText(a.get(), "second");
    EXPECT_EQ(a->defaultNode, first); // the first text child, not the first child
    EXPECT_EQ(a->getValue(), "first");

    a->deleteDefaultNode();
    EXPECT_EQ(a->defaultNode, nullptr); // the next text does not step in
    EXPECT_EQ(a->children.size(), 2);
    EXPECT_EQ(a->getValue(), QString());
    a->updateDefaultNode(a->children.first()); // a comment never becomes it
    EXPECT_EQ(a->defaultNode, nullptr);
    a->updateDefaultNode(second);
    EXPECT_EQ(a->defaultNode, second);

    // With `first` deleted the children are the comment and `second`, so index 1 is `second`.
    // takeAt() hands ownership to the caller, hence the unique_ptr.
    std::unique_ptr<Node> taken(a->takeAt(1));
    EXPECT_EQ(taken.get(), second);
    EXPECT_EQ(a->defaultNode, nullptr);

    NodePtr b = element("b");
    addText(b.get(), "x");
    b->addNode("c", Node::Type_element);
    NodePtr copy(b->clone());
    ASSERT_EQ(copy->children.size(), 2);
    // The copy must point at its own text child; pointing at the one in `b` would leave it
    // dangling once `b` changes.
    EXPECT_EQ(copy->defaultNode, copy->children.first());
    b->deleteNodesByType(Node::Type_text, false);
    EXPECT_EQ(b->defaultNode, nullptr);
}

// An undefined node ignores setValue(), and setType() works just while the type is undefined, so
// the second call changes nothing. A comment, unlike an element, keeps the value in itself instead
// of in a child.
TEST(NodeValue, KindIsSetOnce)
{
    Node node(QString(), Node::Type_undefined, false);
    node.setValue("ignored");
    EXPECT_EQ(node.getValue(), QString());
    node.setType(Node::Type_comment);
    node.setType(Node::Type_text);
    EXPECT_EQ(node.type, Node::Type_comment);
    node.setValue("c");
    EXPECT_EQ(node.getValue(), "c");
}

struct InsertCase
{
    int index;
    QString expected;
};

class InsertNode : public ::testing::TestWithParam<InsertCase>
{
};

// An index below 0 inserts at the front and one past the end appends: with three children, -5 acts
// as 0 and 99 as 3.
TEST_P(InsertNode, ClampsTheIndex)
{
    NodePtr a = element("a");
    for (const char* name : {"x", "y", "z"})
        a->addNode(name, Node::Type_element);
    a->insertNode(GetParam().index, new Node("n", Node::Type_element, false));
    QStringList names;
    for (const Node* child : a->children)
        names << child->name;
    EXPECT_EQ(names.join(','), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Indexes, InsertNode,
                         ::testing::Values(InsertCase{-5, "n,x,y,z"}, InsertCase{0, "n,x,y,z"},
                                           InsertCase{1, "x,n,y,z"}, InsertCase{3, "x,y,z,n"},
                                           InsertCase{99, "x,y,z,n"}));

// The name `t` occurs at two depths: below `a`, below `b`, and last as a direct child of the root.
// That tells a search of the direct children from one through the subtrees, which enters `a`
// before it reaches the root's own `t`.
TEST(NodeChildren, LookUpAndDelete)
{
    NodePtr root = element("root");
    Node* a = root->addNode("a", Node::Type_element);
    Node* deep = a->addNode("t", Node::Type_element);
    Node* b = root->addNode("b", Node::Type_element);
    Node* shallow = root->addNode("t", Node::Type_element);
    Node* deeper = b->addNode("t", Node::Type_element);

    EXPECT_EQ(root->getNodeIndex("t"), 2);
    EXPECT_EQ(root->getNodeIndex("missing"), -1);
    EXPECT_EQ(root->getNodeByName("t", false), shallow);
    EXPECT_EQ(root->getNodeByName("t", true), deep); // first in document order

    // Starts with an entry to show that matches are appended and the list is not cleared; a caller
    // who wants just the matches must pass an empty one.
    QList<Node*> found{root.get()};
    root->getNodeByName(found, "t", true);
    EXPECT_EQ(found, (QList<Node*>{root.get(), deep, deeper, shallow}));

    // The walk stops at the first direct match; subtrees before it take the
    // value on the way.
    root->setNodeValueByName("t", "v", true);
    EXPECT_EQ(deep->getValue(), "v");
    EXPECT_EQ(deeper->getValue(), "v");
    EXPECT_EQ(shallow->getValue(), "v");
    EXPECT_EQ(root->getNodeValueByName("t", false), "v");
    EXPECT_EQ(root->getNodeValueByName("nothing", true), QString());

    EXPECT_FALSE(root->deleteNode("missing"));
    EXPECT_EQ(root->children.size(), 3);
    EXPECT_TRUE(root->deleteNode("a"));
    EXPECT_FALSE(root->deleteNode(deep)); // went with its parent, not a child here
    EXPECT_TRUE(root->deleteNode(shallow));
    EXPECT_EQ(root->children, (QList<Node*>{b}));
}

// Indent nodes go at both levels, while the element between them and its text stay, so `a` remains
// valid after the call.
TEST(NodeChildren, RemoveIndentIsRecursive)
{
    NodePtr root = element("r");
    root->addNode(QString(), Node::Type_indent)->value = "\n";
    Node* a = root->addNode("a", Node::Type_element);
    a->addNode(QString(), Node::Type_indent)->value = "\n  ";
    addText(a, "t");
    root->removeIndent();
    ASSERT_EQ(root->children.size(), 1);
    ASSERT_EQ(a->children.size(), 1);
    EXPECT_EQ(a->children.first()->type, Node::Type_text);
}

// -------------------------------------------------------------- attributes

TEST(NodeAttributes, AddKeepsPositionObjectMovesToEnd)
{
    NodePtr a = element("a");
    a->addAttribute("x", "1");
    a->addAttribute("y", "2");
    a->getAttribute("x")->spaceBeforeName = "\n ";
    a->setAttribute("x", "3");
    EXPECT_EQ(attributeNames(a.get()), (QStringList{"x", "y"}));
    EXPECT_EQ(a->getAttribute("x")->value, "3");
    EXPECT_EQ(a->getAttribute("x")->spaceBeforeName, "\n ");

    auto* replacement = new QvXmlStore_Attribute("x");
    replacement->value = "4";
    EXPECT_EQ(a->addAttribute(replacement), replacement);
    EXPECT_EQ(attributeNames(a.get()), (QStringList{"y", "x"}));
    EXPECT_EQ(a->getAttribute("x"), replacement);

    a->deleteAttribute("y");
    // A null pointer is accepted and removes nothing.
    a->deleteAttribute(static_cast<QvXmlStore_Attribute*>(nullptr));
    // Has the same name as an attribute of the node, so the check shows that this overload matches
    // by address and not by name. It lives on the stack and must not be deleted by the node.
    QvXmlStore_Attribute foreign("x");
    a->deleteAttribute(&foreign); // not ours: nothing happens
    EXPECT_EQ(attributeNames(a.get()), (QStringList{"x"}));
    EXPECT_EQ(a->getAttribute("X"), nullptr);
    a->deleteAttributes();
    EXPECT_TRUE(a->attributes.isEmpty());
}

TEST(NodeAttributes, AttributeText)
{
    QvXmlStore_Attribute plain("n");
    plain.value = "v";
    EXPECT_EQ(plain.toString(), " n=\"v\"");
    QvXmlStore_Attribute spaced("n");
    spaced.value = "a&amp;b";
    spaced.rawValue = true;
    spaced.rawText = spaced.value;
    spaced.delimiter = '\'';
    spaced.spaceBeforeName = "\n\t";
    spaced.spaceBeforeEqual = " ";
    spaced.spaceAfterEqual = "  ";
    // Writing the copy instead of the original checks that clone() carries over the spacing, the
    // delimiter and the raw text; a lost raw mark would show as `&amp;amp;`.
    std::unique_ptr<QvXmlStore_Attribute> copy(spaced.clone());
    EXPECT_EQ(copy->toString(), "\n\tn =  'a&amp;b'");
}

// Names sort case-sensitively by character code, so `B` comes before `a`.
TEST(NodeAttributes, SortAndDelimiterReachDescendants)
{
    NodePtr a = element("a");
    for (const char* name : {"b", "B", "a"})
        a->addAttribute(name, "1");
    Node* child = a->addNode("c", Node::Type_element);
    for (const char* name : {"z", "y"})
        child->addAttribute(name, "1");
    auto* duplicate = new QvXmlStore_Attribute("y"); // equal names keep their order
    duplicate->value = "2";
    // Appended to the list directly, because addAttribute() would remove the existing `y` first.
    child->attributes.append(duplicate);

    a->sortAsc();
    EXPECT_EQ(attributeNames(a.get()), (QStringList{"B", "a", "b"}));
    EXPECT_EQ(attributeNames(child), (QStringList{"y", "y", "z"}));
    EXPECT_EQ(child->attributes.at(1), duplicate);
    a->sortDesc();
    EXPECT_EQ(attributeNames(a.get()), (QStringList{"b", "a", "B"}));
    // Descending order is not the ascending list reversed: that would give z, y=2, y=1, but equal
    // names keep their order here too, so the duplicate stays last.
    EXPECT_EQ(child->attributes.at(2), duplicate);

    a->setDelimiter('\'');
    EXPECT_EQ(child->toString(false, 0, 0, false), "<c z='1' y='1' y='2'/>");
}

// -------------------------------------------------------------- DOM import

TEST(NodeImport, FromDomNodes)
{
    QDomDocument dom;
    ASSERT_TRUE(dom.setContent(QStringLiteral("<!DOCTYPE a><a k=\"&quot;x&lt;\">t&amp;u<?p data?><!--c-->"
                                              "<![CDATA[<d>]]><e/></a>")));
    NodePtr root(new Node(QString(), Node::Type_element, true));
    // Has to be set before nodes are added, since they take the flag from their parent as they are
    // made. It reaches `e` through `a`, which is why the text below ends in `<e></e>`.
    root->selfClosing = false;
    root->addNode(dom.doctype());
    for (QDomNode n = dom.firstChild(); !n.isNull(); n = n.nextSibling())
        root->addNode(n);

    ASSERT_EQ(root->children.size(), 2);
    // The document type has no counterpart in the import and becomes an undefined node. It holds a
    // place among the children but writes nothing, so the output starts with `<a`.
    EXPECT_EQ(root->children.at(0)->type, Node::Type_undefined); // the document type
    const Node* a = root->children.at(1);
    EXPECT_FALSE(a->selfClosing); // inherited from the parent
    // The DOM gives values with their entities resolved, so they are stored as plain text and
    // escaped again on writing: `"x<` goes out as `&quot;x&lt;`.
    EXPECT_EQ(a->getAttribute("k")->value, "\"x<");
    ASSERT_EQ(a->children.size(), 5);
    EXPECT_EQ(a->getValue(), "t&u");
    EXPECT_EQ(a->children.at(1)->type, Node::Type_processingInstruction);
    EXPECT_EQ(a->children.at(1)->name, "p");
    EXPECT_EQ(a->children.at(1)->value, "data");
    EXPECT_EQ(a->children.at(2)->type, Node::Type_comment);
    EXPECT_EQ(a->children.at(3)->type, Node::Type_cdata);
    EXPECT_EQ(a->children.at(3)->value, "<d>");
    EXPECT_EQ(root->toString(false, 0, 4, false),
              "<a k=\"&quot;x&lt;\">t&amp;u<?p data?><!--c--><![CDATA[<d>]]><e></e></a>");
}

} // namespace
