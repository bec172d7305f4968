#ifndef XMLTREEDUMP_H
#define XMLTREEDUMP_H

#include "QvXmlStore_Node.h"

#include <QList>
#include <QString>
#include <QStringList>

// Every field of a store tree that the import of a DOM sets, node by node,
// for comparing a tree with the import's: each element's attributes sorted by
// name (a DOM gives them in the order of its hash table), and without the
// empty nodes that the import makes for entity references. One line per node,
// led by its depth as a number: indenting and joining the text of subtrees
// would cost the cube of the depth.
inline void appendTreeDump(const QvXmlStore_Node& node, QString& text, int level = 0)
{
    QList<const QvXmlStore_Node*> children;
    for (const QvXmlStore_Node* child : node.children) {
        if (child->type != QvXmlStore_Node::Type_undefined)
            children << child;
    }
    text += QStringLiteral("%1: %2 '%3' '%4' self-closing %5 transparent %6")
                .arg(level)
                .arg(int(node.type))
                .arg(node.name, node.value)
                .arg(node.selfClosing)
                .arg(node.transparent);
    QStringList attributes;
    for (const QvXmlStore_Attribute* attribute : node.attributes)
        attributes << attribute->name + QLatin1Char('=') + attribute->value;
    attributes.sort();
    text += QLatin1Char(' ') + attributes.join(QLatin1Char(' '));
    text += QStringLiteral(" default %1\n").arg(children.indexOf(node.defaultNode));
    for (const QvXmlStore_Node* child : children)
        appendTreeDump(*child, text, level + 1);
}

inline QString treeDump(const QvXmlStore_Node& node)
{
    QString text;
    appendTreeDump(node, text);
    return text;
}

#endif // XMLTREEDUMP_H
