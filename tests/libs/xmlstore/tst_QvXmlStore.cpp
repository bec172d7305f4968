/*
 * Exercises QvXmlStore by opening XML files, through the DOM or by raw reading, and saving them
 * again. Most tests write or pick an input, open it, save into the fixture's temporary directory
 * and compare bytes, a text form of the DOM tree, node values or captured log lines. Raw reading
 * that keeps whitespace is held to byte equality for UTF-8 input, DOM reading to an equal tree.
 * The later groups cover saves that fail, malformed input, and bounds on nesting depth and
 * entities, where a refusal must give the same message whichever reading is asked for.
 */
#include "FileSizeLimit.h"
#include "LogCapture.h"
#include "QtPrinters.h"
#include "QvXmlReader.h"
#include "QvXmlStore.h"
#include "QvXmlStore_Node.h"
#include "XmlMutator.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Node = QvXmlStore_Node;
using LogLines = QVector<QPair<QvLog_Interface::Type, QString>>;

// Both macros must expand to string literals, since QStringLiteral builds its data at compile
// time.
const QString corpusDir = QStringLiteral(KAVRIO_XML_CORPUS);
const QString fixtureDir = QStringLiteral(KAVRIO_XMLSTORE_FIXTURES);

// An unreadable file and an empty one both give an empty array, so a test that compares two reads
// has to check for existence or content separately, or two failures would count as equal.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// WriteOnly truncates an existing file, so the result holds exactly these bytes. The file is
// closed when the function returns, before a caller opens it by path.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Sorting by name keeps the order of the generated tests stable. A missing directory gives an
// empty list instead of an error, which the test Corpus.IsThere turns into a failure.
QStringList corpus()
{
    return QDir(corpusDir).entryList({"*.xml", "*.svg", "*.xsl", "*.policy", "*.conf"}, QDir::Files, QDir::Name);
}

// A DOM subtree as one comparable text: elements with their attributes in
// name order, text (without the layout whitespace that formatting adds at
// its ends), CDATA, comments and processing instructions. Document types and
// entity references stay out: DOM reading does not keep them.
void describe(const QDomNode& parent, QString& out)
{
    for (QDomNode node = parent.firstChild(); !node.isNull(); node = node.nextSibling()) {
        switch (node.nodeType()) {
        case QDomNode::ElementNode: {
            out += "<" + node.nodeName();
            const QDomNamedNodeMap map = node.attributes();
            // The DOM gives attributes in no dependable order, so they pass through a sorted map.
            // Without it, two equal elements could give different texts.
            QMap<QString, QString> sorted;
            for (int i = 0; i < map.count(); ++i)
                sorted.insert(map.item(i).nodeName(), map.item(i).nodeValue());
            for (auto it = sorted.cbegin(); it != sorted.cend(); ++it)
                out += " " + it.key() + "=[" + it.value() + "]";
            // The start is closed before the children are described, and every element gets an end
            // mark, so a child and a following sibling of the same name yield different texts.
            out += ">";
            describe(node, out);
            out += "</>";
            break;
        }
        case QDomNode::TextNode:
            // Whitespace-only text adds nothing here. That lets a file saved with indentation
            // compare equal to its unindented source, but also means this text cannot show a
            // change of whitespace at the ends of a value.
            if (!node.nodeValue().trimmed().isEmpty())
                out += "T[" + node.nodeValue().trimmed() + "]";
            break;
        case QDomNode::CDATASectionNode:
            out += "C[" + node.nodeValue() + "]";
            break;
        case QDomNode::CommentNode:
            out += "M[" + node.nodeValue() + "]";
            break;
        case QDomNode::ProcessingInstructionNode:
            out += "P[" + node.nodeName() + "|" + node.nodeValue() + "]";
            break;
        default:
            break;
        }
    }
}

// Returns an empty string when the bytes do not parse. Callers check the error or that the result
// is not empty, because two failed parses would otherwise compare as equal trees. A document that
// parses has at least its root element, so its text is not empty.
QString domTree(const QByteArray& bytes, QString* error = nullptr)
{
    QDomDocument document;
    QString message;
    int line = 0;
    // Namespace processing is off, so prefixed names are compared as written and namespace
    // declarations count as ordinary attributes.
    if (!document.setContent(bytes, false, &message, &line)) {
        if (error)
            *error = QString("%1 at line %2").arg(message, QString::number(line));
        return QString();
    }
    QString out;
    describe(document, out);
    return out;
}

// GoogleTest builds a new fixture for each test, so directory and log start fresh. Within one test
// the log keeps growing, which is why loops that compare whole logs clear it first.
class XmlStoreTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test writes to paths under a
    // directory that was not created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    LogCapture log;
};

// ------------------------------------------------------ corpus round trips

class CorpusRoundTrip : public XmlStoreTest, public ::testing::WithParamInterface<QString>
{
};

TEST_P(CorpusRoundTrip, RawOpenThenUnformattedSaveIsByteExact)
{
    const QString input = corpusDir + "/" + GetParam();
    QvXmlStore store(QString{});
    // The flags after the path are DOM reading, dropping of whitespace between elements, and the
    // self-closing form for empty elements. Byte equality needs the first two off.
    ASSERT_TRUE(store.open(input, false, false, false));
    ASSERT_TRUE(store.save(path("out.xml"), false, 0, false));
    const QByteArray expected = readBytes(input);
    const QByteArray actual = readBytes(path("out.xml"));
    // An unreadable input would be empty, so this keeps the comparison from passing on two empty
    // arrays.
    ASSERT_FALSE(expected.isEmpty());
    if (actual != expected) {
        // Finds the first differing byte and shows up to 60 bytes from there on both sides. If one
        // file is a prefix of the other, the loop stops at the shorter length and one side prints
        // as empty.
        int at = 0;
        while (at < qMin(actual.size(), expected.size()) && actual.at(at) == expected.at(at))
            ++at;
        FAIL() << "first difference at byte " << at << ": expected [" << expected.mid(at, 60).constData()
               << "] written [" << actual.mid(at, 60).constData() << "]";
    }
}

