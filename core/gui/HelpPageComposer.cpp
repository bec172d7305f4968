/*
 * Turns the stored text of a help page into the HTML that the help window shows. The page text is
 * framed by a navigation line, the style sheet and a footer, and its "${...}" placeholders are
 * replaced one kind after another on the same string, so what one step inserts is still seen by
 * the steps after it. Names, icons, briefs and property tables come from the item templates, which
 * are searched in list order with null entries skipped. A reference or resource that cannot be
 * resolved is logged as a warning, and the page is still composed.
 */
#include "HelpPageComposer.h"

#include "AbstractTreeItem.h"
#include "DataItem.h"
#include "KavrioProperty.h"
#include "Plugin_Com_Device.h"
#include "Plugin_GuiItem_Widget.h"
#include "Plugin_Protocol_Core.h"
#include "Version.h"

#include <QCommandLineParser>
#include <QFile>
#include <QRegularExpression>
#include <QtDebug>

namespace {

// Briefs and property tables describe the items as this version writes them.
const char* const documentationVersion = "2.38";

const QString footer = QStringLiteral(
    "<br/><br/><a href=:/help/main.html>Home</a> - <a href=:/help/browserBox.html>Brower box</a> - "
    "<a href=:/help/toolBox.html>Tool box</a> - <a href=:/help/propertyBox.html>Property box</a>");

// A null item gives false, as a dynamic_cast of null is null. navigationLine relies on this for
// pages that document no item, and kindTable takes these three tests as its filter.
bool isGuiItem(const AbstractTreeItem* item)
{
    return dynamic_cast<const Plugin_GuiItem_Widget*>(item) != nullptr;
}

bool isProtocolCore(const AbstractTreeItem* item)
{
    return dynamic_cast<const Plugin_Protocol_Core*>(item) != nullptr;
}

bool isComDevice(const AbstractTreeItem* item)
{
    return dynamic_cast<const Plugin_Com_Device*>(item) != nullptr;
}

// Replaces every match of `pattern` by what `replacementOf` makes of it, and
// goes on after the inserted text: an insertion is never searched again, so
// a text that brings its own placeholder back cannot expand without end.
void replaceEachMatch(QString& text, const QRegularExpression& pattern,
                      const std::function<QString(const QRegularExpressionMatch&)>& replacementOf)
{
    int from = 0;
    // The loop ends only because a pattern never matches an empty string: an empty match with an
    // empty replacement would leave `from` where it is. Both patterns used here begin with a
    // literal "${".
    for (;;) {
        const QRegularExpressionMatch match = pattern.match(text, from);
        if (!match.hasMatch())
            return;
        const QString replacement = replacementOf(match);
        text.replace(match.capturedStart(), match.capturedLength(), replacement);
        // The match keeps the offsets it was found with, so its start still holds after the text
        // has changed. A 20-character placeholder at 10 replaced by 5 characters continues at 15,
        // the first character behind the insertion.
        from = match.capturedStart() + replacement.size();
    }
}

} // namespace

HelpPageComposer::HelpPageComposer(const QList<AbstractTreeItem*>& templates, const QString& styleSheet,
                                   const QCommandLineParser* parser)
    : templates(templates)
    , styleSheet(styleSheet)
    , parser(parser)
{
}

QString HelpPageComposer::compose(const QString& pagePath, const QString& pageText) const
{
    // Null for a general page such as the start page; the page then gets the Home link and no item
    // facts.
    AbstractTreeItem* item = documentedItem(pagePath);
    // Joined with + and not through arg(), so a "%1" in the style sheet or the page stays as
    // written.
    QString text = navigationLine(item) + QStringLiteral("<head><style>") + styleSheet
                   + QStringLiteral("</style></head><body>") + pageText;

    // References go before resources, so a "${widget:...}" inside an inserted resource stays
    // literal text. The fixed placeholders below are replaced in inserted text too.
    expandWidgetReferences(text, pagePath);
    insertResources(text);

    const QString widgetList = QStringLiteral("${widget-list}");
    // The table is built before replace() runs, whether or not it finds anything; the test spares
    // that work on pages without the placeholder. The tests below do the same.
    if (text.contains(widgetList))
        text.replace(widgetList, kindTable(isGuiItem));
    const QString styleSheetList = QStringLiteral("${widget-stylesheet-list}");
    if (text.contains(styleSheetList))
        text.replace(styleSheetList, styleSheetTable());
    const QString commandLine = QStringLiteral("${command-line}");
    if (text.contains(commandLine))
        text.replace(commandLine, commandLineHelp());
    const QString protocolList = QStringLiteral("${protocol-list}");
    if (text.contains(protocolList))
        text.replace(protocolList, kindTable(isProtocolCore));
    const QString comList = QStringLiteral("${com-list}");
    if (text.contains(comList))
        text.replace(comList, kindTable(isComDevice));
    // "${name}" is the switch for all item facts: without it, "${brief}", "${icon}" and
    // "${properties}" stay as they are, even on an item's own page.
    if (item && text.contains(QLatin1String("${name}")))
        fillItemFacts(text, item);

    // The footer joins after the last replacement and is never searched for placeholders.
    return text + footer + QStringLiteral("</body>");
}

