#include "PGuiItem_PushButton_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "KavrioProperty_RegexValidator.h"
#include "Signal_Data.h"
#include "Signal_PortOut.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

namespace {

const QString keyImage = QStringLiteral("image");
const QString keyCheckable = QStringLiteral("checkable");
const QString keyTitleOff = QStringLiteral("title-off");

} // namespace

PGuiItem_PushButton_Widget::PGuiItem_PushButton_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("pushButton"), false, false, false, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_PushButton_Widget);
    displayName = QStringLiteral("Push Button");
    setKavrioPropertyEnable(QStringLiteral("on-click"), true);

    KavrioProperty* image =
        appendProperty(new KavrioProperty(keyImage, KavrioProperty::InputType_lineEdit, true, QString(), false, true));
    image->setDoc(QStringLiteral("Specifies the path to the image to be displayed on the buttonThe path must either "
                                 "be an absolute path, or relative to the directory containing the configuration "
                                 "file."));
    image->setStorageType(KavrioProperty::StorageType_cdata);
    image->setValidator(new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_filePathExt3));
    KavrioProperty* checkable = appendProperty(new KavrioProperty(keyCheckable, KavrioProperty::InputType_checkBox,
                                                                  true, QStringLiteral("false"), false, true));
    checkable->setDoc(QStringLiteral("Specifies if the button have a state.<br/>If enabled, the button can display "
                                     "different title depending on the signal value casted to boolean."));
    KavrioProperty* titleOffRow = appendProperty(
        new KavrioProperty(keyTitleOff, KavrioProperty::InputType_lineEdit, true, QString(), false, true));
    titleOffRow->setDoc(
        QStringLiteral("If %1 is enabled, title to be displayed when the signal value casted to boolean is false")
            .arg(keyCheckable));
    titleOffRow->setStorageType(KavrioProperty::StorageType_cdata);

    PGuiItem_Doc::setStyleSheetDoc(
        *this, QStringLiteral("PGuiItem_PushButton_Widget"),
        {{QStringLiteral("Push button"), QStringLiteral("QPushButton"), QStringLiteral("__pushButton")}});

    pushButton = new QPushButton(this);
    pushButton->setObjectName(QStringLiteral("__pushButton"));
    setInputWidget(pushButton);
    frameLayout->addWidget(pushButton);
    connect(pushButton, &QPushButton::clicked, this, &PGuiItem_PushButton_Widget::onClick);
    pushButton->installEventFilter(this);
    installEventFilter(this);
    // A new item shows as its settings say from the start.
    reload();
}

void PGuiItem_PushButton_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
    pushButton->setText(title());
}