// Formatting changes layout and quoting, so bytes cannot be compared. Both files are parsed afresh
// by the DOM instead, which keeps the check independent of the store's own reader.
TEST_P(CorpusRoundTrip, DomOpenThenFormattedSaveKeepsTheTree)
{
    const QString input = corpusDir + "/" + GetParam();
    QvXmlStore store(QString{});
    ASSERT_TRUE(store.open(input, true, true, true));
    ASSERT_TRUE(store.save(path("out.xml"), true, 4, false));
    QString error;
    const QString before = domTree(readBytes(input));
    const QString after = domTree(readBytes(path("out.xml")), &error);
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    ASSERT_FALSE(before.isEmpty());
    // Comparing inside EXPECT_TRUE keeps two whole document trees out of the failure message.
    EXPECT_TRUE(before == after) << "the tree changed";
}

INSTANTIATE_TEST_SUITE_P(DebianFiles, CorpusRoundTrip, ::testing::ValuesIn(corpus()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             QString name = info.param;
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, and they must be unique. A file a-b.xml becomes
                             // a_b_xml, so two corpus files that differ only in punctuation would
                             // clash.
                             name.replace(QRegularExpression("[^A-Za-z0-9]"), "_");
                             return name.toStdString();
                         });

// With an empty corpus the parameterised tests above would have no cases and so nothing to fail.
// This test makes a wrong or missing directory visible.
TEST(Corpus, IsThere)
{
    EXPECT_GE(corpus().size(), 12);
}

TEST_F(XmlStoreTest, DomRoundTripOfValuesThatNeedEscaping)
{
    const QString input = fixtureDir + "/values.xml";
    const QString before = domTree(readBytes(input));
    // The fixture must really hold these values after parsing. If it lost them, the four rounds
    // below could pass without testing any escaping.
    ASSERT_TRUE(before.contains("a < b && c > d"));
    ASSERT_TRUE(before.contains("{guiById:led1:color=\"red\"}"));
    // Neither flag may change what a parser reads back: escaping and formatting alter the written
    // form, and the tree has to equal the original in all four combinations.
    for (bool escape : {false, true}) {
        for (bool format : {false, true}) {
            QvXmlStore store(QString{});
            ASSERT_TRUE(store.open(input, true, true, true));
            ASSERT_TRUE(store.save(path("out.xml"), format, 4, escape));
            QString error;
            EXPECT_EQ(domTree(readBytes(path("out.xml")), &error), before)
                << "escape " << escape << " format " << format << " " << qPrintable(error);
        }
    }
}

// Files in other encodings than UTF-8. The store saves UTF-8, so the saved
// file must say so in its declaration; raw reading decodes what the file
// declares, and writes back its text with only the declaration changed.
struct EncodedCase
{
    // Doubles as the test name, so it may hold only letters, digits and underscores.
    const char* name;
    QByteArray bytes;
    QString value;    // of the attribute and of the element t
    QString savedRaw; // the text after raw reading and unformatted saving
};

// GoogleTest finds this overload through the namespace of the type and prints the name; otherwise
// it would dump the object's raw bytes.
void PrintTo(const EncodedCase& c, std::ostream* os)
{
    *os << c.name;
}

QByteArray utf16(const QString& text, bool bigEndian, bool byteOrderMark = true)
{
    QByteArray bytes;
    // The byte order mark goes through the same loop as the text, so it takes the chosen byte
    // order: FF FE for little endian, FE FF for big endian.
    for (const QChar c : (byteOrderMark ? QString(QChar(0xFEFF)) : QString()) + text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xff);
        // Each UTF-16 unit is split into two bytes. The euro sign U+20AC becomes AC 20 in little
        // endian and 20 AC in big endian; a character beyond U+FFFF is already two units in the
        // QString and gives four bytes.
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}

// Every character here must lie at or below U+00FF, or toLatin1 would lose it and the case would
// fail for a reason unrelated to the store.
const QString latin1Value = QString::fromUtf8("caf\u00e9 \u00fc\u00df");
// Goes beyond Latin-1 with the euro sign, and beyond 16 bits with a character that needs a
// surrogate pair.
const QString unicodeValue = QString::fromUtf8("caf\u00e9 \u20ac \U0001F600");

// The value is inserted unescaped both in a double-quoted attribute and as text, so it must
// contain no quotes, ampersands or angle brackets.
QString encodedDocument(const QString& declaration, const QString& value)
{
    return declaration + "<r a=\"" + value + "\">\n  <t>" + value + "</t>\n</r>\n";
}

