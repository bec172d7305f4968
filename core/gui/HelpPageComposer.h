#ifndef HELPPAGECOMPOSER_H
#define HELPPAGECOMPOSER_H

#include "qvkavrio_export.h"

#include <QList>
#include <QString>

#include <functional>

class AbstractTreeItem;
class QCommandLineParser;

// Turns the stored text of a help page into the HTML that the help box
// shows: a navigation line and the style header in front, the placeholders
// expanded in eight passes in a fixed order, the footer at the end. What it
// inserts about item kinds comes from the help box's templates.
//
// Placeholders, one pass each, in this order:
//   1. "${widget::/path}", "${widget-n::/path}", "${widget-i::/path}" and
//      "${widget::/path.property}": a link to a kind's page and/or its icon,
//      or a property name in quotes;
//   2. "${instert-resource::/path.ext}": a resource's text, escaped;
//   3. "${widget-list}", 4. "${widget-stylesheet-list}", 5. "${command-line}",
//   6. "${protocol-list}", 7. "${com-list}": generated tables and texts;
//   8. "${name}", "${brief}", "${icon}", "${properties}": facts of the item
//      whose main page this is, only on a page that holds "${name}".
// No pass looks at what it or a later pass inserted.
class QVKAVRIO_EXPORT HelpPageComposer
{
public:
    // All three are read, not kept beyond the composer's life; the parser
    // may be null (no command-line help).
    HelpPageComposer(const QList<AbstractTreeItem*>& templates, const QString& styleSheet,
                     const QCommandLineParser* parser);

    // The page whose fully decoded path is `pagePath` and whose stored text
    // is `pageText`.
    QString compose(const QString& pagePath, const QString& pageText) const;

private:
    // The template whose main page this is; null for a general page.
    AbstractTreeItem* documentedItem(const QString& pagePath) const;
    AbstractTreeItem* templateByDocPath(const QString& docPath) const;
    static QString navigationLine(const AbstractTreeItem* item);

    void expandWidgetReferences(QString& text, const QString& pagePath) const;
    QString widgetReference(const QString& mode, const QString& docPath, const QString& property,
                            const QString& pagePath) const;
    static void insertResources(QString& text);
    static QString resourceText(const QString& name);
    // One row per template of a family: icon cell, then name link and brief.
    QString kindTable(const std::function<bool(const AbstractTreeItem*)>& isOfFamily) const;
    QString styleSheetTable() const;
    QString commandLineHelp() const;
    static void fillItemFacts(QString& text, AbstractTreeItem* item);

    const QList<AbstractTreeItem*>& templates;
    const QString& styleSheet;
    const QCommandLineParser* parser;
};

#endif // HELPPAGECOMPOSER_H
