/*
 * Resolves a fixed list of colour names to values once, in the constructor; the lookups, the
 * option map and the combo-box filler then only read that list, scanning it from the front.
 */
#include "Plugin_GuiItem_Colors.h"

#include <QComboBox>
#include <QIcon>

// Other static objects must not use it while they are constructed: the order across source files
// is unspecified.
Plugin_GuiItem_Colors Plugin_GuiItem_colors;

Plugin_GuiItem_Colors::Plugin_GuiItem_Colors()
{
    static const char* const table[][2] = {
        {"white", "white"},
        {"black", "black"},
        {"red", "red"},
        {"dark red", "darkred"},
        {"green", "green"},
        {"dark green", "darkgreen"},
        {"blue", "blue"},
        {"dark blue", "darkblue"},
        {"cyan", "cyan"},
        {"dark cyan", "darkcyan"},
        {"magenta", "magenta"},
        {"dark magenta", "darkmagenta"},
        {"yellow", "yellow"},
        {"gray", "gray"},
        {"dark gray", "darkgray"},
        {"light gray", "lightgray"},
    };
    entries.reserve(int(sizeof(table) / sizeof(table[0])));
    for (const auto& row : table) {
        QColor color;
        // Names resolve as SVG colours, so "green" is 0xFF008000, not the brighter Qt::green.
        color.setNamedColor(QLatin1String(row[1]));
        entries.append({QString::fromLatin1(row[0]), QString::fromLatin1(row[1]), color.rgb()});
    }
}

QString Plugin_GuiItem_Colors::getColor(unsigned int rgb) const
{
    for (const Entry& entry : entries) {
        if (entry.value == rgb)
            return entry.displayName;
    }
    return QStringLiteral("black");
}

QRgb Plugin_GuiItem_Colors::getColor(QString name) const
{
    for (const Entry& entry : entries) {
        if (entry.displayName == name)
            return entry.value;
    }
    // Same value as the "black" entry, so callers can't tell an unknown name from it.
    return qRgb(0, 0, 0);
}

void Plugin_GuiItem_Colors::getColor(unsigned int argb, QString& name, unsigned char& alpha) const
{
    alpha = static_cast<unsigned char>(qAlpha(argb));
    // Entries are opaque, so 0x80FF0000 is looked up as 0xFFFF0000: "red", alpha 128.
    name = getColor(argb | 0xFF000000u);
}

QMap<QString, QVariant> Plugin_GuiItem_Colors::options() const
{
    // QMap sorts by name, so table order is lost here.
    QMap<QString, QVariant> map;
    for (const Entry& entry : entries)
        map.insert(entry.displayName, QVariant(static_cast<unsigned int>(entry.value)));
    return map;
}

void Plugin_GuiItem_Colors::fillComboBox(QComboBox& box) const
{
    for (const Entry& entry : entries)
        box.insertItem(box.count(), QIcon(), entry.displayName, static_cast<unsigned int>(entry.value));
}