// A case of a document with the declaration given, in the encoding given:
// "latin1", "utf16le", "utf16be", or "utf16le-no-bom".
EncodedCase encodedCase(const char* name, const QString& declaration, const char* encoding)
{
    // Wrapped in a QByteArray so that the comparisons below look at the characters and not at the
    // pointers.
    const QByteArray how(encoding);
    const QString value = how == "latin1" ? latin1Value : unicodeValue;
    const QString text = encodedDocument(declaration, value);
    QString saved = declaration;
    // The group keeps everything up to the opening quote, and the match ends before the closing
    // one, so the quote style survives: encoding='iso-8859-1' becomes encoding='UTF-8'. An empty
    // declaration has no match and stays empty.
    saved.replace(QRegularExpression("(encoding=[\"'])[^\"']*"), "\\1UTF-8");
    const QByteArray bytes = how == "latin1" ? text.toLatin1() : utf16(text, how == "utf16be", how != "utf16le-no-bom");
    return EncodedCase{name, bytes, value, encodedDocument(saved, value)};
}

class EncodedFile : public XmlStoreTest, public ::testing::WithParamInterface<EncodedCase>
{
};

TEST_P(EncodedFile, OpenSaveOpenKeepsEveryCharacter)
{
    const EncodedCase& c = GetParam();
    ASSERT_TRUE(writeBytes(path("in.xml"), c.bytes));
    // Opens a file in one of the two ways and compares both places that hold the value. A fatal
    // assertion in here leaves just the lambda, so the later steps of the test still run.
    auto check = [&](const QString& file, bool dom, const char* step) {
        QvXmlStore store(QString{});
        ASSERT_TRUE(store.open(file, dom, true, true)) << step;
        const Node* r = store.root->getNodeByName("r", false);
        ASSERT_TRUE(r) << step;
        EXPECT_EQ(r->getAttribute("a")->value, c.value) << step << " dom " << dom;
        EXPECT_EQ(r->getNodeValueByName("t", false), c.value) << step << " dom " << dom;
    };
    // Each reading is checked on the input first and then on its own saved file, which is read
    // back both ways. A loss can thus be placed: the step text tells whether it showed on reading
    // or after saving.
    for (bool dom : {true, false}) {
        check(path("in.xml"), dom, "as read");
        QvXmlStore store(QString{});
        ASSERT_TRUE(store.open(path("in.xml"), dom, false, true));
        ASSERT_TRUE(store.save(path("out.xml"), dom, 4, false));
        // Exact text is expected after raw reading only; DOM reading is saved with formatting, so
        // its layout may differ.
        if (!dom) {
            EXPECT_EQ(QString::fromUtf8(readBytes(path("out.xml"))), c.savedRaw);
        }
        for (bool domAgain : {true, false})
            check(path("out.xml"), domAgain, dom ? "saved after DOM reading" : "saved after raw reading");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, EncodedFile,
    ::testing::Values(
        encodedCase("latin1Declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", "latin1"),
        encodedCase("latin1DeclaredSingleQuotedLowerCase",
                    "<?xml version='1.0' encoding='iso-8859-1' standalone='yes'?>\r\n", "latin1"),
        encodedCase("utf16LittleEndian", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n", "utf16le"),
        encodedCase("utf16BigEndian", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n", "utf16be"),
        encodedCase("utf16WithoutByteOrderMark", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n", "utf16le-no-bom"),
        encodedCase("utf16WithoutDeclaration", "", "utf16le")),
    [](const ::testing::TestParamInfo<EncodedCase>& info) { return info.param.name; });

// ----------------------------------------------------------------- open

TEST_F(XmlStoreTest, OpenMissingFile)
{
    QvXmlStore store(QString{});
    Node* root = store.root;
    root->addNode("kept", Node::Type_element);
    // The second path is an existing directory, which cannot be opened as a file and must be
    // reported just like a missing one.
    for (const QString& missing : {path("missing.xml"), dir.path()}) {
        log.clear();
        EXPECT_FALSE(store.open(missing, true, true, true));
        EXPECT_EQ(log.lines, (LogLines{{QvLog_Interface::Type_info, "Loading file: " + missing},
                                       {QvLog_Interface::Type_error, "Can't open file " + missing}}));
        // Comparing the pointer shows that the root was not exchanged for an equal one, so node
        // pointers that callers hold stay usable after a failed open.
        EXPECT_EQ(store.root, root);
        EXPECT_EQ(root->children.size(), 1);
    }
}

TEST_F(XmlStoreTest, OpenSyntaxErrorOnLineThree)
{
    const QString broken = path("broken.xml");
    // The wrong end tag stands on the third line, and counted from 1 its fourth column is the
    // bracket that closes it. Both readings must report that same position.
    ASSERT_TRUE(writeBytes(broken, "<a>\n<b>\n</c>\n</a>\n"));
    for (bool dom : {true, false}) {
        log.clear();
        QvXmlStore store(QString{});
        Node* root = store.root;
        EXPECT_FALSE(store.open(broken, dom, false, true));
        EXPECT_EQ(log.lines,
                  (LogLines{{QvLog_Interface::Type_info, "Loading file: " + broken},
                            {QvLog_Interface::Type_error,
                             "Error in the xml document " + broken + ": tag mismatch. line 3, column 4"}}));
        EXPECT_EQ(store.root, root);
        EXPECT_TRUE(root->children.isEmpty());
    }
}

TEST_F(XmlStoreTest, DomOpenAndFormattedSave)
{
    const QString input = path("in.xml");
    ASSERT_TRUE(writeBytes(input, "<?xml version=\"1.0\"?>\n<a><b x=\"1\"><c>t</c><d/></b><!--n--></a>\n"));
    QvXmlStore store(QString{});
    ASSERT_TRUE(store.open(input, true, true, true));
    // A transparent root is not written itself, only its children are, so the document's own top
    // element and its siblings can hang below one node.
    EXPECT_TRUE(store.root->transparent);
    ASSERT_TRUE(store.save(path("out.xml"), true, 4, false));
    // The declaration comes back in single quotes after DOM reading. Lines end in CR LF, and an
    // element that holds only text stays on one line, since indentation inside it would change its
    // value.
    EXPECT_EQ(readBytes(path("out.xml")),
              "<?xml version='1.0'?>\r\n<a>\r\n    <b x=\"1\">\r\n        <c>t</c>\r\n        <d/>\r\n    </b>\r\n"
              "    <!--n-->\r\n</a>\r\n");
    EXPECT_EQ(log.lines, (LogLines{{QvLog_Interface::Type_info, "Loading file: " + input},
                                   {QvLog_Interface::Type_info, "File loaded..."},
                                   {QvLog_Interface::Type_info, "Saving file: " + path("out.xml")},
                                   {QvLog_Interface::Type_info, "File saved..."}}));

    // Elements from the DOM take the self-closing flag handed to open.
    ASSERT_TRUE(store.open(input, true, true, false));
    // The second open must replace the first tree: had it added to it, the element a would be
    // written twice. The element d now appears as a start and end tag because the self-closing
    // flag was off.
    ASSERT_TRUE(store.save(path("out.xml"), false, 0, false));
    EXPECT_EQ(readBytes(path("out.xml")), "<?xml version='1.0'?><a><b x=\"1\"><c>t</c><d></d></b><!--n--></a>");
}

// Siblings and cousins that repeat, or nearly repeat, each other's tag and
// attribute names: each element keeps its own names and values, and the
// hundreds of siblings read through the same path as a big file.
TEST_F(XmlStoreTest, DomOpenOfRepeatedElementsKeepsEveryName)
{
    QByteArray input = "<r>";
    // Each round adds four children to r, so the parser meets 1200 siblings. The attribute sets
    // overlap without being equal, such as a and b, then b and c, so a name reused from the wrong
    // neighbour would change the tree.
    for (int i = 0; i < 300; ++i) {
        const QByteArray n = QByteArray::number(i);
        input += "<e a=\"" + n + "\" b=\"" + n + "\"/><e b=\"x\" c=\"" + n + "\"/><f a=\"z\" b=\"" + n
            + "\">t" + n + "</f><g><e c=\"1\" d=\"2\"/><e/><h a=\"" + n + "\"/></g>";
    }
    input += "</r>";
    ASSERT_TRUE(writeBytes(path("in.xml"), input));
    QvXmlStore store(QString{});
    ASSERT_TRUE(store.open(path("in.xml"), true, true, true));
    ASSERT_TRUE(store.save(path("out.xml"), true, 4, false));
    const QString before = domTree(input);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_TRUE(before == domTree(readBytes(path("out.xml")))) << "the tree changed";
}

TEST_F(XmlStoreTest, RawOpenDroppingWhitespace)
{
    const QString input = path("in.xml");
    ASSERT_TRUE(writeBytes(input, "<a>\n  <b x='1' >t</b>\n  <c></c>\n</a>\n"));
    QvXmlStore store(QString{});
    ASSERT_TRUE(store.open(input, false, true, true));
    ASSERT_TRUE(store.save(path("out.xml"), false, 0, false));
    // Only the whitespace between elements goes. The space inside the start tag, the single quotes
    // and the written-out empty element c stay, even though the self-closing flag is on: raw
    // elements keep the form they were read in.
    EXPECT_EQ(readBytes(path("out.xml")), "<a><b x='1' >t</b><c></c></a>");
}

TEST_F(XmlStoreTest, StoreFromDomDocumentAndSetRoot)
{
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QString("<a><e/></a>")));
    QvXmlStore store(document);
    EXPECT_TRUE(store.root->transparent);
    EXPECT_EQ(store.root->toString(false, 0, 0, false), "<a><e/></a>");
    // The flag is the one for self-closing elements, so e is now written as a pair of tags. The
    // text holds a single a, which shows that loading replaces the tree.
    store.loadFromDom(document, false);
    EXPECT_EQ(store.root->toString(false, 0, 0, false), "<a><e></e></a>");

    // Created with new because the store keeps this very pointer, as the check after setRoot
    // shows; the test does not delete it.
    auto* replacement = new Node("x", Node::Type_element, false);
    replacement->addNode("y", Node::Type_element);
    store.setRoot(replacement);
    EXPECT_EQ(store.root, replacement);
    // The node was built as an ordinary element x, and setRoot makes it transparent. That is why
    // the final text holds just its child y.
    EXPECT_TRUE(replacement->transparent);
    store.setRoot(nullptr); // ignored: a store always keeps a root
    EXPECT_EQ(store.root, replacement);
    EXPECT_EQ(store.root->toString(false, 0, 0, false), "<y/>");
}

// ----------------------------------------------------------------- save

TEST_F(XmlStoreTest, SaveReplacesLongerFileAndEmptyStoreGivesEmptyFile)
{
    const QString target = path("target.xml");
    // The old content is far longer than the six bytes written next, so a save that did not
    // shorten the file would leave a tail of x characters.
    ASSERT_TRUE(writeBytes(target, QByteArray(10000, 'x')));
    QvXmlStore store(QString{});
    store.root->addNode("a", Node::Type_element);
    ASSERT_TRUE(store.save(target, true, 4, false));
    EXPECT_EQ(readBytes(target), "<a/>\r\n");

    QvXmlStore empty(QString{});
    ASSERT_TRUE(empty.save(target, true, 4, false));
    // Needed beside the next check, because readBytes gives an empty array for a missing file as
    // well.
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(readBytes(target), QByteArray());
}

TEST_F(XmlStoreTest, SaveThatCannotOpenReportsAndReturnsFalse)
{
    ASSERT_TRUE(writeBytes(path("file"), "old"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    QvXmlStore store(QString{});
    store.root->addNode("a", Node::Type_element);
    // Three different reasons for failure: a parent that is a regular file, a target that is a
    // directory, and a parent that does not exist.
    for (const QString& target : {path("file/under-a-file.xml"), path("folder"), path("no/such/folder.xml")}) {
        log.clear();
        EXPECT_FALSE(store.save(target, true, 4, false)) << qPrintable(target);
        EXPECT_EQ(log.lines, (LogLines{{QvLog_Interface::Type_info, "Saving file: " + target},
                                       {QvLog_Interface::Type_error, "Can't open file for write" + target}}));
    }
    EXPECT_EQ(readBytes(path("file")), "old");
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());
}

// A folder in which the process may not create files, holding a file it may
// write. Permission bits do not bind root: as root the process takes the
// effective identity of an unprivileged user while the guard lives, with the
// file given to that user.
class FolderNotWritable
{
public:
    FolderNotWritable(const QString& parent, const QString& folder, const QString& file)
        : parent(parent)
        , folder(folder)
    {
        constexpr uid_t nobody = 65534;
        // The steps depend on their order: opening up the parent, giving the file away and closing
        // the folder need root's rights or ownership, so the switch of user comes last.
        if (geteuid() == 0) {
            ::chmod(QFile::encodeName(parent).constData(), 0755); // the user must reach the folder
            // Returning here leaves the flag holds at false, so the test skips itself. The
            // constructor has still completed, so the destructor runs and restores the modes.
            if (::chown(QFile::encodeName(file).constData(), nobody, nobody) != 0)
                return;
        }
        ::chmod(QFile::encodeName(folder).constData(), 0555);
        if (geteuid() == 0)
            switched = ::seteuid(nobody) == 0;
        // The result is measured and not assumed, since the mode bits or the switch of user may
        // have no effect in some environments.
        holds = !writable(folder) && writable(file);
    }
    ~FolderNotWritable()
    {
        // The identity must come back first, because the unprivileged user could not change the
        // modes of directories owned by root. The restored modes let the temporary directory be
        // removed afterwards.
        if (switched)
            (void)::seteuid(0);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        ::chmod(QFile::encodeName(parent).constData(), 0700);
    }
    // Must be read before relying on the guard: false means that the folder could not be made
    // unwritable while the file stayed writable.
    bool holds = false;

private:
    static bool writable(const QString& path)
    {
        // AT_EACCESS asks with the effective user. A plain access call would use the real user,
        // which is still root after seteuid, and report the folder as writable.
        return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
    }

    QString parent;
    QString folder;
    bool switched = false;
};

// No temporary file can be made beside the target: the file is written in
// place, since it can be opened for writing.
TEST_F(XmlStoreTest, SaveIntoAFolderThatIsNotWritable)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
    const QString target = path("locked/project.xml");
    ASSERT_TRUE(writeBytes(target, QByteArray(10000, 'x')));
    QvXmlStore store(QString{});
    store.root->addNode("a", Node::Type_element);
    {
        // The guard ends with this block, so the checks after it run with the usual rights.
        // Skipping also leaves through its destructor.
        FolderNotWritable locked(dir.path(), path("locked"), target);
        if (!locked.holds)
            GTEST_SKIP() << "no folder can be made unwritable for this process "
                            "(root without the right to switch user?)";
        EXPECT_TRUE(store.save(target, true, 4, false));
        const QString missing = path("locked/missing.xml");
        // There is no file to write in place here and none can be created, so this save has to
        // fail.
        EXPECT_FALSE(store.save(missing, true, 4, false));
        EXPECT_EQ(log.lines.last().second, "Can't open file for write" + missing);
    }
    EXPECT_EQ(readBytes(target), "<a/>\r\n");
    // The listing shows that neither a temporary file nor missing.xml was left behind.
    EXPECT_EQ(QDir(path("locked")).entryList(QDir::Files), QStringList{"project.xml"});
}

// Saving encodes as it writes, in chunks: the file must hold exactly the
// UTF-8 form of the text, also where a chunk ends inside a long value.
TEST_F(XmlStoreTest, SaveWritesTheTextAsUtf8)
{
    const QString pair = QString::fromUtf8("\U0001F600");
    // The value is 91848 UTF-16 units long, with surrogate pairs at two places. If a chunk ended
    // between the halves of a pair and each part were encoded alone, the character would be lost.
    QString longValue = QString(21844, 'a') + pair + QString(70000, 'b') + pair;
    // Adds two surrogate halves kept apart by an x. They have no valid UTF-8 form, so the chunked
    // writer must treat them just as toUtf8 does.
    QString odd = QString::fromUtf8("\u00e9\u20ac") + QChar(0xD800) + "x" + QChar(0xDC00);
    QvXmlStore store(QString{});
    Node* top = store.root->addNode("t\u00e9", Node::Type_element);
    top->setAttribute("v", odd);
    top->addNode("long", Node::Type_element)->setValue(longValue);
    top->addNode("odd", Node::Type_element)->setValue(odd);
    for (bool format : {false, true}) {
        ASSERT_TRUE(store.save(path("out.xml"), format, 4, false));
        // The expected bytes come from encoding the whole text at once, so the only difference
        // under test is the writing in chunks.
        EXPECT_EQ(readBytes(path("out.xml")), store.root->toString(format, 0, 4, false).toUtf8());
    }
}

TEST_F(XmlStoreTest, ShortWriteKeepsTheOldFile)
{
    const QString target = path("project.xml");
    const QByteArray old = "<old>content</old>\n";
    ASSERT_TRUE(writeBytes(target, old));
    QvXmlStore store(QString{});
    Node* top = store.root->addNode("big", Node::Type_element);
    // Each item takes at least 17 characters, so the 2000 items need over 34000 bytes, far past
    // the limit of 4096 set below.
    for (int i = 0; i < 2000; ++i)
        top->addNode("item", Node::Type_element)->setAttribute("value", QString::number(i));

    // Starts as true so that a save which is not reached cannot look like the expected failure.
    bool saved = true;
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active);
        saved = store.save(target, true, 4, false);
    }
    EXPECT_FALSE(saved);
    // The old content can survive only if the new text goes elsewhere first and takes the target's
    // place after it is complete.
    EXPECT_EQ(readBytes(target), old);
    // Two lines are the notice of saving and the error; a third would mean that success was logged
    // as well.
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_EQ(log.lines.at(1).first, QvLog_Interface::Type_error);
    EXPECT_TRUE(log.lines.at(1).second.startsWith("Can't write file " + target + ": "))
        << qPrintable(log.lines.at(1).second);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"project.xml"}); // no temporary left
}

