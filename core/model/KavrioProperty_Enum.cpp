/*
 * Keeps heap-allocated entries in a list that owns them, finds them by number with a linear
 * search, and moves them to and from XML. The list does not enforce unique numbers itself: add and
 * importProperties both call get before they append. Pointers handed out by get and add stay owned
 * by the list and dangle once remove, clear, clone or the destructor has freed the entry.
 */
#include "KavrioProperty_Enum.h"

#include "QvXmlStore_Node.h"

#include <QStringList>

#include <memory>

KavrioProperty_Enum::~KavrioProperty_Enum()
{
    clear();
}

KavrioProperty_EnumItem* KavrioProperty_Enum::get(unsigned long long data) const
{
    for (KavrioProperty_EnumItem* item : items)
        if (item->data == data)
            return item;
    return nullptr;
}

KavrioProperty_EnumItem* KavrioProperty_Enum::add(unsigned long long data, QString value, QString title,
                                                  QString matchEvent)
{
    if (get(data))
        return nullptr;
    auto* item = new KavrioProperty_EnumItem;
    item->data = data;
    item->value = std::move(value);
    item->title = std::move(title);
    item->matchEvent = std::move(matchEvent);
    items.append(item);
    return item;
}

bool KavrioProperty_Enum::remove(unsigned long long data)
{
    KavrioProperty_EnumItem* item = get(data);
    if (!item)
        return false;
    items.removeOne(item);
    delete item;
    return true;
}

void KavrioProperty_Enum::clear()
{
    // qDeleteAll frees the entries but leaves their pointers in the list, so it has to be emptied
    // as well before clone can fill it again.
    qDeleteAll(items);
    items.clear();
}

QString KavrioProperty_Enum::toString() const
{
    QStringList lines;
    lines.reserve(items.size());
    for (const KavrioProperty_EnumItem* item : items)
        lines << QString::number(item->data) + QStringLiteral(" => ") + item->value;
    return lines.join(QStringLiteral("<br/>"));
}

bool KavrioProperty_Enum::importProperties(QDomElement element)
{
    bool noDuplicate = true;
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        const QDomElement child = node.toElement();
        if (child.tagName() != QLatin1String("option"))
            continue;
        auto entry = std::make_unique<KavrioProperty_EnumItem>();
        entry->importProperties(child);
        // A dropped entry is freed by its unique_ptr, and only an accepted one is released to the
        // list. With 1 already stored, options 1 and 2 append just 2 and the result is false.
        if (get(entry->data)) {
            noDuplicate = false;
            continue;
        }
        items.append(entry.release());
    }
    return noDuplicate;
}

void KavrioProperty_Enum::exportToXml(QvXmlStore_Node* parent) const
{
    if (!parent)
        return;
    for (const KavrioProperty_EnumItem* item : items)
        parent->addNode(item->exportToXml());
}

void KavrioProperty_Enum::clone(const KavrioProperty_Enum& other)
{
    // Without this test, clear would delete the very entries that are about to be copied.
    if (&other == this)
        return;
    clear();
    for (const KavrioProperty_EnumItem* item : other.items)
        add(item->data, item->value, item->title, item->matchEvent);
}
