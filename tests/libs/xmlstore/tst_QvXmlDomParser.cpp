#include "LogCapture.h"
#include "QtPrinters.h"
#include "QvXmlDomParser.h"
#include "QvXmlStore.h"
#include "QvXmlStore_Node.h"
#include "XmlMutator.h"
#include "XmlTreeDump.h"

#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

// The parser stands in for QDomDocument::setContent and the import of its
// document: for every input it must accept what setContent accepts and
// refuse what it refuses, with the same message and position, and build the
// tree that importing setContent's document builds.

namespace {

struct Verdict
{
    bool accepted = false;
    QString message;
    int line = 0;
    int column = 0;
};

bool operator==(const Verdict& a, const Verdict& b)
{
    return a.accepted == b.accepted && a.message == b.message && a.line == b.line && a.column == b.column;
}

std::ostream& operator<<(std::ostream& out, const Verdict& v)
{
    return out << (v.accepted ? "accepted" : "refused") << " '" << v.message.toStdString() << "' at " << v.line
               << ":" << v.column;
}

Verdict ofSetContent(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDomDocument document;
    Verdict verdict;
    verdict.accepted = document.setContent(&buffer, false, &verdict.message, &verdict.line, &verdict.column);
    return verdict.accepted ? Verdict{true, {}, 0, 0} : verdict;
}

// Within the bounds of documents from outside, the parser counts what
// entities expand to, which makes the reader report each use of one: the
// verdicts and trees must not change for it.
Verdict ofChecker(const QByteArray& bytes, bool bounded = false)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QvXmlDomParser parser = bounded ? QvXmlDomParser::forDocuments() : QvXmlDomParser();
    const bool accepted = parser.check(&buffer);
    return {accepted, parser.message, parser.line, parser.column};
}

// The reader of documents from outside gives setContent's verdict and
// document.
void expectSetContentsDocument(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QvXmlDomParser parser = QvXmlDomParser::forDocuments();
    QDomDocument read;
    const bool accepted = parser.readDocument(&buffer, &read);
    EXPECT_EQ((Verdict{accepted, parser.message, parser.line, parser.column}), ofSetContent(bytes))
        << bytes.toHex().constData();
    QDomDocument expected;
    if (!expected.setContent(bytes))
        expected.clear(); // a refused document is left empty
    EXPECT_EQ(read.toString(), expected.toString()) << bytes.toHex().constData();
}

using Node = QvXmlStore_Node;
using NodePtr = std::unique_ptr<Node>;

// The tree that importing setContent's document builds.
NodePtr importedTree(const QByteArray& bytes, bool selfClosing)
{
    QDomDocument document;
    if (!document.setContent(bytes))
        return nullptr;
    QvXmlStore store(QString{});
    store.loadFromDom(document, selfClosing);
    return NodePtr(std::exchange(store.root, nullptr));
}

NodePtr parsedTree(const QByteArray& bytes, bool selfClosing, bool bounded = false)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QvXmlDomParser parser = bounded ? QvXmlDomParser::forDocuments() : QvXmlDomParser();
    return NodePtr(parser.read(&buffer, selfClosing));
}

// Both trees, or neither, and the same fields in both, read within bounds
// or not.
void expectSameTree(const QByteArray& bytes, bool selfClosing)
{
    const NodePtr imported = importedTree(bytes, selfClosing);
    for (bool bounded : {false, true}) {
        const NodePtr parsed = parsedTree(bytes, selfClosing, bounded);
        ASSERT_EQ(parsed != nullptr, imported != nullptr) << bytes.left(200).toHex().constData();
        if (imported) {
            ASSERT_EQ(treeDump(*parsed), treeDump(*imported)) << bytes.left(200).toHex().constData();
        }
    }
}