// ------------------------------------------------------ malformed input

// Inputs that once lost bytes or crashed. A file the store opens raw is
// saved back byte for byte; one it refuses is reported and leaves the store
// as it was.
struct MalformedCase
{
    const char* name;
    QByteArray bytes;
    // Expected result of open, the same for DOM and raw reading.
    bool opens;
};

void PrintTo(const MalformedCase& c, std::ostream* os)
{
    *os << c.name;
}

class MalformedInput : public XmlStoreTest, public ::testing::WithParamInterface<MalformedCase>
{
};

QByteArray nested(int depth, const QByteArray& open, const QByteArray& close)
{
    return open.repeated(depth) + "x" + close.repeated(depth);
}

// The length comes from the array type, which counts the terminating NUL, hence the minus one.
// Building a QByteArray from a plain pointer would stop at the first NUL inside the text.
template <size_t N>
QByteArray withNul(const char (&text)[N])
{
    return QByteArray(text, int(N) - 1);
}

TEST_P(MalformedInput, RawOpenKeepsEveryByteOrRefuses)
{
    const QByteArray& bytes = GetParam().bytes;
    ASSERT_TRUE(writeBytes(path("in.xml"), bytes));
    for (bool dom : {false, true}) {
        QvXmlStore store(QString{});
        Node* root = store.root;
        // Both readings must agree on accepting or refusing, since the result is compared with one
        // expected value per case.
        ASSERT_EQ(store.open(path("in.xml"), dom, false, true), GetParam().opens) << "dom " << dom;
        if (!GetParam().opens) {
            EXPECT_EQ(store.root, root);
            EXPECT_EQ(log.lines.last().first, QvLog_Interface::Type_error);
            continue;
        }
        ASSERT_TRUE(store.save(path("out.xml"), false, 0, false));
        // After DOM reading the save only has to succeed, as quoting and empty elements may take
        // another form.
        if (!dom) {
            EXPECT_TRUE(readBytes(path("out.xml")) == bytes) << "raw round trip lost bytes";
        }
    }
}

