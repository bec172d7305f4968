/*
 * Checks that text read by QvXmlReader into a tree of nodes can be written out again character for
 * character, and that values changed in the tree are written so that an XML parser gets them back.
 * The tests pass a string to a helper that builds an owned tree, look at its shape as a string of
 * letters, one per child, and compare the text written from it. Two table-driven tests cover the
 * round trip and the changed values. The last two tests skip the tree: they drive the reader's
 * item class directly on single tokens and compare it with its own regular expressions.
 */
#include "QtPrinters.h"
#include "QvXmlReader.h"
#include "QvXmlStore_Node.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Node = QvXmlStore_Node;
using NodePtr = std::unique_ptr<Node>;

// The returned pointer owns the root, so the bare Node pointers a test takes from the tree are
// good only while that NodePtr lives. The root itself is a container: the document's top level is
// its children.
NodePtr read(const QString& text, bool dropWhitespace = false)
{
    QvXmlReader reader(text, dropWhitespace);
    NodePtr root(reader.getXml());
    root->transparent = true; // as the store makes it
    return root;
}

// The last argument is the escape flag. It is off here, so any escaping seen in the result comes
// from the nodes noticing that a value is no longer the one read.
QString written(const Node* node)
{
    return node->toString(false, 0, 4, false);
}

// Kinds of the children, as letters: e element, c comment, t text, d CDATA,
// D doctype, n entity, i indentation, p processing instruction.
QString kinds(const Node* node)
{
    // Indexed by the numeric value of the node type, so the order must follow the enumeration: 1
    // is e, 2 is c, up to 8 for p. A new or moved type needs its letter moved here too.
    static const char letters[] = "?ectdDnip";
    QString out;
    for (const Node* child : node->children)
        out += QLatin1Char(letters[child->type]);
    return out;
}

// ------------------------------------------------------- raw round trips

struct RoundTripCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* text;
    const char* rootKinds; // the top level as read
};

class RawRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

TEST_P(RawRoundTrip, WritesBackWhatItRead)
{
    // The tables are UTF-8, so the non-ASCII case depends on decoding them as such.
    const QString text = QString::fromUtf8(GetParam().text);
    NodePtr root = read(text);
    EXPECT_EQ(written(root.get()), text);
    EXPECT_EQ(kinds(root.get()), QString::fromLatin1(GetParam().rootKinds));
    // Escaping must not touch what was read: it is already in written form.
    EXPECT_EQ(root->toString(false, 0, 4, true), text);
}

