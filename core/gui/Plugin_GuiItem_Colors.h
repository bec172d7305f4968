#ifndef PLUGIN_GUIITEM_COLORS_H
#define PLUGIN_GUIITEM_COLORS_H

#include "qvkavrio_export.h"

#include <QColor>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

class QComboBox;

// The fixed table of named colours that drawing GUI items offer: lookups
// between display names and colour values, the option map of a colour
// property and a combo-box filler.
class QVKAVRIO_EXPORT Plugin_GuiItem_Colors
{
public:
    Plugin_GuiItem_Colors();

    // Display name of the entry whose value equals rgb exactly (alpha
    // included); "black" when none does.
    QString getColor(unsigned int rgb) const;
    // Value of the entry with this display name (case-sensitive); opaque
    // black when none has it.
    QRgb getColor(QString name) const;
    // Splits a stored colour with transparency into a name and an alpha:
    // alpha is the top byte of argb, name the display name of argb made
    // opaque ("black" when no entry has that value).
    void getColor(unsigned int argb, QString& name, unsigned char& alpha) const;

    // Display name to colour value (unsigned int), for a colour property.
    QMap<QString, QVariant> options() const;
    // Appends one item per entry in table order, the value as item data;
    // items already in the box stay.
    void fillComboBox(QComboBox& box) const;

private:
    struct Entry
    {
        QString displayName;
        QString colorName;
        QRgb value;
    };

    QVector<Entry> entries;
};

// The one table shared by all GUI items, built when the library is loaded.
extern QVKAVRIO_EXPORT Plugin_GuiItem_Colors Plugin_GuiItem_colors;

#endif // PLUGIN_GUIITEM_COLORS_H
