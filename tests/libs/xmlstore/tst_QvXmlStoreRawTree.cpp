#include "LogCapture.h"
#include "QtPrinters.h"
#include "QvXmlReader.h"
#include "QvXmlStore.h"
#include "QvXmlStore_Node.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <random>

// Raw reading in the store builds its tree straight from the tokens; the
// reader's items are not made. Its tree must be the reader's, field for
// field: these tests hold the two side by side.

namespace {

using Node = QvXmlStore_Node;

// Every field of a tree, the default node as the index of that child.
void dump(const Node& node, QString& out, const QString& indent = QString())
{
    out += indent + QString::number(node.type) + " [" + node.name + "] t" + QString::number(node.transparent)
        + " s" + QString::number(node.selfClosing) + " v[" + node.value + "] n" + QString::number(node.value.isNull())
        + " r" + QString::number(node.rawValue) + "[" + node.rawText + "] c[" + node.spaceBeforeClose + "] e["
        + node.spaceBeforeEndTagClose + "] d" + QString::number(node.children.indexOf(node.defaultNode)) + "\n";
    for (const QvXmlStore_Attribute* attribute : node.attributes) {
        out += indent + "  @[" + attribute->spaceBeforeName + "|" + attribute->name + "|"
            + attribute->spaceBeforeEqual + "|" + attribute->spaceAfterEqual + "|" + attribute->delimiter + "|"
            + attribute->value + "] r" + QString::number(attribute->rawValue) + "[" + attribute->rawText + "]\n";
    }
    for (const Node* child : node.children)
        dump(*child, out, indent + "  ");
}

class RawTree : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Opens the bytes raw through the store and compares its tree with the
    // reader's tree of the same text. False when the store refused them.
    bool opensAsTheReaderReads(const QByteArray& bytes, bool dropWhitespace, const char* what)
    {
        const QString path = dir.filePath("in.xml");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        QvXmlStore store(QString{});
        if (!store.open(path, false, dropWhitespace, true))
            return false;
        QvXmlReader reader(QString::fromUtf8(bytes.constData(), bytes.size()), dropWhitespace);
        std::unique_ptr<Node> expected(reader.getXml());
        expected->transparent = true; // as the store makes its root
        QString expectedDump;
        QString actualDump;
        dump(*expected, expectedDump);
        dump(*store.root, actualDump);
        EXPECT_EQ(actualDump, expectedDump) << what << ", dropWhitespace " << dropWhitespace;
        return true;
    }

    QTemporaryDir dir;
    LogCapture log;
};

// Every construct the reader knows, and the ones it leaves as text.
TEST_F(RawTree, SameTreeAsTheReader)
{
    const char* const documents[] = {
        "<?xml version=\"1.0\" encoding='UTF-8'?>\n<!-- c --><r a='1'  b = \"2\">\r\n\t<x/>t &amp; u<y></y>"
        "<![CDATA[<c>]]><![CDATA[d]]><?p  data ?><?q?></r >\n",
        "<!DOCTYPE r [ <!ENTITY e \"v\"> <!-- > --> <?p ]>?> ]>\n<r>&e;</r>",
        "<r><a><a>inner</a></a><b/>x<b >y</b>  </r>",
        "<r>  text  <e/>\n  more <f g='\"' h=\"'\"/></r>",
        "<r><p:q xmlns:p='u' p:a='1'>\xc3\xa9\xe2\x82\xac</p:q></r>",
        "<r>\n  <!---->\n  <![CDATA[]]>\n  <e a=''/>\n</r>",
    };
    for (const char* document : documents) {
        for (bool drop : {false, true})
            EXPECT_TRUE(opensAsTheReaderReads(document, drop, document));
    }
}

TEST_F(RawTree, SameTreeAsTheReaderForTheCorpus)
{
    const QDir corpus(QStringLiteral(KAVRIO_XML_CORPUS));
    const QStringList files = corpus.entryList({"*.xml", "*.svg", "*.xsl", "*.policy", "*.conf"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(opensAsTheReaderReads(file.readAll(), false, qPrintable(name)));
    }
}

// Broken markup that the DOM check still lets through, and markup that the
// reader keeps as text (unmatched end tags, unclosed elements), come from
// mutants of a small document.
TEST_F(RawTree, SameTreeAsTheReaderForMutants)
{
    const QByteArray seed = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [ <!ENTITY e \"v\"> ]>\n<r a='1' b = \"&lt;\">\r\n"
                            "\t<x/>t &e; <![CDATA[<c>]]><!-- n --><?p d?><y z=\"q\" >w</y >\n<a><a/></a></r>\n";
    static const char* const pieces[] = {"<", ">", "/", "?", "!", "--", "[", "]", "\"", "'", "=", " ", "<a>", "</a>"};
    std::mt19937 random(20261213);
    auto below = [&random](int n) { return n > 0 ? int(random() % unsigned(n)) : 0; };
    int opened = 0;
    for (int i = 0; i < 300; ++i) {
        QByteArray bytes = seed;
        for (int k = 1 + below(3); k > 0; --k) {
            const int at = below(bytes.size() + 1);
            switch (below(3)) {
            case 0:
                bytes.insert(at, pieces[below(int(sizeof(pieces) / sizeof(*pieces)))]);
                break;
            case 1:
                bytes.insert(at, '\0');
                break;
            default:
                bytes.remove(at, 1 + below(4));
                break;
            }
        }
        for (bool drop : {false, true}) {
            if (opensAsTheReaderReads(bytes, drop, bytes.toHex().constData()))
                ++opened;
        }
    }
    EXPECT_GT(opened, 20);
}

} // namespace
