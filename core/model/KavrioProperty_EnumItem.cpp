/*
 * Reads one enumeration entry from an "option" element and writes it back. The image text and the
 * pixmap are independent: XML carries only the text, and the pixmap stays empty until setPixmap
 * loads a file.
 */
#include "KavrioProperty_EnumItem.h"

#include "AbstractTreeItem.h"
#include "QvXmlStore_Node.h"

#include <QPixmap>

KavrioProperty_EnumItem::KavrioProperty_EnumItem()
    : pixmap(new QPixmap)
{
}

KavrioProperty_EnumItem::~KavrioProperty_EnumItem() = default;

bool KavrioProperty_EnumItem::setPixmap(QString path)
{
    return pixmap->load(path);
}

bool KavrioProperty_EnumItem::importProperties(QDomElement element)
{
    if (element.tagName() != QLatin1String("option"))
        return true;

    // One flag serves all five reads, and only the read of "data" passes true to mark it as
    // required. The other attributes are still read when it is missing.
    bool missing = false;
    value = AbstractTreeItem::getAttributeIfExists(element, QStringLiteral("value"), false, &missing, QString());
    // Base 10 matches what exportToXml writes. Text that is not an unsigned decimal number, such
    // as "0x10", gives 0.
    data = AbstractTreeItem::getAttributeIfExists(element, QStringLiteral("data"), true, &missing, QString())
               .toULongLong(nullptr, 10);
    title = AbstractTreeItem::getAttributeIfExists(element, QStringLiteral("title"), false, &missing, QString());
    image = AbstractTreeItem::getAttributeIfExists(element, QStringLiteral("image"), false, &missing, QString());
    matchEvent =
        AbstractTreeItem::getAttributeIfExists(element, QStringLiteral("matchEvent"), false, &missing, QString());
    return !missing;
}

QvXmlStore_Node* KavrioProperty_EnumItem::exportToXml() const
{
    auto* node = new QvXmlStore_Node(QStringLiteral("option"), QvXmlStore_Node::Type_element, false);
    // Written even when it is 0, since the import requires it; empty texts are left out.
    node->addAttribute(QStringLiteral("data"), QString::number(data));
    if (!value.isEmpty())
        node->addAttribute(QStringLiteral("value"), value);
    if (!title.isEmpty())
        node->addAttribute(QStringLiteral("title"), title);
    if (!image.isEmpty())
        node->addAttribute(QStringLiteral("image"), image);
    if (!matchEvent.isEmpty())
        node->addAttribute(QStringLiteral("matchEvent"), matchEvent);
    return node;
}
