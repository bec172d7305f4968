#include "EntityDeclarations.h"
#include "LogCapture.h"
#include "QtPrinters.h"
#include "QvXmlDomParser.h"
#include "QvXmlStore.h"
#include "QvXmlStore_Node.h"
#include "XmlMutator.h"
#include "XmlTreeDump.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

// The parser stands in for QDomDocument::setContent and the import of its
// document: for every input it must accept what setContent accepts and
// refuse what it refuses, with the same message and position, and build the
// tree that importing setContent's document builds; but for the bounds on
// entities, which are its own (HoldsTheEntityBoundsExactly).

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
    const QList<QByteArray> inputs {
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
        // The entities of an internal subset, which the parser is handed
        // expanded: nested, in attribute values, in CDATA and comments,
        // across markup, brought by parameter entities, made by character
        // references, declared twice or under a predefined name.
        "<!DOCTYPE r [<!ENTITY a \"A&b;\"><!ENTITY b \"<i x='&c;'>B</i>&c;\"><!ENTITY c \"it's &quot;c&quot;\">]>"
        "<r x=\"&c;\" y='&c;'>&a; &b;</r>",
        "<!DOCTYPE r [<!ENTITY a \"<a/>\"><!ENTITY c \"x&a;\">]><r x=\"&c;\"/>",
        "<!DOCTYPE r [<!ENTITY d \"<![CDATA[&a;]]><!-- &a; --><?p &a;?>&a;\"><!ENTITY a \"1\">]><r>&d;</r>",
        "<!DOCTYPE r [<!ENTITY a \"&#38;b;\"><!ENTITY b \"B\"><!ENTITY p \"&#37;x;\">]><r>&a;&p;</r>",
        "<!DOCTYPE r [<!ENTITY a \"1\"><!ENTITY a \"2\"><!ENTITY lt \"&#38;#60;\">]><r>&a;&lt;</r>",
        "<!DOCTYPE r [<!ENTITY % x \"p\"><!ENTITY x \"g\">]><r>&x;</r>",
        "<!DOCTYPE r [<!ENTITY s \"<a x='\"><!ENTITY t \"'/>\">]><r>&s;1&t;</r>",
        "<!DOCTYPE r [<!ENTITY o \"<a>\"><!ENTITY c \"</a>\"><!ENTITY n \"&o;&o;t&c;&c;\">]><r>&n;</r>",
        "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY a 'x'>\"> %p; <!ENTITY % q \"a'b&#37;\"><!ENTITY v "
        "\"%q;\">]><r>&a;&v;</r>",
        "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY a 'x'>\"> %p; <!ENTITY % q \"a'b\"><!ENTITY v \"%q;\">]><r>&a;&v;</r>",
        "<!DOCTYPE r [<!ENTITY % p \"<!ELEMENT r ANY><!-- c --><?i d?>\">%p;]><r/>",
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"e.xml\"><!ENTITY f SYSTEM \"f\" NDATA n><!NOTATION n SYSTEM \"n\">"
        "<!ENTITY % x PUBLIC \"p\" \"x\">%x;]><r>&e;</r>",
        "<!DOCTYPE r [<!ATTLIST r x CDATA \"&a;\"><!ENTITY a \"&b;\"><!ENTITY b \"v\">]><r>&a;</r>",
        // Refused where the parser refuses, and said at its position in the
        // document, before the subset, in it and after it.
        "<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"xyz\">]>\n<r>&a;</s>",
        "<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"xyz\">]>\r\n<r>\r\n&a;&a;</r>x",
        "<!DOCTYPE r [<!ENTITY a \"&b;\">\n<!ENTITY b \"xyz\">\n <!FOO> ]><r/>",
        "<!DOCTYPE r [<!ENTITY a \"&b;\"> <!ENTITY b \"x\" garbage> ]><r/>",
        "<!DOCTYPE r [<!ENTITY f SYSTEM \"f\" NDATA n><!ENTITY a \"&f;\">]><r/>",
        "<!DOCTYPE r [<!ENTITY a \"&#xZ;\">]><r/>",
        "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY a 'x'> <!BAD>\"> %p; ]><r>&a;</r>",
        "<!DOCTYPE r [<!ENTITY a \"x\"> <!ENTITY b \"y",
        "<!DOCTYPE r [<!ENTITY a \"<b>\">]><r>&a;</r>",
        "<!DOCTYPE r [<!ENTITY a \"x\">]><r a='&a;<'/>",
        "<!DOCTYPE r [<!ENTITY a \"<\">]><r a='&a;'/>",
        "<!DOCTYPE r [<!ENTITY a \"x\"> %undeclared; ]><r>&a;</r>",
        // Back from an entity's text that ends a line, the parser counts a
        // line more.
        "<!DOCTYPE r [<!ENTITY e \"<a> \n\"><!ENTITY f \"</a>\">]><r>&e;t<!--&f;</r>",
        "<!DOCTYPE r [<!ENTITY e \"x\r\">]><r>&e;\n&e;</s>",
        "<!DOCTYPE r [<!ENTITY % p \"x\n\"><!ENTITY v \"%p;\"> <!BAD> ]><r/>",
        // Right after a reference the parser reads no "]]>" in content.
        "<!DOCTYPE r [<!ENTITY e \"\"><!ENTITY f \"]\"><!ENTITY g \"x]&e;]>\">]><r>&e;]]>]&e;]>&f;]>x]]&e;>&g;</r>",
        "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;]]></r>",
        // A declaration the parser ignores (a name declared again) is still
        // read to its end: a quote in a public identifier is refused.
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"x\"><!ENTITY e PUBLIC\n\"a'b\" \"s\">]>\n<r/>",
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

// Every sample, tutorial and test document the program ships, whatever its
// kind, reads as setContent reads it: the same verdict and message, the same
// document and the same tree, also those whose type declaration the reader
// rewrites.
TEST(XmlDomParser, ReadsEveryShippedDocumentAsSetContentDoes)
{
    int files = 0;
    int withSubset = 0;
    for (const char* folder : {KAVRIO_RESOURCES, KAVRIO_TEST_DATA}) {
        QDirIterator found(QString::fromUtf8(folder), QDir::Files, QDirIterator::Subdirectories);
        while (found.hasNext()) {
            QFile file(found.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
            const QByteArray bytes = file.readAll();
            SCOPED_TRACE(file.fileName().toStdString());
            expectSetContentsDocument(bytes);
            expectSameTree(bytes, true);
            withSubset += bytes.contains("<!ENTITY") ? 1 : 0;
            ++files;
        }
    }
    EXPECT_GT(files, 30);
    EXPECT_GE(withSubset, 3);
}

// Each bound on entities is the reader's own, counted once, whether the
// entity is used or not and wherever it is declared; the shapes that froze
// the parser's own checks read at once. Every way in gives the same verdict.
TEST(XmlDomParser, HoldsTheEntityBoundsExactly)
{
    using Bound = QvXmlDomParser::Bound;
    const auto doctype = [](const QByteArray& declarations, const QByteArray& body) {
        return "<!DOCTYPE r [" + declarations + "]><r>" + body + "</r>";
    };
    const auto entity = [](const QByteArray& name, const QByteArray& value) {
        return "<!ENTITY " + name + " \"" + value + "\">";
    };
    QByteArray plainUnused;
    for (int i = 0; i < 3; ++i)
        plainUnused += entity("u" + QByteArray::number(i), QByteArray(5000, 'y'));
    const QByteArray millionName = QByteArray("n").repeated(1000001);
    const QByteArray threeParameterEntities = "<!ENTITY % p \"<!ENTITY a 'A'>\"><!ENTITY % q \"<!ENTITY b 'B'>\">"
                                              "<!ENTITY % s \"<!ENTITY c 'C'>\">%p;%q;%s;<!ELEMENT r ANY>";
    const struct
    {
        const char* what;
        QByteArray bytes;
        Bound bound;
        QString entityName; // of Bound::entity
        QString text;       // of <r>, when read
    } cases[] = {
        {"4097 characters, declared last", doctype(entity("a", "x") + entity("big", QByteArray(4097, 'y')), "&a;"),
         Bound::entity, "big", {}},
        {"4096 characters", doctype(entity("a", "x") + entity("big", QByteArray(4096, 'y')), "&a;"), Bound::none,
         {}, "x"},
        {"plain text, no references", doctype(entity("big", QByteArray(5000, 'y')) + entity("a", "x"), "&a;"),
         Bound::entity, "big", {}},
        {"2112 characters, nested",
         doctype(entity("c", "") + entity("d", QByteArray(1056, 'x') + "&c;") + entity("e", "&d;&d;")
                     + entity("z", "y"),
                 "&e;"),
         Bound::none, {}, QString(2112, 'x')},
        {"4098 characters, nested",
         doctype(entity("d", QByteArray(2049, 'x')) + entity("e", "&d;&d;") + entity("z", "y"), "&z;"),
         Bound::entity, "e", {}},
        {"referring to itself, never used",
         doctype(entity("a", "x&b;") + entity("b", "&a;") + entity("z", "y"), "&z;"), Bound::entity, "a", {}},
        {"three parameter entities", doctype(threeParameterEntities, "&a;&b;&c;"), Bound::none, {}, "ABC"},
        {"a parameter entity of 4097 characters", doctype("<!ENTITY % p \"" + QByteArray(4097, 'y') + "\">", ""),
         Bound::entity, "%p", {}},
        {"a parameter entity including itself", doctype("<!ENTITY % p \"&#37;p;\"><!ENTITY v \"%p;\">", ""),
         Bound::entity, "%p", {}},
        {"a name of a million characters", doctype(entity(millionName, QByteArray(4097, 'y')), ""), Bound::entity,
         QString(32, 'n') + "...", {}},
        {"a long unused entity of empty ones", doctype(longUnusedDeclarations(1, 60000), "&z;"), Bound::none, {},
         "y"},
        {"254 long unused entities of empty ones", doctype(longUnusedDeclarations(254, 254 * 6000), "&z;"),
         Bound::none, {}, "y"},
        {"255 of them: 257 declarations", doctype(longUnusedDeclarations(255, 255 * 6000), "&z;"),
         Bound::declarations, {}, {}},
        {"long plain unused entities", doctype(plainUnused + entity("z", "y"), "&z;"), Bound::entity, "u0", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QvXmlDomParser parser = QvXmlDomParser::forDocuments();
        QDomDocument document;
        const bool read = parser.readDocument(QString::fromUtf8(c.bytes), &document);
        EXPECT_EQ(read, c.bound == Bound::none) << qPrintable(parser.message);
        EXPECT_EQ(parser.broken, c.bound);
        if (c.bound == Bound::entity) {
            EXPECT_EQ(parser.entityName, c.entityName);
            EXPECT_EQ(parser.message,
                      QStringLiteral("entity '%1' expanding to more than 4096 characters").arg(c.entityName));
        }
        if (read) {
            EXPECT_EQ(document.documentElement().text(), c.text);
        }

        QBuffer device;
        device.setData(c.bytes);
        device.open(QIODevice::ReadOnly);
        QvXmlDomParser fromDevice = QvXmlDomParser::forDocuments();
        EXPECT_EQ(fromDevice.check(&device), read);
        EXPECT_EQ(fromDevice.broken, c.bound);
        device.seek(0);
        const NodePtr tree(fromDevice.read(&device, true));
        EXPECT_EQ(tree != nullptr, read);
        EXPECT_EQ(fromDevice.broken, c.bound);
        EXPECT_EQ(fromDevice.message, parser.message);
        EXPECT_EQ(fromDevice.line, parser.line);
        EXPECT_EQ(fromDevice.column, parser.column);
    }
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
