#include "QvXmlDomParser.h"

#include "QvXmlDocumentType.h"
#include "QvXmlStore_Node.h"

#include <QDomDocument>
#include <QHash>
#include <QIODevice>
#include <QtGlobal>

#include <memory>
#include <vector>

// The SAX classes are the parser behind QDomDocument::setContent in Qt 5;
// they are marked deprecated in favour of QXmlStreamReader, which accepts
// and words things differently.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

#include <QXmlDefaultHandler>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

namespace {

using Node = QvXmlStore_Node;

// How a reading treats internal entities. Counting them needs the parser to
// report where each is used, which also splits the text it reports at every
// use: only a reading that builds nothing counts them.
enum class Entities { expand, count };

// Refuses where the DOM builder refuses: text outside the document element,
// an end tag without an open element, and a document that ends inside one.
// With a root, it adds below it a node for each node the DOM builder makes,
// as the DOM import would copy it: text, CDATA, comments, processing
// instructions (the XML declaration among them) and elements. An entity
// reference that the DOM builder keeps as a reference gets no node: the
// import would make a node of no kind for it, which writes nothing.
class Handler : public QXmlDefaultHandler
{
public:
    // `expanded`: what parameter entities already added to the type
    // declaration.
    Handler(Node* root, int maximumElements, int maximumDepth, int maximumExpansion, int maximumDeclarations,
            Entities entities, qint64 expanded)
        : maximumElements(maximumElements)
        , maximumDepth(maximumDepth)
        , maximumExpansion(maximumExpansion)
        , maximumDeclarations(maximumDeclarations)
        , entities(entities)
        , expanded(expanded)
    {
        if (root)
            open.push_back(root);
    }