AbstractTreeItem* HelpPageComposer::documentedItem(const QString& pagePath) const
{
    // Compares the page's own path, while templateByDocPath compares the path that references use.
    // With equal paths the first template wins, so the list order decides.
    for (AbstractTreeItem* item : templates) {
        if (item && item->getDocMainPath() == pagePath)
            return item;
    }
    return nullptr;
}

AbstractTreeItem* HelpPageComposer::templateByDocPath(const QString& docPath) const
{
    for (AbstractTreeItem* item : templates) {
        if (item && item->getDocPath() == docPath)
            return item;
    }
    return nullptr;
}

QString HelpPageComposer::navigationLine(const AbstractTreeItem* item)
{
    // An item of none of the four families falls through to the Home link, as null does.
    if (dynamic_cast<const DataItem*>(item))
        return QStringLiteral("<a href=':/help/signals.html'>Signals</a><br/>");
    if (isGuiItem(item))
        return QStringLiteral("<a href=':/help/widgets.html'>Widgets</a><br/>");
    if (isProtocolCore(item))
        return QStringLiteral("<a href=':/help/protocols.html'>Protocols</a><br/>");
    if (isComDevice(item))
        return QStringLiteral("<a href=':/help/interfaces.html'>Interfaces</a><br/>");
    return QStringLiteral("<a href=':/help/main.html'>Home</a><br/>");
}

void HelpPageComposer::expandWidgetReferences(QString& text, const QString& pagePath) const
{
    // Captures the mode, the path and an optional property. "${widget-n::/help/led.pos-x}" gives
    // "-n", ":/help/led" and "pos-x". The path takes no dot, so the dot is what separates the
    // property; "${widget-list}" lacks the colon and does not match.
    static const QRegularExpression reference(
        QStringLiteral("\\$\\{widget(-i|-n|):(:/[A-Za-z0-9_/]+)\\.?([A-Za-z0-9-]*)\\}"));
    replaceEachMatch(text, reference, [&](const QRegularExpressionMatch& match) {
        return widgetReference(match.captured(1), match.captured(2), match.captured(3), pagePath);
    });
}

QString HelpPageComposer::widgetReference(const QString& mode, const QString& docPath, const QString& property,
                                          const QString& pagePath) const
{
    AbstractTreeItem* kind = templateByDocPath(docPath);
    // An unknown path stays readable on the page as plain text, and the warning names the page to
    // look in.
    if (!kind) {
        qWarning().noquote() << QStringLiteral("Invalid widget '%1' path in %2").arg(docPath, pagePath);
        return docPath;
    }
    // With a property the mode plays no part: the result is the quoted name, such as 'pos-x',
    // without link or icon. A property that is missing or disabled is only warned about and still
    // shown.
    if (!property.isEmpty()) {
        const KavrioProperty* row = kind->kavrioProperty(property);
        if (!row || !row->isEnabled())
            qWarning().noquote() << QStringLiteral("Invalid widget property '%1' path in %2").arg(property, pagePath);
        return QStringLiteral("'%1'").arg(property);
    }
    QString replacement;
    // An empty mode passes both tests and gives the linked name followed by the icon; "-n" gives
    // the name alone, "-i" the icon alone.
    if (mode.isEmpty() || mode == QLatin1String("-n"))
        replacement += QStringLiteral("<a href=%1>%2</a>").arg(kind->getDocMainPath(), kind->getDisplayName());
    if (mode.isEmpty() || mode == QLatin1String("-i"))
        replacement += QStringLiteral("<img src=%1>").arg(kind->getIconPath());
    return replacement;
}

void HelpPageComposer::insertResources(QString& text)
{
    // Pages must spell the keyword exactly as it stands here. The path takes no dot and the
    // extension only letters: "${instert-resource::/help/demo.txt}" reads ":/help/demo.txt".
    static const QRegularExpression insertion(
        QStringLiteral("\\$\\{instert-resource:(:/[A-Za-z0-9_/]+)\\.([a-zA-Z]+)\\}"));
    replaceEachMatch(text, insertion, [](const QRegularExpressionMatch& match) {
        return resourceText(QStringLiteral("%1.%2").arg(match.captured(1), match.captured(2)));
    });
}