// The pair 2048 and 2049 pins the exact depth bound. The cases with 3000 repeats lie above it, so
// counting markup inside comments, CDATA, processing instructions or attribute values as levels,
// or missing that an element closes itself, would wrongly refuse them.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedInput,
    ::testing::Values(
        // The DOM check lets a NUL through; the raw text once stopped there.
        MalformedCase{"nulInAttribute", withNul("<r><a v=\"x\0y\"/><b/></r>"), true},
        MalformedCase{"nulInText", withNul("<r>x\0y<b/></r>"), true},
        // Deep nesting: the recursive walks get a bounded depth.
        MalformedCase{"deepestAccepted", nested(2048, "<a>", "</a>"), true},
        MalformedCase{"oneLevelTooDeep", nested(2049, "<a>", "</a>"), false},
        MalformedCase{"farTooDeep", nested(200000, "<a>", "</a>"), false},
        MalformedCase{"farTooDeepUnclosed", QByteArray("<a>").repeated(200000), false},
        MalformedCase{"markupInCommentsIsNoDepth",
                      "<r><!--" + QByteArray("<a>").repeated(3000) + "--><![CDATA[" + QByteArray("<b>").repeated(3000)
                          + "]]><?p " + QByteArray("<c>").repeated(3000) + "?><e v='"
                          + QByteArray("&gt;").repeated(3000) + "'/></r>",
                      true},
        MalformedCase{"selfClosingIsNoDepth", "<r>" + QByteArray("<a/>").repeated(3000) + "</r>", true}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

// The path is text of the user's: place markers in it stay as they are.
TEST_F(XmlStoreTest, TooDeepIsReportedAsSuch)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("50%1 %2"));
    // A message built by repeated calls of arg would replace the markers inside the path itself,
    // so the second path must come out of the log unchanged.
    for (const QString& deep : {path("deep.xml"), path("50%1 %2/deep %1.xml")}) {
        // The bracket inside the quoted attribute value must not be taken for the end of the tag
        // when levels are counted.
        ASSERT_TRUE(writeBytes(deep, nested(3000, "<a b='>'>", "</a>")));
        QvXmlStore store(QString{});
        EXPECT_FALSE(store.open(deep, false, false, true));
        EXPECT_EQ(log.lines.last().first, QvLog_Interface::Type_error);
        EXPECT_EQ(log.lines.last().second,
                  "Error in the xml document " + deep + ": elements nested deeper than 2048 levels");
    }
}

