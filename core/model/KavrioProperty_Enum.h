#ifndef KAVRIOPROPERTY_ENUM_H
#define KAVRIOPROPERTY_ENUM_H

#include "KavrioProperty_EnumItem.h"
#include "qvkavrio_export.h"

#include <QDomElement>
#include <QList>
#include <QString>

class QvXmlStore_Node;

// The value enumeration of a tree item: entries in insertion order, each
// number at most once. Written as and read from "option" elements directly
// inside the item's element.
class QVKAVRIO_EXPORT KavrioProperty_Enum
{
public:
    KavrioProperty_Enum() = default;
    ~KavrioProperty_Enum();

    KavrioProperty_Enum(const KavrioProperty_Enum&) = delete;
    KavrioProperty_Enum& operator=(const KavrioProperty_Enum&) = delete;

    KavrioProperty_EnumItem* get(unsigned long long data) const;
    // Null, and nothing changes, when the number is already present.
    KavrioProperty_EnumItem* add(unsigned long long data, QString value, QString title, QString matchEvent);
    bool remove(unsigned long long data);
    void clear();

    // "number => value" lines joined by "<br/>", for state texts.
    QString toString() const;

    // Appends the "option" children of the element; false when a number was
    // met twice (the later entry is dropped). Existing entries stay.
    bool importProperties(QDomElement element);
    void exportToXml(QvXmlStore_Node* parent) const;

    // Becomes a copy of the other enumeration's numbers and texts (without
    // images).
    void clone(const KavrioProperty_Enum& other);

    const QList<KavrioProperty_EnumItem*>& getItems() const { return items; }

private:
    QList<KavrioProperty_EnumItem*> items;
};

#endif // KAVRIOPROPERTY_ENUM_H