QString HelpPageComposer::resourceText(const QString& name)
{
    // A resource that cannot be read leaves nothing in its place.
    QFile file(name);
    if (!file.exists()) {
        qWarning().noquote() << QStringLiteral("Resource not found: %1").arg(name);
        return QString();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << QStringLiteral("Can't open resource for read: %1").arg(name);
        return QString();
    }
    const QByteArray bytes = file.readAll();
    // Text ends at the first zero byte, as it does for the pages HelpBox reads.
    const int end = bytes.indexOf('\0');
    QString text = QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
    // Spaces become hard ones before escaping, so that the escaping can be
    // undone for them alone: indentation and alignment of a source file stay.
    text.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
    // Escaping turns the "&" of each hard space into "&amp;", which the next line takes back. "a <
    // b" goes through "a&nbsp;<&nbsp;b" and "a&amp;nbsp;&lt;&amp;nbsp;b" to "a&nbsp;&lt;&nbsp;b".
    text = text.toHtmlEscaped();
    text.replace(QLatin1String("&amp;nbsp;"), QLatin1String("&nbsp;"));
    // The pair goes first; replacing "\n" alone would leave a stray "\r" before each break. Both
    // follow the escaping, which would otherwise show the break tags as text.
    text.replace(QLatin1String("\r\n"), QLatin1String("<br/>"));
    text.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return text;
}

QString HelpPageComposer::kindTable(const std::function<bool(const AbstractTreeItem*)>& isOfFamily) const
{
    const Version version{QString::fromLatin1(documentationVersion)};
    QString table = QStringLiteral("<table>");
    for (AbstractTreeItem* item : templates) {
        // The null test comes first, so the filter is only asked about real items.
        if (!item || !isOfFamily(item))
            continue;
        table += QStringLiteral("<tr>");
        // An item without an icon gets no icon cell, so its row has one cell instead of two.
        const QString icon = item->getIconPath();
        if (!icon.isEmpty())
            table += QStringLiteral("<td><img src=%1></td>").arg(icon);
        // One arg() call fills all three places at once, so a "%1" within a name or brief is not
        // taken for a place to fill.
        table += QStringLiteral("<td><a href=%1>%2</a><br/>%3</td>")
                     .arg(item->getDocMainPath(), item->getDisplayName(), item->getBriefDoc(version));
        table += QStringLiteral("</tr>");
    }
    return table + QStringLiteral("</table>");
}

QString HelpPageComposer::styleSheetTable() const
{
    QString table = QStringLiteral("<table>");
    for (AbstractTreeItem* item : templates) {
        if (!item || !isGuiItem(item))
            continue;
        // Every GUI item has the row; a kind that took it away documents none.
        const KavrioProperty* row = item->kavrioProperty(QStringLiteral("style-sheet"));
        table += QStringLiteral("<tr>");
        table += QStringLiteral("<td><a href=%1>%2</a></td>").arg(item->getDocMainPath(), item->getDisplayName());
        table += QStringLiteral("<td>%1</td>").arg(row ? row->getDoc() : QString());
        table += QStringLiteral("</tr>");
    }
    return table + QStringLiteral("</table>");
}

QString HelpPageComposer::commandLineHelp() const
{
    // Without a parser the placeholder is replaced by nothing.
    if (!parser)
        return QString();
    // Escaped first: the options' "<value>" would otherwise read as a tag
    // and vanish from the page.
    QString help = parser->helpText().toHtmlEscaped();
    // HTML would fold the line ends into spaces and run the options together.
    help.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return help;
}

void HelpPageComposer::fillItemFacts(QString& text, AbstractTreeItem* item)
{
    const Version version{QString::fromLatin1(documentationVersion)};
    text.replace(QLatin1String("${name}"), item->getDisplayName());
    // Briefs and property tables are asked of the item only when the page shows them. The order
    // counts: a later placeholder contained in the brief would be replaced as well.
    if (text.contains(QLatin1String("${brief}")))
        text.replace(QLatin1String("${brief}"), item->getBriefDoc(version));
    if (text.contains(QLatin1String("${icon}")))
        text.replace(QLatin1String("${icon}"), QStringLiteral("<img src=%1>").arg(item->getIconPath()));
    if (text.contains(QLatin1String("${properties}")))
        text.replace(QLatin1String("${properties}"), item->getPropertyDoc(version, QString()));
}