// An internal entity that opens elements wherever it is used nests the
// document deeper than its text shows, and the parser that checks every
// file follows it as deep: refused as any document that deep, whichever
// the reading, rather than overflowing the stack.
TEST_F(XmlStoreTest, DepthOfEntitiesExpanded)
{
    const QByteArray text = "<!DOCTYPE r [<!ENTITY e \"" + QByteArray("<a>").repeated(1000) + "\">]><r>"
                            + QByteArray("&e;").repeated(100) + QByteArray("</a>").repeated(100000) + "</r>";
    // One use of the entity opens 1000 elements, so 100 uses below r reach 100001 levels although
    // the entity is declared once and the body shows just end tags.
    ASSERT_TRUE(writeBytes(path("entities.xml"), text));
    for (bool dom : {true, false}) {
        QvXmlStore store(QString{});
        EXPECT_FALSE(store.open(path("entities.xml"), dom, false, true)) << "dom " << dom;
        EXPECT_EQ(log.lines.last().second,
                  "Error in the xml document " + path("entities.xml") + ": elements nested deeper than 2048 levels");
    }
    // Up to the bound, read.
    const QByteArray within = "<!DOCTYPE r [<!ENTITY e \"" + QByteArray("<a>").repeated(1000) + "\">]><r>&e;&e;"
                              + QByteArray("</a>").repeated(2000) + "</r>";
    // Two uses of 1000 levels and the element r make 2001, just inside the bound of 2048.
    ASSERT_TRUE(writeBytes(path("within.xml"), within));
    QvXmlStore store(QString{});
    EXPECT_TRUE(store.open(path("within.xml"), true, false, true));
}

