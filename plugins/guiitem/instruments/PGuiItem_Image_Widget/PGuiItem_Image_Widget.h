#ifndef PGUIITEM_IMAGE_WIDGET_H
#define PGUIITEM_IMAGE_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

#include <QImage>
#include <QPixmap>
#include <QString>

class QLabel;

// Shows a picture picked by the value of the input signal: the picture of
// the first option of the item's value table whose number equals the value,
// else the default picture ("image"). Picture paths are absolute or relative
// to the project's folder, so a panel and its pictures move together; saving
// the project elsewhere takes relatively named pictures along.
//
// Received values are kept as text and put on screen at most once per screen
// frame (the base's refresh), so a signal written thousands of times a second
// repaints the item at screen rate with its newest value.
class PGuiItem_Image_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    // Pictures wider or higher than this are refused before they are
    // decoded: a file may declare 100,000 x 100,000 pixels in a few bytes.
    static constexpr int maxImageSide = 16384;

    explicit PGuiItem_Image_Widget(PluginInterface_GuiItem* plugin);

    // The base's reload, then every option's picture and the default
    // picture are read again from their files.
    void reload() override;
    // "image" is this item's own: the default picture's path, loaded at once
    // and shown until a value picks an option.
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // The project's folder; when the project is saved to another folder
    // (flag), relatively named pictures, the default and the options', are
    // copied along.
    void setBasePath(QString path, bool flag) override;
    // The newest value as text, also before it reached the screen.
    QString getValue() override;
    // Bits, bit fields, registers and unsigned integers.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    // Puts the picture of the current value on the label.
    void refreshTreeItemView() override;

    // Unsigned and signed values as decimal text, floats as 8 significant
    // digits.
    void receiveValue(Signal_PortIn* port, quint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, qint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, float value, bool direct) override;
    void receiveDefault(quint64 value) override;
    void receiveDefault(qint64 value) override;
    void receiveDefault(float value) override;

    // Stores the value text; a new text asks for a refresh.
    void setValueText(const QString& text);

    // The option number a value text stands for: decimal text read as a
    // signed 64-bit number, or, beyond that range, as an unsigned one, so
    // that every value of a uint64 signal finds its option; false for text
    // that is neither (a fraction, a float in exponent form).
    static bool toOptionNumber(const QString& text, quint64& number);
    // Reads a picture from a regular file of at most maxImageSide pixels a
    // side; the size is checked from the file's header before anything is
    // decoded. A null image when the file is missing, not a picture,
    // truncated or too large.
    static QImage readImage(const QString& path);

    // The path as it is used: unchanged when absolute, else below the
    // project's folder.
    QString resolvePath(const QString& path) const;
    QString getImagePath() const { return imagePath; }
    const QPixmap& getDefaultPixmap() const { return defaultPixmap; }
    QLabel* getImageLabel() const { return imageLabel; }

protected:
    void refreshDisplay() override;

private:
    void setImage(const QString& path);
    // Reads the default picture; says in the log whether it could.
    void loadDefaultImage();
    void warnUnloadable(const QString& resolvedPath) const;

    QLabel* imageLabel = nullptr;
    QPixmap defaultPixmap;
    QString imagePath;
    QString valueText;
};

#endif // PGUIITEM_IMAGE_WIDGET_H