    bool startElement(const QString&, const QString&, const QString& qName, const QXmlAttributes& atts) override
    {
        ++depth;
        ++elements;
        if (maximumDepth > 0 && depth > maximumDepth) {
            broken = QvXmlDomParser::Bound::depth;
            return false;
        }
        if (maximumElements > 0 && elements > maximumElements) {
            broken = QvXmlDomParser::Bound::elements;
            return false;
        }
        if (open.empty())
            return true;
        Node& parent = *open.back();
        Node* element = append(parent, Node::Type_element);
        element->selfClosing = parent.selfClosing;
        // Elements of a big document mostly repeat the names of the element
        // read last at the same depth: such a name shares its string.
        if (lastElements.size() <= size_t(depth))
            lastElements.resize(size_t(depth) + 1, nullptr);
        const Node* model = lastElements[size_t(depth)];
        lastElements[size_t(depth)] = element;
        element->name = shared(qName, model ? &model->name : nullptr);
        const int count = atts.length();
        element->attributes.reserve(count);
        for (int i = 0; i < count; ++i) {
            // The parser lets a name repeat; the DOM keeps its last value.
            const QString& name = atts.qName(i);
            if (QvXmlStore_Attribute* same = i > 0 ? element->getAttribute(name) : nullptr) {
                same->value = atts.value(i);
                continue;
            }
            const int index = element->attributes.size();
            const QString* modelName
                = model && index < model->attributes.size() ? &model->attributes.at(index)->name : nullptr;
            auto* attribute = new QvXmlStore_Attribute(shared(name, modelName));
            attribute->value = atts.value(i);
            element->attributes.append(attribute);
        }
        open.push_back(element);
        return true;
    }
    bool endElement(const QString&, const QString&, const QString&) override
    {
        if (depth == 0)
            return false;
        --depth;
        if (!open.empty())
            open.pop_back();
        return true;
    }
    bool characters(const QString& text) override
    {
        if (depth == 0)
            return false;
        if (!open.empty() && entityName.isEmpty())
            append(*open.back(), cdata ? Node::Type_cdata : Node::Type_text)->value = text;
        return true;
    }
    bool comment(const QString& text) override
    {
        if (!open.empty())
            append(*open.back(), Node::Type_comment)->value = text;
        return true;
    }
    bool processingInstruction(const QString& target, const QString& data) override
    {
        if (!open.empty()) {
            Node* node = append(*open.back(), Node::Type_processingInstruction);
            node->name = target;
            node->value = data;
        }
        return true;
    }
    bool startCDATA() override
    {
        cdata = true;
        return true;
    }
    bool endCDATA() override
    {
        cdata = false;
        return true;
    }
    bool startEntity(const QString& name) override
    {
        entityName = name;
        if (entities != Entities::count)
            return true;
        // A parameter entity is never used here: the type declaration's
        // were expanded before the parser read it, and so were the uses of
        // internal general entities but where the rewriting left them.
        const auto declared = replacementLengths.constFind(name);
        if (declared != replacementLengths.constEnd())
            expanded += declared.value();
        if (maximumExpansion > 0 && expanded > maximumExpansion) {
            broken = QvXmlDomParser::Bound::expansion;
            return false;
        }
        return true;
    }
    bool internalEntityDecl(const QString& name, const QString& value) override
    {
        if (!countDeclaration())
            return false;
        // The first declaration of a name is the one the parser uses.
        if (!replacementLengths.contains(name))
            replacementLengths.insert(name, value.size());
        return true;
    }
    bool externalEntityDecl(const QString&, const QString&, const QString&) override { return countDeclaration(); }
    bool unparsedEntityDecl(const QString&, const QString&, const QString&, const QString&) override
    {
        return countDeclaration();
    }
    bool endEntity(const QString&) override
    {
        entityName.clear();
        return true;
    }
    bool endDocument() override { return depth == 0; }
    bool fatalError(const QXmlParseException& exception) override
    {
        message = exception.message();
        // The parser's own bound on one entity's text: 'The XML entity "e3"
        // expands to a string that is too large to process (5000 characters
        // > 4096).' The entities it is given are expanded already; it can
        // only count a reference's text in a comment or CDATA section of one.
        static const QString entityPrefix = QStringLiteral("The XML entity \"");
        static const QString entityTooLarge = QStringLiteral("\" expands to a string that is too large to process");
        const int nameEnd = message.indexOf(entityTooLarge);
        if (broken == QvXmlDomParser::Bound::none && message.startsWith(entityPrefix) && nameEnd > 0) {
            broken = QvXmlDomParser::Bound::entity;
            tooLargeEntity
                = QvXmlDocumentType::quotedName(message.mid(entityPrefix.size(), nameEnd - entityPrefix.size()));
        }
        line = exception.lineNumber();
        column = exception.columnNumber();
        return QXmlDefaultHandler::fatalError(exception);
    }

    QString message;
    int line = 0;
    int column = 0;
    QvXmlDomParser::Bound broken = QvXmlDomParser::Bound::none;
    QString tooLargeEntity;

private:
    // The declarations the parser reports are those the document type's
    // reading counted already; a document without an internal subset
    // declares none. Counted again, as a guard.
    bool countDeclaration()
    {
        if (maximumDeclarations > 0 && ++declarations > maximumDeclarations) {
            broken = QvXmlDomParser::Bound::declarations;
            return false;
        }
        return true;
    }

    static Node* append(Node& parent, Node::Type type)
    {
        auto* node = new Node(QString(), type, false);
        parent.children.append(node);
        parent.updateDefaultNode(node);
        return node;
    }

    static QString shared(const QString& name, const QString* model)
    {
        return model && *model == name ? *model : name;
    }