QByteArray utf16WithMark(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

TEST(XmlDomParser, JudgesLikeSetContent)
{
    const QList<QByteArray> inputs{
        "<r/>",
        "",
        "   ",
        "<r>",
        "<r></s>",
        "</r>",
        "<r/><s/>",
        "<r/>text",
        "text<r/>",
        "<r/>\n<!-- after -->\n<?p after?>\n",
        "<?xml version='1.0'?>",
        "<?xml version='1.0' encoding='UTF-8'?><r a='1' b=\"2\"><x/>t</r>",
        "<?xml version='1.0' encoding='ISO-8859-1'?><r>\xE9</r>",
        "<r>&undefined;</r>",
        "<r>&l;<x/></r>",
        "<r><y a='&l;'/>&l;<x b='&l;'/></r>",
        "<r>&lt;&amp;&#65;&#x42;</r>",
        "<r>&#0;</r>",
        "<r a='1' a='2'/>",
        "<r a=1/>",
        "<r a='<'/>",
        "<a:b xmlns:c='x'/>",
        "<a:b/>",
        "<r><![CDATA[<x>&]]></r>",
        "<r><![CDATA[x</r>",
        "<!-- c --><r/><?p d?>",
        "<r><!-- a -- b --></r>",
        QByteArray("<r>\0</r>", 8),
        QByteArray("<r/>\0", 5),
        "<!DOCTYPE r [<!ENTITY e \"v\">]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY e \"<a>x</a>\">]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY e \"<a>\">]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY e \"v\">]>&e;<r/>",
        "<!DOCTYPE r SYSTEM 'missing.dtd'><r>&ext;</r>",
        "<!DOCTYPE r [<!ENTITY e SYSTEM 'x.ent'>]><r>&e;</r>",
        "<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r a CDATA #IMPLIED><!NOTATION n SYSTEM 'n'>]><r a='1'/>",
        "<!DOCTYPE r [<!ENTITY % p 'x'>]><r/>",
        "<r><?xml version='1.0'?></r>",
        "<r>]]></r>",
        "<1r/>",
        utf16WithMark("<?xml version='1.0' encoding='UTF-16'?><r a='\u00e9'>t</r>"),
        utf16WithMark("<r><s></r>"),
    };
    for (const QByteArray& input : inputs) {
        EXPECT_EQ(ofChecker(input), ofSetContent(input)) << input.toHex().constData();
        EXPECT_EQ(ofChecker(input, true), ofSetContent(input)) << input.toHex().constData();
        expectSetContentsDocument(input);
        expectSameTree(input, true);
    }
}

// Every file of the corpus and the fixtures, both ways of closing elements.
TEST(XmlDomParser, BuildsTheTreeOfTheDomImport)
{
    int files = 0;
    for (const char* folder : {KAVRIO_XML_CORPUS, KAVRIO_XMLSTORE_FIXTURES}) {
        const QDir dir(QString::fromUtf8(folder));
        for (const QFileInfo& info : dir.entryInfoList(QDir::Files)) {
            QFile file(info.filePath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            for (bool selfClosing : {true, false})
                expectSameTree(bytes, selfClosing);
            ++files;
        }
    }
    EXPECT_GT(files, 12);
}

// Attributes keep the order of the file, also through a DOM reading and a
// formatted save of the store: a DOM would give them in a different order
// from one run to the next.
TEST(XmlDomParser, KeepsTheOrderOfAttributes)
{
    const QByteArray bytes = "<r zeta=\"1\" alpha=\"2\" mid=\"3\" b=\"4\" a=\"5\"/>";
    const NodePtr tree = parsedTree(bytes, true);
    ASSERT_TRUE(tree);
    QStringList names;
    for (const QvXmlStore_Attribute* attribute : tree->children.at(0)->attributes)
        names << attribute->name;
    EXPECT_EQ(names, QStringList({"zeta", "alpha", "mid", "b", "a"}));

    LogCapture log;
    QTemporaryDir dir;
    QFile file(dir.filePath("in.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    QvXmlStore store(QString{});
    ASSERT_TRUE(store.open(file.fileName(), true, true, true));
    ASSERT_TRUE(store.save(dir.filePath("out.xml"), true, 4, false));
    QFile saved(dir.filePath("out.xml"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().trimmed(), bytes);
}

// Seeded mutants of two small documents, one with a DTD and entities, one
// with namespaces and every kind of node: cut, markup and references
// inserted, NUL bytes and bytes removed.
TEST(XmlDomParser, JudgesAndBuildsMutantsLikeSetContent)
{
    const QList<QByteArray> seeds{
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [ <!ENTITY e \"v\"> <!ENTITY m \"<i>x</i>\"> ]>\n"
        "<r a='1' b = \"&lt;\">\r\n\t<x/>t &e; &m; <![CDATA[<c>]]><!-- n --><?p d?><y z=\"q\" >w</y >\n</r>\n",
        "<?xml version='1.0' encoding='UTF-8'?>\n<n:root xmlns:n='urn:n' xmlns='urn:d'>\n"
        "  <n:item n:k=\"v\" k='w'>&#x41;&amp;<b/></n:item>\n  <plain>text</plain>\n</n:root>\n<!-- end -->\n",
    };
    XmlMutator mutator(20261213, {"<", ">", "/", "?", "!", "--", "[", "]", "\"", "'", "&", "=", " ", ":", "<a>", "</a>",
                                  "&e;", ";", "]]>", "<![", "&l;", "&m;", " q='&l;'", "&#65;", "&lt;", "<!DOCTYPE r>",
                                  "<![CDATA[]]>"});
    int accepted = 0;
    int refused = 0;
    for (const QByteArray& seed : seeds) {
        for (int i = 0; i < 1500; ++i) {
            const QByteArray bytes = mutator.mutant(seed);
            const Verdict expected = ofSetContent(bytes);
            ASSERT_EQ(ofChecker(bytes), expected) << "mutant " << i << ": " << bytes.toHex().constData();
            ASSERT_EQ(ofChecker(bytes, true), expected) << "mutant " << i << ": " << bytes.toHex().constData();
            expectSetContentsDocument(bytes);
            expectSameTree(bytes, i % 2 == 0);
            ++(expected.accepted ? accepted : refused);
        }
    }
    EXPECT_GT(accepted, 100);
    EXPECT_GT(refused, 100);
}

} // namespace
