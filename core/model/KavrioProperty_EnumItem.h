#ifndef KAVRIOPROPERTY_ENUMITEM_H
#define KAVRIOPROPERTY_ENUMITEM_H

#include "qvkavrio_export.h"

#include <QDomElement>
#include <QString>

#include <memory>

class QPixmap;
class QvXmlStore_Node;

// One entry of a value enumeration: a number with the text a signal shows for
// it, a title, an image and the match event run when the signal takes it.
class QVKAVRIO_EXPORT KavrioProperty_EnumItem
{
public:
    KavrioProperty_EnumItem();
    ~KavrioProperty_EnumItem();

    KavrioProperty_EnumItem(const KavrioProperty_EnumItem&) = delete;
    KavrioProperty_EnumItem& operator=(const KavrioProperty_EnumItem&) = delete;

    // Loads the pixmap from an image file; `image` is left as it is.
    bool setPixmap(QString path);

    // Reads an "option" element; false only when its "data" is missing.
    // Elements of another tag are not read and give true.
    bool importProperties(QDomElement element);
    // A new "option" element owned by the caller.
    QvXmlStore_Node* exportToXml() const;

    unsigned long long data = 0;
    QString value;
    QString title;
    QString image;
    QString matchEvent;

    QPixmap* getPixmap() const { return pixmap.get(); }

private:
    std::unique_ptr<QPixmap> pixmap;
};

#endif // KAVRIOPROPERTY_ENUMITEM_H