    const int maximumElements;
    const int maximumDepth;
    const int maximumExpansion;
    const int maximumDeclarations;
    int declarations = 0;
    const Entities entities;
    QHash<QString, qint64> replacementLengths;
    qint64 expanded = 0;
    int depth = 0;
    qint64 elements = 0;
    bool cdata = false;
    QString entityName;
    std::vector<Node*> open;                // the root and the open elements
    std::vector<const Node*> lastElements; // by depth
};

// Reads the source with the features and handlers setContent gives the
// parser, into the root when there is one. The declarations of a rewritten
// document were counted as it was read ahead (its rewriting declares one of
// its own).
bool parseSource(QvXmlDomParser& parser, QXmlInputSource& source, QvXmlStore_Node* root, Entities entities,
                 qint64 expanded, bool rewritten)
{
    QXmlSimpleReader reader;
    reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespaces"), false);
    reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespace-prefixes"), true);
    reader.setFeature(QStringLiteral("http://trolltech.com/xml/features/report-whitespace-only-CharData"), false);
    reader.setFeature(QStringLiteral("http://trolltech.com/xml/features/report-start-end-entity"),
                      entities == Entities::count);
    // The bounds count what the parser reports: elements that an entity's
    // text brings in are as deep and as many as the DOM will hold them.
    Handler handler(root, parser.maximumElements, parser.maximumDepth, parser.maximumExpansion,
                    rewritten ? 0 : parser.maximumDeclarations, entities, expanded);
    reader.setContentHandler(&handler);
    reader.setErrorHandler(&handler);
    reader.setLexicalHandler(&handler);
    reader.setDeclHandler(&handler);
    reader.setDTDHandler(&handler);
    const bool accepted = reader.parse(&source);
    parser.line = accepted ? 0 : handler.line;
    parser.column = accepted ? 0 : handler.column;
    parser.broken = accepted ? QvXmlDomParser::Bound::none : handler.broken;
    parser.entityName = accepted ? QString() : handler.tooLargeEntity;
    parser.message = accepted ? QString() : parser.broken != QvXmlDomParser::Bound::none ? parser.brokenBound()
                                                                                         : handler.message;
    return accepted;
}

} // namespace

struct QvXmlDomParser::Input
{
    // Read from the device, from `start`, or else the text.
    QIODevice* device = nullptr;
    qint64 start = 0;
    QString text;
    // The text is the document type's rewriting of the document.
    bool rewritten = false;
    QvXmlDocumentType type;
};

QvXmlDomParser QvXmlDomParser::forDocuments()
{
    QvXmlDomParser parser;
    parser.maximumDepth = documentDepth;
    parser.maximumElements = documentElements;
    parser.maximumExpansion = documentExpansion;
    parser.maximumDeclarations = documentDeclarations;
    return parser;
}

// Only a document whose type declaration has an internal subset is read
// ahead: the device is decoded as the parser decodes it, until the prolog
// tells; a document without one is read from the device as it is.
bool QvXmlDomParser::prepare(QIODevice* device, Input* input)
{
    input->start = device->pos();
    QString text;
    int subset = QvXmlDocumentType::moreText;
    {
        QXmlInputSource source(device);
        QvXmlDocumentType::Prolog prolog;
        for (QString chunk = source.data(); !chunk.isEmpty(); chunk = source.data()) {
            text += chunk;
            if (subset == QvXmlDocumentType::moreText)
                subset = prolog.scan(text);
            if (subset == QvXmlDocumentType::noSubset)
                break;
            source.fetchData();
        }
    }
    if (subset < 0) {
        input->device = device;
        return seekBack(device, input->start);
    }
    return prepareText(text, subset, input);
}

bool QvXmlDomParser::prepare(const QString& text, Input* input)
{
    QvXmlDocumentType::Prolog prolog;
    return prepareText(text, prolog.scan(text), input);
}

bool QvXmlDomParser::prepareText(const QString& text, int subset, Input* input)
{
    input->text = text;
    if (subset < 0)
        return true;
    if (!input->type.read(text, subset, maximumDeclarations, maximumExpansion)) {
        broken = input->type.broken;
        entityName = input->type.entityName;
        line = input->type.line;
        column = input->type.column;
        message = brokenBound();
        return false;
    }
    input->text = input->type.rewritten;
    input->rewritten = true;
    return true;
}

