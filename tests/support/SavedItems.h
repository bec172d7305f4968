#ifndef SAVEDITEMS_H
#define SAVEDITEMS_H

// Reading panel items back from a saved project file, as the tests that
// save through the window's own command look at them. Header only.
#include <QDomElement>
#include <QString>
#include <QStringList>

// A property of a saved item: its attribute, else its entry in the item's
// configuration element.
inline QString savedProperty(const QDomElement& element, const QString& key)
{
    if (element.hasAttribute(key))
        return element.attribute(key);
    return element.firstChildElement(QStringLiteral("item-configuration")).firstChildElement(key).text();
}

// The saved children of a panel item, as "kind id".
inline QStringList savedChildren(const QDomElement& element)
{
    QStringList children;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() != QLatin1String("item-configuration"))
            children << child.tagName() + ' ' + savedProperty(child, QStringLiteral("id"));
    }
    return children;
}

// The saved panel item of that id, below the element.
inline QDomElement savedItem(const QDomElement& element, const QString& id)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == QLatin1String("item-configuration"))
            continue;
        if (savedProperty(child, QStringLiteral("id")) == id)
            return child;
        const QDomElement found = savedItem(child, id);
        if (!found.isNull())
            return found;
    }
    return QDomElement();
}

#endif // SAVEDITEMS_H