// The last string of a case lists only the top level. In the first case the declaration gives p,
// the line break i, the element e and the final line break i, hence "piei"; what lies inside the
// element shows only through the text written back.
INSTANTIATE_TEST_SUITE_P(
    Constructs, RawRoundTrip,
    ::testing::Values(
        RoundTripCase{"declarationAndSpacing",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<a  x='1' y = \"2\"\n   z=\"3\"/>\n", "piei"},
        RoundTripCase{"startThenEnd", "<a></a>", "e"},
        RoundTripCase{"spaceBeforeClose", "<a >\n<b x=\"1\" /><c\n/></a\n>", "e"},
        RoundTripCase{"instructionWithoutData", "<?go?><?stop ?><r/>", "ppe"},
        RoundTripCase{"siblingCdata", "<r><a><![CDATA[one]]></a><b><![CDATA[two]]></b></r>", "e"},
        RoundTripCase{"cdataWithMarkup", "<r><![CDATA[<x> ]] ]]]><![CDATA[-->]]></r>", "e"},
        RoundTripCase{"commentHidesMarkup", "<!-- <a> <![CDATA[ --><r/><!-- </r> -->", "cec"},
        RoundTripCase{"doctypeSubset",
                      "<!DOCTYPE r [\n  <!ENTITY e \"<b>x</b>\">\n  <!ATTLIST r v CDATA \"a>b]\">\n"
                      "  <!-- ]> --><?pi ]>?>\n]>\n<r>&e;</r>",
                      "Die"},
        RoundTripCase{"doctypeExternal", "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0//EN\" \"x.dtd\"><html/>", "De"},
        RoundTripCase{"namespacedTags", "<xsl:a xmlns:xsl=\"u\"><xsl:b xsl:c='d'/></xsl:a>", "e"},
        RoundTripCase{"entitiesAsWritten", "<r a=\"&lt;&amp;&quot;\">&lt;x&gt; &#65; &amp;amp;</r>", "e"},
        RoundTripCase{"quotesInsideQuotes", "<r a='say \"hi\"' b=\"it's\"/>", "e"},
        RoundTripCase{"crlfAndTabs", "<r>\r\n\t<a>x\r\ny</a>\r\n</r>\r\n", "ei"},
        RoundTripCase{"nonAscii", "<r\u00e9 n\u00e4me=\"\u00fc\u20ac\">\u65e5\u672c</r\u00e9>", "e"},
        RoundTripCase{"strayEndTagKept", "<a>x</b></a>", "e"},
        RoundTripCase{"notATag", "<a>x < y <1 <!x</a>", "e"},
        // Found by mutating documents: these once lost bytes.
        RoundTripCase{"emptyCommentAndCdata", "<r><!----><![CDATA[]]></r><!---->", "ec"},
        RoundTripCase{"emptyDoctype", "<!DOCTYPE><r/>", "De"},
        RoundTripCase{"instructionSpacing", "<?pi  a?><?xm\rl v=\"1\"?><?q\r\n\tb ?><r/>", "pppe"}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// ------------------------------------------------------------- structure

TEST(RawReader, SelfClosingTagWithSpacedAttributes)
{
    NodePtr root = read("<a  x='1' y = \"2\"/>");
    ASSERT_EQ(root->children.size(), 1);
    const Node* a = root->children.first();
    EXPECT_EQ(a->type, Node::Type_element);
    EXPECT_EQ(a->name, "a");
    EXPECT_TRUE(a->selfClosing);
    ASSERT_EQ(a->attributes.size(), 2);
    // An attribute owns the space in front of it and around its equals sign, which is how the odd
    // spacing of a tag survives: y is written as one space, the name, space, equals sign, space
    // and the quoted value.
    const QvXmlStore_Attribute* x = a->attributes.at(0);
    EXPECT_EQ(x->spaceBeforeName, "  ");
    EXPECT_EQ(x->delimiter, QLatin1Char('\''));
    EXPECT_EQ(x->value, "1");
    const QvXmlStore_Attribute* y = a->attributes.at(1);
    EXPECT_EQ(y->spaceBeforeEqual, " ");
    EXPECT_EQ(y->spaceAfterEqual, " ");
    EXPECT_EQ(y->toString(), " y = \"2\"");

    // An empty pair of tags also has no children, so only this flag tells the writer which of the
    // two forms to use.
    NodePtr pair = read("<a></a>");
    EXPECT_FALSE(pair->children.first()->selfClosing);
}

TEST(RawReader, NestedElementsOfOneNamePairUp)
{
    // The first end tag must close the second a, not the outer one. Otherwise b would land at the
    // top level and the kinds there would be "eee" instead of "ee".
    NodePtr root = read("<a><a><a/></a><b/></a><c/>");
    ASSERT_EQ(kinds(root.get()), "ee");
    const Node* outer = root->children.at(0);
    ASSERT_EQ(kinds(outer), "ee");
    EXPECT_EQ(outer->children.at(0)->name, "a");
    EXPECT_EQ(outer->children.at(1)->name, "b");
    EXPECT_EQ(kinds(outer->children.at(0)), "e");
    EXPECT_EQ(root->children.at(1)->name, "c");
}

TEST(RawReader, WhitespaceBetweenElements)
{
    const QString text = "<r>\n  <a>x</a>\n  <b> </b>\n</r>";
    // Whitespace alone becomes an indentation node wherever it stands: between the elements,
    // before the end tag of r, and as the sole content of b, which is child 3.
    NodePtr kept = read(text);
    const Node* r = kept->children.first();
    EXPECT_EQ(kinds(r), "ieiei");
    EXPECT_EQ(r->children.first()->value, "\n  ");
    EXPECT_EQ(kinds(r->children.at(3)), "i");

    // Dropping also empties b, but b is still written as a pair of tags because it was not read as
    // self-closing. The text x is untouched.
    NodePtr dropped = read(text, true);
    r = dropped->children.first();
    EXPECT_EQ(kinds(r), "ee");
    EXPECT_EQ(r->children.at(1)->children.size(), 0);
    EXPECT_EQ(written(dropped.get()), "<r><a>x</a><b></b></r>");
}

TEST(RawReader, ContentKeepsItsWrittenForm)
{
    // References stay unresolved in the tree, even the undeclared e, and do not split the text: it
    // is one node, followed by the CDATA node. The value of r is the text alone, without the c of
    // the CDATA section.
    NodePtr root = read("<?xml version=\"1.0\"?><!-- <x/> --><r a=\"&amp;\">t &lt; &e;<![CDATA[c]]></r>");
    ASSERT_EQ(kinds(root.get()), "pce");
    EXPECT_EQ(root->children.at(0)->name, "xml");
    EXPECT_EQ(root->children.at(0)->value, "version=\"1.0\"");
    EXPECT_EQ(root->children.at(1)->value, " <x/> ");
    const Node* r = root->children.at(2);
    EXPECT_EQ(r->getAttribute("a")->value, "&amp;");
    EXPECT_EQ(r->getValue(), "t &lt; &e;");
    EXPECT_EQ(kinds(r), "td");
    EXPECT_EQ(r->children.at(1)->value, "c");
}

TEST(RawReader, ValuesChangedFromCodeAreEscaped)
{
    NodePtr root = read("<r a='&amp;'>&amp;</r>");
    Node* r = root->children.first();
    EXPECT_EQ(written(root.get()), "<r a='&amp;'>&amp;</r>");
    // The attribute keeps the single quotes it was read with, so the apostrophe in the new value
    // has to become a reference. In the text below, only the less-than sign and the ampersand are
    // escaped.
    r->setAttribute("a", "x&'y");
    r->setValue("<&>");
    EXPECT_EQ(written(root.get()), "<r a='x&amp;&apos;y'>&lt;&amp;></r>");
}

// A value read raw is written as it stood only while it is unchanged: a new
// delimiter or a direct write to a public value field must not leave an
// unreadable file behind. The delimiter alone changes nothing of the value's
// meaning, so only the new delimiter is escaped, never a reference twice.
struct ChangedRawCase
{
    const char* name;
    // Changes the element r in place. The cases reach its content by index: child 0 is the text, 1
    // the CDATA section, 2 the comment.
    std::function<void(Node* r)> change;
    // The exact text written without the escape flag; the three fields after it are what a DOM
    // must read from the result, with references resolved.
    const char* expected;
    const char* a;
    const char* b;
    const char* text;
};

// Found by googletest through the argument's namespace; without it, a failing case would be shown
// as the raw bytes of the structure.
void PrintTo(const ChangedRawCase& c, std::ostream* os)
{
    *os << c.name;
}

class RawValueChanged : public ::testing::TestWithParam<ChangedRawCase>
{
};

TEST_P(RawValueChanged, IsWrittenSoThatItReadsBack)
{
    const ChangedRawCase& c = GetParam();
    // Each attribute holds the quote character that the other one is delimited by, so a switch to
    // either delimiter forces an escape in exactly one of them, while the reference in b shows
    // whether anything is escaped twice.
    NodePtr root = read("<r a=\"it's\" b='say \"hi\" &amp; go'>old &amp; text<![CDATA[d]]><!--m--></r>");
    Node* r = root->children.first();
    c.change(r);
    EXPECT_EQ(written(root.get()), QString::fromUtf8(c.expected));
    // The written text may differ with the flag, but its meaning may not. The DOM's text joins the
    // text node and the CDATA section and leaves out the comment, which gives "old & textd" for
    // the unchanged document.
    for (bool escape : {false, true}) {
        QDomDocument parsed;
        ASSERT_TRUE(parsed.setContent(root->toString(false, 0, 4, escape))) << "escape " << escape;
        const QDomElement e = parsed.documentElement();
        EXPECT_EQ(e.attribute("a"), QString::fromUtf8(c.a));
        EXPECT_EQ(e.attribute("b"), QString::fromUtf8(c.b));
        EXPECT_EQ(e.text(), QString::fromUtf8(c.text));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RawValueChanged,
    ::testing::Values(
        ChangedRawCase{"unchanged", [](Node*) {},
                       "<r a=\"it's\" b='say \"hi\" &amp; go'>old &amp; text<![CDATA[d]]><!--m--></r>", "it's",
                       "say \"hi\" & go", "old & textd"},
        ChangedRawCase{"singleDelimiter", [](Node* r) { r->setDelimiter('\''); },
                       "<r a='it&apos;s' b='say \"hi\" &amp; go'>old &amp; text<![CDATA[d]]><!--m--></r>", "it's",
                       "say \"hi\" & go", "old & textd"},
        ChangedRawCase{"doubleDelimiter", [](Node* r) { r->setDelimiter('"'); },
                       "<r a=\"it's\" b=\"say &quot;hi&quot; &amp; go\">old &amp; text<![CDATA[d]]><!--m--></r>",
                       "it's", "say \"hi\" & go", "old & textd"},
        ChangedRawCase{"delimiterFieldWritten", [](Node* r) { r->attributes.first()->delimiter = '\''; },
                       "<r a='it&apos;s' b='say \"hi\" &amp; go'>old &amp; text<![CDATA[d]]><!--m--></r>", "it's",
                       "say \"hi\" & go", "old & textd"},
        ChangedRawCase{"valueFieldsWritten",
                       [](Node* r) {
                           r->getAttribute("a")->value = "1 < 2 & 3 \"'";
                           r->children.at(0)->value = "1 < 2 & 3";
                           // A CDATA section cannot contain its own end mark, so the writer splits
                           // the value: the first section holds "x]]", the second ">y", and a
                           // parser joins them to "x]]>y" again.
                           r->children.at(1)->value = "x]]>y";
                       },
                       "<r a=\"1 &lt; 2 &amp; 3 &quot;'\" b='say \"hi\" &amp; go'>1 &lt; 2 &amp; 3"
                       "<![CDATA[x]]]]><![CDATA[>y]]><!--m--></r>",
                       "1 < 2 & 3 \"'", "say \"hi\" & go", "1 < 2 & 3x]]>y"},
        // Written back to the text it was read with, it is that text again.
        ChangedRawCase{"valueWrittenBackAsRead",
                       [](Node* r) {
                           // The comparison is by content, so a value equal to the text read
                           // counts as already written: the reference here still means a single
                           // ampersand and does not gain a second level of escaping.
                           r->getAttribute("b")->value = QString("say \"hi\" &amp; go");
                           r->children.at(0)->value = QString("old &amp; text");
                       },
                       "<r a=\"it's\" b='say \"hi\" &amp; go'>old &amp; text<![CDATA[d]]><!--m--></r>", "it's",
                       "say \"hi\" & go", "old & textd"}),
    [](const ::testing::TestParamInfo<ChangedRawCase>& info) { return info.param.name; });

TEST(RawReader, DoctypeIsOneNode)
{
    // The value runs from right after the keyword, leading space included, to the bracket that
    // closes the subset. The greater-than sign ending the entity declaration must not end the
    // node.
    NodePtr root = read("<!DOCTYPE r [ <!ENTITY e \"v\"> ]><r/>");
    ASSERT_EQ(kinds(root.get()), "De");
    EXPECT_EQ(root->children.first()->value, " r [ <!ENTITY e \"v\"> ]");
}

TEST(RawReader, UnclosedElementTakesTheRest)
{
    // The end tag of a closes it although b is still open. The node b stays a child of a with the
    // value "x".
    NodePtr root = read("<a><b>x</a>");
    ASSERT_EQ(kinds(root.get()), "e");
    const Node* a = root->children.first();
    ASSERT_EQ(kinds(a), "e");
    EXPECT_EQ(a->children.first()->getValue(), "x");
}

TEST(RawReader, TokenStages)
{
    QvXmlReader_Item tag;
    // The second argument is the kind of tag expected: the call succeeds only if the text is a
    // well-formed tag of that kind. The attributes found become the item's children.
    EXPECT_TRUE(tag.searchAttribute("<t a='1'\n b=\"2\" >", QvXmlReader_Item::Type_elementStart));
    EXPECT_EQ(tag.type, QvXmlReader_Item::Type_elementStart);
    EXPECT_EQ(tag.name, "t");
    EXPECT_EQ(tag.spaceBeforeClose, " ");
    ASSERT_EQ(tag.children.size(), 2);
    EXPECT_EQ(tag.children.at(1)->spaceBeforeName, "\n ");

    QvXmlReader_Item wrongKind;
    EXPECT_FALSE(wrongKind.searchAttribute("<t/>", QvXmlReader_Item::Type_elementStart));
    // A refused text leaves the type of a fresh item as it was.
    EXPECT_EQ(wrongKind.type, QvXmlReader_Item::Type_nodeRoot);
    QvXmlReader_Item broken;
    EXPECT_FALSE(broken.searchAttribute("<t a=1>", QvXmlReader_Item::Type_elementStart));

    QvXmlReader_Item end;
    EXPECT_TRUE(end.extractEndName("</t  >"));
    EXPECT_EQ(end.type, QvXmlReader_Item::Type_elementEnd);
    EXPECT_EQ(end.name, "t");
    EXPECT_FALSE(QvXmlReader_Item().extractEndName("</t x>"));

    QvXmlReader_Item instruction;
    // The space between name and data is dropped from the text, the one before the end mark is
    // kept. Data that contains an end mark of its own is refused, as the last check shows.
    EXPECT_TRUE(instruction.extractProcessingInstruction("<?pi  a b ?>"));
    EXPECT_EQ(instruction.name, "pi");
    EXPECT_EQ(instruction.text, "a b ");
    EXPECT_FALSE(QvXmlReader_Item().extractProcessingInstruction("<?pi a?> b?>"));
}

// The exported patterns describe what the scanner accepts.
TEST(RawReader, PatternsAgreeWithTheScanner)
{
    // The anchors make the pattern cover the whole name; unanchored, "a b" would match through its
    // first letter and disagree with the scanner.
    const QRegularExpression tagName("^" + QvXmlReader_Item::patternTagName + "$");
    const QRegularExpression value("^" + QvXmlReader_Item::patternAttributeValue + "$");
    for (const QString name : {"a", "_a.b-c9", "xsl:template", "r\u00e9sum\u00e9", "1a", "-a", ".a", "a b"}) {
        QvXmlReader_Item tag;
        EXPECT_EQ(tag.searchAttribute("<" + name + "/>", QvXmlReader_Item::Type_elementSelfClosing),
                  tagName.match(name).hasMatch())
            << qPrintable(name);
    }
    // The last string closes its quote after the a, so the rest is left over. Both sides are
    // compared with each other, not with a fixed answer, so a change to the scanner or to a
    // pattern has to be made in both.
    for (const QString quoted : {"\"a'b\"", "'a\"b'", "\"a<b\"", "\"\"", "'a'b'"}) {
        QvXmlReader_Item tag;
        EXPECT_EQ(tag.searchAttribute("<t v=" + quoted + "/>", QvXmlReader_Item::Type_elementSelfClosing),
                  value.match(quoted).hasMatch())
            << qPrintable(quoted);
    }
}

} // namespace