bool QvXmlDomParser::parse(Input& input, QvXmlStore_Node* root, bool counting)
{
    if (input.device && input.device->pos() != input.start && !seekBack(input.device, input.start))
        return false;
    QXmlInputSource source;
    std::unique_ptr<QXmlInputSource> deviceSource;
    if (input.device)
        deviceSource = std::make_unique<QXmlInputSource>(input.device);
    else
        source.setData(input.text);
    const bool accepted = parseSource(*this, deviceSource ? *deviceSource : source, root,
                                      counting ? Entities::count : Entities::expand, input.type.expansion,
                                      input.rewritten);
    if (!accepted && input.rewritten)
        input.type.mapPosition(&line, &column);
    return accepted;
}

bool QvXmlDomParser::seekBack(QIODevice* device, qint64 position)
{
    if (device->seek(position))
        return true;
    message = device->errorString();
    line = 0;
    column = 0;
    return false;
}

bool QvXmlDomParser::check(QIODevice* device)
{
    Input input;
    return prepare(device, &input) && parse(input, nullptr, maximumExpansion > 0);
}

bool QvXmlDomParser::check(const QString& text)
{
    Input input;
    return prepare(text, &input) && parse(input, nullptr, maximumExpansion > 0);
}

QvXmlStore_Node* QvXmlDomParser::read(QIODevice* device, bool selfClosing)
{
    Input input;
    if (!prepare(device, &input))
        return nullptr;
    // Only a document type's internal subset declares entities, and the
    // rewriting replaces their uses, counted; where it leaves them for the
    // parser, the document is counted in a reading of its own before it is
    // built.
    if (input.type.declaresEntities && maximumExpansion > 0 && !parse(input, nullptr, true))
        return nullptr;
    auto root = std::make_unique<QvXmlStore_Node>(QString(), QvXmlStore_Node::Type_element, true);
    root->selfClosing = selfClosing;
    return parse(input, root.get(), false) ? root.release() : nullptr;
}

// Checked first, so that setContent never meets a document beyond the
// bounds; then setContent reads what the check read.
bool QvXmlDomParser::readDocument(QIODevice* device, QDomDocument* document)
{
    document->clear();
    Input input;
    if (!prepare(device, &input) || !parse(input, nullptr, maximumExpansion > 0))
        return false;
    bool accepted = false;
    if (input.device)
        accepted = seekBack(device, input.start) && document->setContent(device, false, &message, &line, &column);
    else
        accepted = document->setContent(input.text, false, &message, &line, &column);
    if (!accepted) {
        if (input.rewritten)
            input.type.mapPosition(&line, &column);
        document->clear();
    }
    return accepted;
}

bool QvXmlDomParser::readDocument(const QString& text, QDomDocument* document)
{
    document->clear();
    Input input;
    if (!prepare(text, &input) || !parse(input, nullptr, maximumExpansion > 0))
        return false;
    if (!document->setContent(input.text, false, &message, &line, &column)) {
        if (input.rewritten)
            input.type.mapPosition(&line, &column);
        document->clear();
        return false;
    }
    return true;
}

QString QvXmlDomParser::quotedMessage() const
{
    QString text = message;
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString QvXmlDomParser::brokenBound() const
{
    switch (broken) {
    case Bound::depth:
        return QStringLiteral("elements nested deeper than %1 levels").arg(maximumDepth);
    case Bound::elements:
        return QStringLiteral("more than %1 elements").arg(maximumElements);
    case Bound::expansion:
        return QStringLiteral("entities expanding to more than %1 characters").arg(maximumExpansion);
    case Bound::declarations:
        return QStringLiteral("more than %1 entity declarations").arg(maximumDeclarations);
    case Bound::entity:
        return QStringLiteral("entity '%1' expanding to more than %2 characters").arg(entityName).arg(entityCharacterLimit);
    case Bound::none:
        break;
    }
    return QString();
}

QT_WARNING_POP
