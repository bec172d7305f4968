#include "PGuiItem_Image_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "KavrioProperty_Enum.h"
#include "KavrioProperty_EnumItem.h"
#include "KavrioProperty_RegexValidator.h"

#include <QBoxLayout>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>

namespace {

const QString keyImage = QStringLiteral("image");
const QString keyEnabled = QStringLiteral("enabled");
const QString textEnabled = QStringLiteral("enabled");
const QString textDisabled = QStringLiteral("disabled");

constexpr int acceptedTypes = DataItem::TypeId_bit | DataItem::TypeId_bitfield | DataItem::TypeId_register
                              | DataItem::TypeId_uint8 | DataItem::TypeId_uint16 | DataItem::TypeId_uint32
                              | DataItem::TypeId_uint64;

// Value table columns the property editor offers for this item: the number
// (1) and the picture (8).
constexpr int optionColumns = 9;

// Copies a relatively named file along to a new project folder. Regular
// files only: copying a FIFO would block the GUI until a writer comes.
void copyAlong(const QString& file, const QString& fromFolder, const QString& toFolder)
{
    if (file.isEmpty() || !QDir::isRelativePath(file) || fromFolder.isEmpty())
        return;
    if (!QFileInfo(fromFolder + QLatin1Char('/') + file).isFile())
        return;
    AbstractTreeItem::saveExternal(file, fromFolder, toFolder);
}

} // namespace

PGuiItem_Image_Widget::PGuiItem_Image_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("image"), false, true, true, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_Image_Widget);
    displayName = QStringLiteral("Image");
    enumColumnMask = optionColumns;

    // The item only shows; it writes nothing.
    setKavrioPropertyEnable(QStringLiteral("data-out"), false);
    if (KavrioProperty* enabled = kavrioProperty(keyEnabled)) {
        enabled->setOptions(QStringList{textEnabled, textDisabled});
        enabled->setDefaultValue(textEnabled);
        enabled->setDoc(QStringLiteral("Defines if the widget can get focus for user interaction or if the widget is "
                                       "greyed out.<ul><li>%1: The widget can always get focus</li><li>%2: The "
                                       "widget is always greyed out</li></ul>")
                            .arg(textEnabled, textDisabled));
    }
    // The new item is in the state its default names.
    Plugin_GuiItem_Widget::setKavrioProperty(keyEnabled, textEnabled);
    setKavrioPropertyEnable(QStringLiteral("enum"), true);

    auto* image = new KavrioProperty(keyImage, KavrioProperty::InputType_lineEdit, true, QString(), false, true);
    image->setStorageType(KavrioProperty::StorageType_cdata);
    image->setValidator(new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_filePathExt3));
    image->setDoc(QStringLiteral("Specifies the path to the image to display.<br/>The path must either be an "
                                 "absolute path, or relative to the directory containing the configuration file."));
    if (KavrioProperty* anchor = kavrioProperty(QStringLiteral("enum")))
        insertPropertyBefore(anchor, image);
    else
        appendProperty(image);

    PGuiItem_Doc::setStyleSheetDoc(
        *this, QStringLiteral("PGuiItem_Image_Widget"),
        {{QStringLiteral("Image"), QStringLiteral("QLabel"), QStringLiteral("__image")},
         {QStringLiteral("Title label"), QStringLiteral("QLabel"), QStringLiteral("__title")},
         {QStringLiteral("Unit label"), QStringLiteral("QLabel"), QStringLiteral("__unit")}});

    // The label shows the picture at its own size, not scaled.
    imageLabel = new QLabel;
    imageLabel->setObjectName(QStringLiteral("__image"));
    setInputWidget(imageLabel);
    frameLayout->addWidget(titleLabel);
    frameLayout->addWidget(unitLabel);
    frameLayout->addWidget(imageLabel);
    installEventFilter(this);
}

void PGuiItem_Image_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
    for (KavrioProperty_EnumItem* option : enumeration.getItems()) {
        if (option->image.isEmpty()) {
            option->setPixmap(QString());
            continue;
        }
        const QString path = resolvePath(option->image);
        // Read through the bounded reader rather than QPixmap::load, which
        // would decode a picture of any declared size.
        const QImage picture = readImage(path);
        if (picture.isNull()) {
            option->setPixmap(QString());
            warnUnloadable(path);
        } else {
            *option->getPixmap() = QPixmap::fromImage(picture);
        }
    }
    // The label follows with the framework's refresh.
    loadDefaultImage();
}