QVariant PGuiItem_PushButton_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (getKavrioProperty(name) == value)
        return value;
    if (name == keyImage)
        setImage(value.toString());
    else if (name == keyCheckable)
        pushButton->setCheckable(value.toBool());
    else if (name == keyTitleOff)
        titleOff = value.toString();
    else
        Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_PushButton_Widget::getKavrioProperty(QString name) const
{
    if (name == keyImage)
        return imagePath;
    if (name == keyCheckable)
        return pushButton->isCheckable();
    if (name == keyTitleOff)
        return titleOff;
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

void PGuiItem_PushButton_Widget::setBasePath(QString path, bool flag)
{
    const bool moved = path != basePath;
    // Saved under another folder (flag), the project takes a relatively
    // named image along, as it does its scripts; regular files only, a
    // FIFO would block the copy.
    if (flag && moved && !basePath.isEmpty() && !imagePath.isEmpty() && QDir::isRelativePath(imagePath)
        && QFileInfo(QDir(basePath).filePath(imagePath)).isFile())
        AbstractTreeItem::saveExternal(imagePath, basePath, path);
    Plugin_GuiItem_Widget::setBasePath(std::move(path), flag);
    // At a project load "image" may come before the folder; a name relative
    // to the folder is found once the folder is known, and again when it
    // moves (the project saved elsewhere).
    if (moved && !imagePath.isEmpty() && QDir::isRelativePath(imagePath))
        loadImage();
}

QString PGuiItem_PushButton_Widget::getValue()
{
    const bool on = statePending && pushButton->isCheckable() ? pendingState : pushButton->isChecked();
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

bool PGuiItem_PushButton_Widget::acceptsDataItem(DataItem* signal)
{
    return signal && (signal->typeId & (DataItem::TypeMask_leaves | DataItem::TypeId_bitfield));
}

AbstractTreeItem* PGuiItem_PushButton_Widget::createInstance()
{
    return new PGuiItem_PushButton_Widget(getPlugin());
}

// The receivers keep the state and ask for a refresh; nothing is drawn here,
// as they run inside every write of the signal.

void PGuiItem_PushButton_Widget::receiveValue(Signal_PortIn* port, quint64 value, bool)
{
    setButtonState(port, value != 0);
}

void PGuiItem_PushButton_Widget::receiveValue(Signal_PortIn* port, qint64 value, bool)
{
    setButtonState(port, value != 0);
}

void PGuiItem_PushButton_Widget::receiveValue(Signal_PortIn* port, float value, bool)
{
    setButtonState(port, value != 0.0f);
}

void PGuiItem_PushButton_Widget::receiveDefault(quint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_PushButton_Widget::receiveDefault(qint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_PushButton_Widget::receiveDefault(float value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_PushButton_Widget::setButtonState(Signal_PortIn*, bool on)
{
    if (!pushButton->isCheckable())
        return;
    pendingState = on;
    statePending = true;
    requestRefresh();
}

void PGuiItem_PushButton_Widget::refreshDisplay()
{
    if (!statePending)
        return;
    statePending = false;
    // "checkable" may have been turned off since the state came.
    if (!pushButton->isCheckable())
        return;
    // Setting the state emits no clicked(): nothing is written back, so
    // data-in and data-out may name the same signal.
    pushButton->setChecked(pendingState);
    pushButton->setText(textFor(pendingState));
}

void PGuiItem_PushButton_Widget::onClick()
{
    // The user acted on the state shown: one received but not shown yet is
    // older than the click and would undo it on screen.
    statePending = false;

    // The click actions and the write reach other parts of the project,
    // whose scripts may close it and delete this item.
    QPointer<PGuiItem_PushButton_Widget> self(this);
    emit clicked();
    if (!self)
        return;
    Signal_PortOut* port = outPort();
    if (!port->getSignal())
        return;

    if (!pushButton->isCheckable()) {
        if (clickValue.isEmpty())
            return;
        const int textLength = int(qstrnlen(clickValue.constData(), uint(clickValue.size())));
        log(QvLog_Interface::Type_debug, QStringLiteral("PGuiItem_PushButton_Widget::onClick():click value: %1")
                                             .arg(QString::fromUtf8(clickValue.constData(), textLength)));
        Signal_Data data(Signal_Data::currentTime());
        data.setBytes(clickValue);
        port->setValue(data);
        return;
    }

    const bool checked = pushButton->isChecked();
    // A numeric port makes the record a 1 or 0 of its type; a char port
    // leaves it an empty byte array.
    Signal_Data data(Signal_Data::currentTime());
    port->toSignalData(checked, data);
    port->setValue(data);
    if (!self)
        return;
    pushButton->setText(textFor(checked));
}

void PGuiItem_PushButton_Widget::setImage(const QString& path)
{
    imagePath = path;
    loadImage();
}

void PGuiItem_PushButton_Widget::loadImage()
{
    if (imagePath.isEmpty()) {
        pushButton->setIcon(QIcon());
        return;
    }
    QString path = imagePath;
    if (QDir::isRelativePath(path)) {
        // Without the project's folder the name would be looked up from the
        // root of the file system; it is loaded when setBasePath hands the
        // folder over.
        if (basePath.isEmpty()) {
            pushButton->setIcon(QIcon());
            return;
        }
        path = basePath + QLatin1Char('/') + path;
    }
    QImage image;
    // Regular files only: opening a FIFO would block the GUI until a writer
    // comes, and a device would be read without end.
    if (QFileInfo(path).isFile())
        image.load(path);
    if (image.isNull()) {
        pushButton->setIcon(QIcon());
        log(QvLog_Interface::Type_error,
            QStringLiteral("Can't load image '") + path + QStringLiteral("' for '") + title() + QLatin1Char('\''));
        return;
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    pushButton->setIcon(QIcon(pixmap));
    // The image shows at its own size.
    pushButton->setIconSize(pixmap.size());
}

QString PGuiItem_PushButton_Widget::textFor(bool on) const
{
    return on || titleOff.isEmpty() ? title() : titleOff;
}