// What internal entities add is counted at each use, wherever they are used
// (text, attribute values, the document type itself, inside one another):
// past the bound, refused in one line whichever the reading, before the text
// is built; up to it, read.
TEST_F(XmlStoreTest, ExpansionOfEntitiesIsBounded)
{
    // One entity of 4000 characters stays under the separate limit of 4096 for a single entity, so
    // the refusals here come from the sum. With 262 uses it is 1048000, below 1048576; 300 uses
    // give 1200000 and are refused.
    const QByteArray chars4000 = QByteArray(4000, 'x');
    const auto doctype = [](const QByteArray& declarations, const QByteArray& body) {
        return "<!DOCTYPE r [" + declarations + "]>" + body;
    };
    const QByteArray declared = "<!ENTITY e \"" + chars4000 + "\">";
    const struct
    {
        const char* what;
        QByteArray bytes;
        bool opens;
    } cases[] = {
        {"80 million characters of text", doctype(declared, "<r>" + QByteArray("&e;").repeated(20000) + "</r>"),
         false},
        {"in an attribute", doctype(declared, "<r a=\"" + QByteArray("&e;").repeated(300) + "\"/>"), false},
        {"inside another entity",
         doctype("<!ENTITY d \"" + QByteArray(400, 'y') + "\"><!ENTITY e \"" + QByteArray("&d;").repeated(10)
                     + "\">",
                 "<r>" + QByteArray("&e;").repeated(300) + "</r>"),
         false},
        {"parameter entities in the document type",
         doctype("<!ENTITY % p \"<!ENTITY x '" + chars4000 + "'>\">" + QByteArray("%p;").repeated(300), "<r/>"),
         false},
        {"up to the bound", doctype(declared, "<r>" + QByteArray("&e;").repeated(262) + "</r>"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeBytes(path("entities.xml"), c.bytes));
        for (bool dom : {true, false}) {
            QvXmlStore store(QString{});
            EXPECT_EQ(store.open(path("entities.xml"), dom, false, true), c.opens) << "dom " << dom;
            if (!c.opens) {
                EXPECT_EQ(log.lines.last().second, "Error in the xml document " + path("entities.xml")
                                                       + ": entities expanding to more than 1048576 characters");
            }
        }
    }
}

// Entity declarations cost the parser's own check more than linear time in
// their number: many flat ones or a long chain of them is refused at the
// first declaration past the bound, in one line, whichever the reading; the
// parser's own refusal of one entity's length names its bound the same way.
TEST_F(XmlStoreTest, EntityDeclarationsAreBounded)
{
    // The body uses one entity of one character, so neither depth nor expansion can cause the
    // refusal; the number of declarations alone decides.
    const auto flat = [](int count) {
        QByteArray declarations;
        for (int i = 0; i < count; ++i)
            declarations += "<!ENTITY e" + QByteArray::number(i) + " \"x\">";
        return "<!DOCTYPE r [" + declarations + "]><r>&e0;</r>";
    };
    // Each entity refers to the one before it and the body uses the last, which still expands to a
    // single x. With a count of 256 the names run from e0 to e255.
    const auto chain = [](int count) {
        QByteArray declarations = "<!ENTITY e0 \"x\">";
        for (int i = 1; i < count; ++i)
            declarations += "<!ENTITY e" + QByteArray::number(i) + " \"&e" + QByteArray::number(i - 1) + ";\">";
        return "<!DOCTYPE r [" + declarations + "]><r>&e" + QByteArray::number(count - 1) + ";</r>";
    };
    // The file these name is not created by the test. Together with one parameter entity, 256 of
    // them make 257 declarations, one past the bound.
    const auto external = [](int count) {
        QByteArray declarations;
        for (int i = 0; i < count; ++i)
            declarations += "<!ENTITY x" + QByteArray::number(i) + " SYSTEM \"x.ent\">";
        return declarations;
    };
    const QString tooMany = QStringLiteral(": more than 256 entity declarations");
    const struct
    {
        const char* what;
        QByteArray bytes;
        QString refusal; // empty: opens
    } cases[] = {
        {"436906 flat declarations", flat(436906), tooMany},
        {"257 flat declarations", flat(257), tooMany},
        {"256 flat declarations", flat(256), QString()},
        {"a chain of 100000", chain(100000), tooMany},
        {"a chain of 256", chain(256), QString()},
        {"external and parameter entities count too",
         "<!DOCTYPE r [<!ENTITY % p \"x\">" + external(256) + "]><r/>",
         tooMany},
        {"one entity past its length",
         "<!DOCTYPE r [<!ENTITY a \"" + QByteArray(5000, 'x') + "\"><!ENTITY b \"&a;\"><!ENTITY c \"y\">]><r>&c;</r>",
         QStringLiteral(": entity 'a' expanding to more than 4096 characters")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeBytes(path("entities.xml"), c.bytes));
        for (bool dom : {true, false}) {
            QvXmlStore store(QString{});
            EXPECT_EQ(store.open(path("entities.xml"), dom, false, true), c.refusal.isEmpty()) << "dom " << dom;
            if (!c.refusal.isEmpty()) {
                EXPECT_EQ(log.lines.last().second, "Error in the xml document " + path("entities.xml") + c.refusal);
            }
        }
    }
}

// The depth of a UTF-16 file is counted in characters: its end tags close a
// level, and a deep one is refused as deep as one in UTF-8.
TEST_F(XmlStoreTest, DepthOfUtf16File)
{
    // The elements are siblings, so the real depth is 2. If the end tags were missed in the
    // two-byte text, the count would climb past 2048 and the file would be refused.
    const QString wide = "<r>" + QString("<e a='1'>t</e>").repeated(3000) + "</r>";
    ASSERT_TRUE(writeBytes(path("wide.xml"), utf16(wide, false)));
    const QString deep = QString::fromLatin1(nested(3000, "<a>", "</a>"));
    ASSERT_TRUE(writeBytes(path("deep.xml"), utf16(deep, true)));
    for (bool dom : {true, false}) {
        QvXmlStore store(QString{});
        ASSERT_TRUE(store.open(path("wide.xml"), dom, false, true)) << "dom " << dom;
        EXPECT_EQ(store.root->getNodeByName("r", false)->children.size(), 3000);
        // This file is big endian and the one before little endian, so the counting is tried in
        // both byte orders.
        EXPECT_FALSE(store.open(path("deep.xml"), dom, false, true)) << "dom " << dom;
        EXPECT_TRUE(log.lines.last().second.endsWith(": elements nested deeper than 2048 levels"))
            << qPrintable(log.lines.last().second);
    }
}

// A short seeded run of mutants of a small document (cut, inserted markup
// characters, NUL, removed bytes): none may crash, and every mutant the
// store opens raw is saved back byte for byte.
TEST_F(XmlStoreTest, MutantsOpenRawAndSaveBackUnchanged)
{
    const QByteArray seed = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [ <!ENTITY e \"v\"> ]>\n<r a='1' b = \"&lt;\">\r\n"
                            "\t<x/>t &e; <![CDATA[<c>]]><!-- n --><?p d?><y z=\"q\" >w</y >\n</r>\n";
    // A fixed seed makes the run repeatable, so a mutant that fails can be produced again.
    XmlMutator mutator(20261212, {"<", ">", "/", "?", "!", "--", "[", "]", "\"", "'", "&", "=", " ", "<a>", "</a>"});
    int opened = 0;
    for (int i = 0; i < 300; ++i) {
        const QByteArray bytes = mutator.mutant(seed);
        ASSERT_TRUE(writeBytes(path("in.xml"), bytes));
        // The size is passed so that text after a NUL byte is kept and also reaches the reader.
        const QString text = QString::fromUtf8(bytes.constData(), bytes.size());
        for (bool drop : {false, true}) {
            // The reader is driven directly here, also with mutants the store would refuse before
            // raw reading. This part checks only that nothing crashes.
            QvXmlReader reader(text, drop);
            std::unique_ptr<Node> tree(reader.getXml());
            // The tree is used without a null test, so getXml has to return a node even for broken
            // text. The unique_ptr owns and frees it.
            tree->toString(true, 0, 4, true);
        }
        QvXmlStore store(QString{});
        if (!store.open(path("in.xml"), false, false, true))
            continue;
        ++opened;
        ASSERT_TRUE(store.save(path("out.xml"), false, 0, false));
        // The hexadecimal dump makes a failing mutant readable even when it holds NUL or broken
        // characters.
        ASSERT_TRUE(readBytes(path("out.xml")) == bytes) << "mutant " << i << ": " << bytes.toHex().constData();
    }
    // Guards the loop itself: a store that refused nearly every mutant would skip the byte
    // comparison and still pass.
    EXPECT_GT(opened, 10);
}

} // namespace