QVariant PGuiItem_Image_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (getKavrioProperty(name) == value)
        return value;
    if (name == keyImage)
        setImage(value.toString());
    else
        Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_Image_Widget::getKavrioProperty(QString name) const
{
    if (name == keyImage)
        return imagePath;
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

void PGuiItem_Image_Widget::setBasePath(QString path, bool flag)
{
    // Saved under another folder (flag), the project takes its relatively
    // named pictures along: the default one and every option's, as the
    // saved value table names them the same way.
    if (flag && path != basePath) {
        copyAlong(imagePath, basePath, path);
        if (hasEnumeration) {
            for (const KavrioProperty_EnumItem* option : enumeration.getItems())
                copyAlong(option->image, basePath, path);
        }
    }
    Plugin_GuiItem_Widget::setBasePath(std::move(path), flag);
}

QString PGuiItem_Image_Widget::getValue()
{
    return valueText;
}

bool PGuiItem_Image_Widget::acceptsDataItem(DataItem* signal)
{
    return signal && (signal->typeId & acceptedTypes);
}

AbstractTreeItem* PGuiItem_Image_Widget::createInstance()
{
    return new PGuiItem_Image_Widget(getPlugin());
}

void PGuiItem_Image_Widget::refreshTreeItemView()
{
    quint64 number = 0;
    if (hasEnumeration) {
        // Text that is no integer picks the option of 0, if any.
        if (!toOptionNumber(valueText, number))
            number = 0;
        for (const KavrioProperty_EnumItem* option : enumeration.getItems()) {
            if (option->data == number) {
                imageLabel->setPixmap(*option->getPixmap());
                return;
            }
        }
    }
    imageLabel->setPixmap(defaultPixmap);
}

// The receivers keep the text and ask for a refresh; nothing is drawn here,
// as they run inside every write of the signal.

void PGuiItem_Image_Widget::receiveValue(Signal_PortIn*, quint64 value, bool)
{
    setValueText(QString::number(value));
}

void PGuiItem_Image_Widget::receiveValue(Signal_PortIn*, qint64 value, bool)
{
    setValueText(QString::number(value));
}

void PGuiItem_Image_Widget::receiveValue(Signal_PortIn*, float value, bool)
{
    setValueText(QString::number(double(value), 'g', 8));
}

void PGuiItem_Image_Widget::receiveDefault(quint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_Image_Widget::receiveDefault(qint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_Image_Widget::receiveDefault(float value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_Image_Widget::setValueText(const QString& text)
{
    if (text == valueText)
        return;
    valueText = text;
    requestRefresh();
}

bool PGuiItem_Image_Widget::toOptionNumber(const QString& text, quint64& number)
{
    bool ok = false;
    const qint64 signedNumber = text.toLongLong(&ok, 10);
    if (ok) {
        // Negative values match the option of the same 64 bits.
        number = quint64(signedNumber);
        return true;
    }
    // Values of 2^63 and above fail the signed reading; they are options'
    // numbers all the same.
    const quint64 unsignedNumber = text.toULongLong(&ok, 10);
    if (ok) {
        number = unsignedNumber;
        return true;
    }
    number = 0;
    return false;
}

QImage PGuiItem_Image_Widget::readImage(const QString& path)
{
    // Regular files only: opening a FIFO would block the GUI until a writer
    // comes, and a device would be read without end.
    if (!QFileInfo(path).isFile())
        return QImage();
    QImageReader reader(path);
    if (!reader.canRead())
        return QImage();
    // The size the header declares, before a single pixel is allocated.
    const QSize size = reader.size();
    if (size.width() > maxImageSide || size.height() > maxImageSide)
        return QImage();
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

QString PGuiItem_Image_Widget::resolvePath(const QString& path) const
{
    if (!QDir::isRelativePath(path))
        return path;
    return basePath + QLatin1Char('/') + path;
}

void PGuiItem_Image_Widget::refreshDisplay()
{
    refreshTreeItemView();
}

void PGuiItem_Image_Widget::setImage(const QString& path)
{
    imagePath = path;
    loadDefaultImage();
    // Whatever the value: the next value or refresh picks the option again.
    imageLabel->setPixmap(defaultPixmap);
}

void PGuiItem_Image_Widget::loadDefaultImage()
{
    if (imagePath.isEmpty()) {
        defaultPixmap = QPixmap();
        return;
    }
    const QString path = resolvePath(imagePath);
    const QImage picture = readImage(path);
    if (picture.isNull()) {
        defaultPixmap = QPixmap();
        warnUnloadable(path);
        return;
    }
    defaultPixmap = QPixmap::fromImage(picture);
    qInfo().noquote() << QStringLiteral("[2]Image path '") + path + QStringLiteral("' for '") + title()
                             + QLatin1Char('\'');
}

void PGuiItem_Image_Widget::warnUnloadable(const QString& resolvedPath) const
{
    qWarning().noquote() << QStringLiteral("Can't load image '") + resolvedPath + QStringLiteral("' for '")
                                + title() + QLatin1Char('\'');
}
