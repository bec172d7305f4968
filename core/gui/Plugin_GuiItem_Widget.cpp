#include "Plugin_GuiItem_Widget.h"

#include "AbstractTreeModel.h"
#include "DataItem.h"
#include "DataItemPool.h"
#include "DragPayload.h"
#include "DropLanding.h"
#include "DropRules.h"
#include "DropWording.h"
#include "GuiItemTemplates.h"
#include "ItemDrag.h"
#include "KavrioProperty_RegexValidator.h"
#include "NestedLoopGuard.h"
#include "PanelDrop.h"
#include "MoveClaims.h"
#include "PluginInterface_GuiItem.h"
#include "Plugin_GuiItem_Widget_ExportFilter.h"
#include "ScriptFile.h"
#include "Signal_Data.h"
#include "Signal_PortTyped.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QScrollBar>
#include <QStyle>
#include <QTimerEvent>
#include <QtDebug>

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>
#include <cmath>

namespace {

// Bounds of what formatting honours from the format properties: a width of
// two billion or a precision of that size would make every value allocate
// gigabytes. The stored values stay as the user gave them.
constexpr int maxFieldWidth = 1024;
constexpr int maxPrecision = 99;

// Qt's own bound on widget geometry; positions from a file beyond it would
// overflow QRect's arithmetic.
constexpr int maxGeometry = QWIDGETSIZE_MAX;

// Bits of a signal's access rights.
constexpr int accessRead = 1;
constexpr int accessWrite = 2;

void logCritical(const QString& text)
{
    qCritical().noquote() << text;
}

int clampedFieldWidth(int width)
{
    return std::clamp(width, -maxFieldWidth, maxFieldWidth);
}

QRect clampedGeometry(int x, int y, int width, int height)
{
    return QRect(std::clamp(x, -maxGeometry, maxGeometry), std::clamp(y, -maxGeometry, maxGeometry),
                 std::clamp(width, 0, maxGeometry), std::clamp(height, 0, maxGeometry));
}

// A place marker of QString::arg: "%" with an optional "L" and a digit.
bool hasPlaceMarker(const QString& text)
{
    static const QRegularExpression marker(QStringLiteral("%L?[0-9]"));
    return marker.match(text).hasMatch();
}

// Whether an ancestor of the item is deleting its children: the item then
// leaves the tree only to be deleted with the rest of that subtree.
bool insideDeletedSubtree(const AbstractTreeItem& item)
{
    for (const AbstractTreeItem* ancestor = item.getTreeItemParent(); ancestor;
         ancestor = ancestor->getTreeItemParent()) {
        if (ancestor->isDeletingTreeItemChilds())
            return true;
    }
    return false;
}

// Milliseconds between two refreshes of one item: one frame of the screen.
int frameInterval()
{
    static const int interval = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const qreal rate = screen ? screen->refreshRate() : 0.0;
        return rate >= 1.0 ? int(std::ceil(1000.0 / rate)) : 16;
    }();
    return interval;
}

const QString keyId = QStringLiteral("id");
const QString keyTitle = QStringLiteral("title");
const QString keyUserData = QStringLiteral("user-data");
const QString keyEnabled = QStringLiteral("enabled");
const QString keyVisible = QStringLiteral("visible");
const QString keyLayout = QStringLiteral("layout");
const QString keyPosX = QStringLiteral("pos-x");
const QString keyPosY = QStringLiteral("pos-y");
const QString keyPosWidth = QStringLiteral("pos-width");
const QString keyPosHeight = QStringLiteral("pos-hight");
const QString keyCustomSettings = QStringLiteral("custom-settings-dialog");
const QString keyCaptureKey = QStringLiteral("capture-key");
const QString keyOnClick = QStringLiteral("on-click");
const QString keyFormat = QStringLiteral("format");
const QString keyFormatString = QStringLiteral("format-string");
const QString keyFieldWidth = QStringLiteral("format-field-width");
const QString keyBase = QStringLiteral("format-base");
const QString keyFillChar = QStringLiteral("format-fill-char");
const QString keyPrecision = QStringLiteral("format-precision");
const QString keyFloatFormat = QStringLiteral("format-format");
const QString keyEnum = QStringLiteral("enum");
const QString keyUpdateMethod = QStringLiteral("update-method");
const QString keyStyleSheet = QStringLiteral("style-sheet");

const QString textEnabled = QStringLiteral("enabled");
const QString textDisabled = QStringLiteral("disabled");
const QString textDefinedByConnection = QStringLiteral("defined-by-connection");
const QString textHorizontal = QStringLiteral("horizontal");
const QString textVertical = QStringLiteral("vertical");
const QString textFloat = QStringLiteral("float");
const QString textOnNewData = QStringLiteral("on-new-data");
const QString textAllOnNewData = QStringLiteral("all-on-new-data");
const QString textOnRequest = QStringLiteral("on-request");
const QString textNoAutoUpdate = QStringLiteral("no-auto-update");

enum class Check
{
    none,
    id,
    path,
    integer,
    base,
    fillChar,
    precision
};

struct PropertyRow
{
    const QString& key;
    KavrioProperty::InputType inputType;
    bool shown;
    QString defaultValue;
    bool cdata;
    Check check;
    QMap<QString, QVariant> options;
    bool from217;
};

QValidator* makeValidator(Check check)
{
    switch (check) {
    case Check::none:
        return nullptr;
    case Check::id:
        return new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_tag);
    case Check::path:
        return new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_dottedPath);
    case Check::integer:
        return new QIntValidator();
    case Check::base:
        return new QIntValidator(2, 36);
    case Check::fillChar:
        return new KavrioProperty_RegexValidator(QRegularExpression(QStringLiteral("^.?$")));
    case Check::precision:
        return new QIntValidator(-1, 2147483647);
    }
    return nullptr;
}

// One validator per check, shared by the common properties of every item: a
// panel makes thousands of items, and a validator is only read (validate,
// its range or pattern for the help text). Made on first use on the GUI
// thread, where items are made, and kept for the life of the program.
QValidator* validatorFor(Check check)
{
    static QValidator* const validators[] = {
        makeValidator(Check::none),    makeValidator(Check::id),       makeValidator(Check::path),
        makeValidator(Check::integer), makeValidator(Check::base),     makeValidator(Check::fillChar),
        makeValidator(Check::precision),
    };
    return validators[int(check)];
}

// The help text of one common property; empty for those without one.
QString composeDocumentation(const QString& key)
{
    if (key == keyId)
        return QStringLiteral("The widget id is a string used to identify the widget within the GUI");
    if (key == Plugin_GuiItem_Widget::propertyDataIn)
        return QStringLiteral("Path of signal used to update the widget contents (input signal). The widget will be "
                              "updated according to the rule defined by the property '%1'")
            .arg(keyUpdateMethod);
    if (key == Plugin_GuiItem_Widget::propertyDataOut)
        return QStringLiteral(
            "Path of signal which is set whenever the widget value is manually modified (output signal).");
    if (key == Plugin_GuiItem_Widget::propertyAutoConnect)
        return QStringLiteral("Automatically set the %1 and '%2' properties depending on the signal access rights.If "
                              "the signal has read access then set the '%1' to the path defined by '%3'.If the "
                              "signal has write access then set the '%2' to the path defined by '%3'.")
            .arg(Plugin_GuiItem_Widget::propertyDataIn, Plugin_GuiItem_Widget::propertyDataOut,
                 Plugin_GuiItem_Widget::propertyAutoConnect);
    if (key == keyTitle)
        return QStringLiteral("Widget title");
    if (key == keyUserData)
        return QStringLiteral("Stores a value as Variant type. The value can be used to store user data. The value "
                              "is not used by Kavrio.");
    if (key == keyEnabled)
        return QStringLiteral("Defines if the widget can get focus for user interaction or if the widget is greyed "
                              "out.<ul><li>%1: The widget can always get focus</li><li>%2: The widget is always "
                              "greyed out</li><li>%3: The widget can get focus if the signal defined by '%4' is "
                              "connected</li></ul>")
            .arg(textEnabled, textDisabled, textDefinedByConnection, Plugin_GuiItem_Widget::propertyDataOut);
    if (key == keyVisible)
        return QStringLiteral("Defines if the widget is visible or hidden<ul><li>%1: The widget is "
                              "visible</li><li>%2: The widget is hidden</li></ul>")
            .arg(QStringLiteral("yes"), QStringLiteral("no"));
    if (key == keyLayout)
        return QStringLiteral("Defines the widget layout direction.<ul><li>%1: The layout is horizontal. The child "
                              "widget position, witdh and height are set automatically</li><li>%2: The layout is "
                              "vertical. The child widget position, witdh and height are set "
                              "automatically</li><li>%3: The layout floating. The position of the items is "
                              "manually defined using '%4', '%5', '%6', '%7', </li></ul>")
            .arg(textHorizontal, textVertical, textFloat, keyPosX, keyPosY, keyPosWidth, keyPosHeight);
    if (key == keyPosX)
        return QStringLiteral("When '%1' is set to '%2', defines the widget position on the x axis")
            .arg(keyLayout, textFloat);
    if (key == keyPosY)
        return QStringLiteral("When '%1' is set to '%2', defines the widget position on the y axis")
            .arg(keyLayout, textFloat);
    if (key == keyPosWidth)
        return QStringLiteral("When '%1' is set to '%2', defines the widget width").arg(keyLayout, textFloat);
    if (key == keyPosHeight)
        return QStringLiteral("When '%1' is set to '%2', defines the widget height").arg(keyLayout, textFloat);
    if (key == keyCaptureKey)
        // The special keys are listed with the very bytes they send.
        return QStringLiteral("When disabled, the key stroke are used to edit the widget value. The widget output "
                              "signal is set to the widget value when the ENTER key is pressed.<br/><br/>When "
                              "enabled, the widget output signal is set with the key value whenever a key is "
                              "pressed. The widget input field is not modified. The special keys are encoded as "
                              "follow:<ul><li>ENTER: \r</li><li>UP: \x1b[A</li><li>DOWN: \x1b[B</li><li>LEFT: "
                              "\x1b[D</li><li>RIGHT: \x1b[C</li></ul>");
    if (key == keyOnClick)
        return QStringLiteral("Enables an inline script to be executed when clicked");
    if (key == keyFormat)
        return QStringLiteral("Configure the way the data is displayed<br/><table>  <tr>    <th>Value</th>    "
                              "<th>Description</th>  </tr>  <tr>    <td>%1</td>    <td>Format data as HEX value. "
                              "Only valid for signals of type %2, %3, %4, %5, %6, %7</td>  </tr>  <tr>    "
                              "<td>%8</td>    <td>Format data in a custom way</td>  </tr>  <tr>    <td>%9</td>    "
                              "<td>Format configuration is defiend by eihter the connected input signal if set or "
                              "connected output signal</td>  </tr></table> ")
            .arg(QStringLiteral("hex"), QStringLiteral("uint8"), QStringLiteral("uint16"), QStringLiteral("uint32"),
                 QStringLiteral("uint64"), QStringLiteral("bit"), QStringLiteral("bitfield"),
                 QStringLiteral("custom"), QStringLiteral("default"));

    const QString custom = QStringLiteral("custom");
    if (key == keyFormatString)
        return QStringLiteral("Used when '%1' is set to '%2', else ignored.<br/>").arg(keyFormat, custom)
               + QStringLiteral("string for which the occurence of '%1' is replaced by the formatted value.");
    if (key == keyFieldWidth)
        return QStringLiteral("Used when '%1' is set to '%2', else ignored.<br/>Specifies the minimum amount of space "
                              "that the formatted value shall occupy. If the formatted value requires less space, it "
                              "is padded with character defined by '%3'. <br/>A positive value produces "
                              "right-aligned text. <br/>A negative value produces left-aligned text.<br/>A 0 value, "
                              "uses the minimum space")
            .arg(keyFormat, custom, keyFillChar);
    if (key == keyBase)
        return QStringLiteral("Used when '%1' is set to '%2' and the connected signal is of integer type, else "
                              "ignored.<br/>Specifies the base to use when converting an integer a into a string.The "
                              "base must be between 2 and 36, with 8 giving octal, 10 decimal, and 16 hexadecimal "
                              "numbers.")
            .arg(keyFormat, custom);
    if (key == keyFillChar)
        return QStringLiteral("Used when '%1' is set to '%2', else ignored.<br/>Specifies the character used for "
                              "padding of the formatted value. ")
            .arg(keyFormat, custom);
    if (key == keyPrecision)
        return QStringLiteral("Used when '%1' is set to '%2' and the connected signal is of float type, else "
                              "ignored.<br/><ul><li>For '%3' set to 'e', 'E', and 'f' formats, the precision "
                              "represents the number of digits after the decimal point.</li><li>For '%3' set to 'g' "
                              "and 'G' formats, the precision represents the maximum number of significant digits "
                              "(trailing zeroes are omitted).</li></ul>Using -1 used default settings.")
            .arg(keyFormat, custom, keyFloatFormat);
    if (key == keyFloatFormat)
        return QStringLiteral("Used when '%1' is set to '%2' and the connected signal is of float type, else "
                              "ignored.<br/><ul><li>e: format as [-]9.9e[+|-]999</li><li>E: format as "
                              "[-]9.9E[+|-]999</li><li>f: format as [-]9.9</li><li>g: use e or f format, whichever "
                              "is the most concise</li><li>G: use E or f format, whichever is the most "
                              "concise</li></ul>")
            .arg(keyFormat, custom);
    if (key == keyEnum)
        return QStringLiteral("The enum property assigns images to specific signal values.<br/>The 'data' parameter "
                              "is the value to assign an image to.<br/>The 'image' is the path to the image to "
                              "display. The path must either be an absolute path, or relative to the directory "
                              "containing the configuration file.");
    if (key == keyUpdateMethod)
        return QStringLiteral(
                   "Defines how the widget is updated when the signal <br/> changes.<br/><br/>For value of type "
                   "'char' and 'array of char', with no buffer on the widget input port:<br/><ul><li>%1: The widget "
                   "is not updated immediately. The last byte of the array is stored and new value flag is "
                   "set</li><li>%2: The widget is not updated immediately but periodically on timer event. The last "
                   "byte of the array is stored and new value flag is set</li><li>%3: Update the widget with the "
                   "last byte of the array, and ignore the other bytes</li><li>%4: Update the widget with the new "
                   "value</li></ul><br/>For value of type 'char' and 'array of char', with buffer on the widget "
                   "input port:<br/><ul><li>%1: The widget is not updated immediately. The new value is append to "
                   "the buffer. The new value flag is set</li><li>%2: The widget is not updated immediately but "
                   "periodically on timer event. The new value is append to the buffer. The new value flag is "
                   "set</li><li>%3: The new value is append to the buffer, and the widget is updated with the "
                   "buffer oldest value (FIFO). The new value flag is set if the buffer is not empty</li><li>%4: "
                   "Update the widget with the new value</li></ul><br/><br/>For value of type other than 'char' and "
                   "'array of char', with no buffer on the widget input port:<br/><ul><li>%1: The widget is not "
                   "updated immediately. The value is stored and new value flag is set</li><li>%2: The widget is "
                   "not updated immediately but periodically on timer event. The value is stored and new value flag "
                   "is set</li><li>%3, %4: Update the widget with the new value</li></ul><br/><br/>For value of "
                   "type other than 'char' and 'array of char', with buffer on the widget input "
                   "port:<br/><ul><li>%1: The widget is not updated immediately. The new value is append to the "
                   "buffer. The new value flag is set</li><li>%2: The widget is not updated immediately but "
                   "periodically on timer event. The new value is append to the buffer. The new value flag is "
                   "set</li><li>%3, %4: Update the widget with the new value</li></ul>")
            .arg(textNoAutoUpdate, textOnRequest, textOnNewData, textAllOnNewData);
    return QString();
}

// Binds one of the item's ports ("input" or "output") to the signal,
// replacing it by a port of the signal's type; the item keeps a port whatever
// happens. A port that cannot let go of its old signal stays as it is: the
// new signal is not bound, and the caller hears so.
template <class Placeholder, class Port>
bool bindPort(Plugin_GuiItem_Widget& item, Port*& port, DataItem* signal,
              Port* (DataItem::*createPort)(Signal_PortOwner*), const QString& direction)
{
    if (!signal)
        return port->setConnection(nullptr);
    if (!item.acceptsDataItem(signal)) {
        logCritical(QStringLiteral("'%1' data not support the signal with type '%2'")
                        .arg(item.name(), QString::number(signal->typeId)));
        return false;
    }
    if (!port->setConnection(nullptr))
        return false;
    delete port;
    port = (signal->*createPort)(&item);
    if (!port) {
        port = new Placeholder(&item);
        logCritical(QStringLiteral("'%1' can't create %2 port for '%3'")
                        .arg(item.name(), direction, QString::number(signal->typeId)));
        return false;
    }
    if (port->setConnection(signal))
        return true;
    logCritical(QStringLiteral("'%1' can't connect to '%2' as %3").arg(item.name(), signal->getTreeItemScopePath(),
                                                                      direction));
    return false;
}

} // namespace

const QString Plugin_GuiItem_Widget::propertyDataIn = QStringLiteral("data-in");
const QString Plugin_GuiItem_Widget::propertyDataOut = QStringLiteral("data-out");
const QString Plugin_GuiItem_Widget::propertyAutoConnect = QStringLiteral("auto-connect");

// --- Construction and destruction ----------------------------------------------

Plugin_GuiItem_Widget::Plugin_GuiItem_Widget(PluginInterface_GuiItem* plugin, QString objectType, bool treeFlag,
                                             bool withTitle, bool withUnit, QString layoutDirection)
    : QFrame(nullptr)
    , AbstractTreeItem(objectType, objectType, treeFlag)
    , Signal_PortOwner(UpdateRule_onNewData, false)
    , userData(QString())
    , plugin(plugin)
{
    inputPort = new Signal_PortInChar(this);
    outputPort = new Signal_PortOutChar(this);
    setProperty("edit-mode", false);
    // Every kind reads its whole numbers as QVariant does, in decimal only.
    wholeNumbersInDecimal = true;

    if (withTitle) {
        titleLabel = new QLabel(this);
        titleLabel->setObjectName(QStringLiteral("__title"));
    }
    if (withUnit) {
        unitLabel = new QLabel(this);
        unitLabel->setObjectName(QStringLiteral("__unit"));
    }

    // A new widget already waits for its polish, and Qt merges each further
    // event posted to it by scanning the whole queue, which grows with every
    // item of a load. The layout is therefore settled while it has no widget
    // (a layout without one posts nothing) and then set: the item gets no
    // layout request, and its layout is activated when the item is shown,
    // as it would be on that request.
    frameLayout = createLayout(nullptr, layoutDirection);
    frameLayout->invalidate();
    setLayout(frameLayout);

    appendCommonProperties();

    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    if (inputWidget)
        inputWidget->setEnabled(true);
}

Plugin_GuiItem_Widget::~Plugin_GuiItem_Widget()
{
    // Nothing the item shows is brought up to date any more.
    leavingForGood = true;
    refreshTimer.stop();
    // An item deleted while still in the tree (its window closed, its parent
    // widget deleted) leaves its parent first, so that neither the parent's
    // child list nor a view of the tree keeps a dangling pointer.
    if (AbstractTreeItem* parent = getTreeItemParent())
        parent->removeChild(this);
    deleteChildItems();
    disconnectRecursive();
    delete inputPort;
    inputPort = nullptr;
    delete outputPort;
    outputPort = nullptr;
}

void Plugin_GuiItem_Widget::appendCommonProperties()
{
    using IT = KavrioProperty;
    static const QMap<QString, QVariant> enabledOptions =
        KavrioProperty::optionsOf({textEnabled, textDisabled, textDefinedByConnection});
    static const QMap<QString, QVariant> yesNo =
        KavrioProperty::optionsOf({QStringLiteral("yes"), QStringLiteral("no")});
    static const QMap<QString, QVariant> layouts =
        KavrioProperty::optionsOf({textHorizontal, textVertical, textFloat});
    static const QMap<QString, QVariant> formats =
        KavrioProperty::optionsOf({QStringLiteral("hex"), QStringLiteral("custom"), QStringLiteral("default")});
    static const QMap<QString, QVariant> floatFormats = KavrioProperty::optionsOf(
        {QStringLiteral("e"), QStringLiteral("E"), QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("G")});
    static const QMap<QString, QVariant> updateMethods =
        KavrioProperty::optionsOf({textNoAutoUpdate, textOnRequest, textOnNewData, textAllOnNewData});
    static const Version version217(QStringLiteral("2.17"));
    static const Version openEnd(-1, 0, 0);

    // The table is the same for every item: it is built once.
    static const PropertyRow rows[] = {
        {keyId, IT::InputType_lineEdit, true, QStringLiteral(""), true, Check::id, {}, false},
        {propertyDataIn, IT::InputType_signalSelection, true, QStringLiteral(""), false, Check::path, {}, false},
        {propertyDataOut, IT::InputType_signalSelection, true, QStringLiteral(""), false, Check::path, {}, false},
        {propertyAutoConnect, IT::InputType_signalSelection, true, QStringLiteral(""), false, Check::path, {}, false},
        {keyTitle, IT::InputType_lineEdit, true, QStringLiteral(""), true, Check::none, {}, false},
        {keyUserData, IT::InputType_lineEdit, true, QStringLiteral(""), true, Check::none, {}, true},
        {keyEnabled, IT::InputType_comboBox, true, textDefinedByConnection, false, Check::none, enabledOptions,
         false},
        {keyVisible, IT::InputType_comboBox, true, QStringLiteral("yes"), false, Check::none, yesNo, true},
        {keyLayout, IT::InputType_comboBox, false, QStringLiteral("vertical"), false, Check::none, layouts, false},
        {keyPosX, IT::InputType_lineEdit, true, QStringLiteral("5"), false, Check::integer, {}, false},
        {keyPosY, IT::InputType_lineEdit, true, QStringLiteral("20"), false, Check::integer, {}, false},
        {keyPosWidth, IT::InputType_lineEdit, true, QStringLiteral("100"), false, Check::integer, {}, false},
        {keyPosHeight, IT::InputType_lineEdit, true, QStringLiteral("25"), false, Check::integer, {}, false},
        {keyCustomSettings, IT::InputType_pushButton, false, QStringLiteral("false"), false, Check::none, {}, false},
        {keyCaptureKey, IT::InputType_checkBox, false, QStringLiteral("false"), false, Check::none, {}, false},
        {keyOnClick, IT::InputType_lineEdit, false, QStringLiteral(""), true, Check::none, {}, false},
        {keyFormat, IT::InputType_comboBox, false, QStringLiteral("default"), false, Check::none, formats, false},
        {keyFormatString, IT::InputType_lineEdit, false, QStringLiteral("%1"), true, Check::none, {}, false},
        {keyFieldWidth, IT::InputType_lineEdit, false, QStringLiteral("0"), false, Check::integer, {}, false},
        {keyBase, IT::InputType_lineEdit, false, QStringLiteral("10"), false, Check::base, {}, false},
        {keyFillChar, IT::InputType_lineEdit, false, QStringLiteral(""), false, Check::fillChar, {}, false},
        {keyPrecision, IT::InputType_lineEdit, false, QStringLiteral("-1"), false, Check::precision, {}, false},
        {keyFloatFormat, IT::InputType_comboBox, false, QStringLiteral("g"), false, Check::none, floatFormats, false},
        {keyEnum, IT::InputType_checkBox, false, QStringLiteral("false"), false, Check::none, {}, false},
        {keyUpdateMethod, IT::InputType_comboBox, true, textOnNewData, false, Check::none, updateMethods,
         false},
        {keyStyleSheet, IT::InputType_textEdit, true, QStringLiteral(""), true, Check::none, {}, false},
    };

    // What every item shares is worked out once: a panel makes thousands of
    // items, each with the same two dozen help texts and defaults. Items are
    // made on the GUI thread only.
    constexpr int rowCount = int(std::size(rows));
    static const std::array<QString, rowCount> docs = [] {
        std::array<QString, rowCount> texts;
        for (int index = 0; index < rowCount; ++index)
            texts[size_t(index)] = composeDocumentation(rows[index].key);
        return texts;
    }();
    struct Defaults
    {
        int posX, posY, posWidth, posHeight, fieldWidth, base, precision;
        QString userData, formatString;
    };
    static const Defaults defaults = [] {
        const auto valueOf = [](const QString& key) {
            for (const PropertyRow& row : rows) {
                if (row.key == key)
                    return QVariant(row.defaultValue);
            }
            return QVariant();
        };
        Defaults values;
        values.posX = valueOf(keyPosX).toInt();
        values.posY = valueOf(keyPosY).toInt();
        values.posWidth = valueOf(keyPosWidth).toInt();
        values.posHeight = valueOf(keyPosHeight).toInt();
        values.fieldWidth = valueOf(keyFieldWidth).toInt();
        values.base = valueOf(keyBase).toInt();
        values.precision = valueOf(keyPrecision).toInt();
        values.userData = valueOf(keyUserData).toString();
        values.formatString = valueOf(keyFormatString).toString();
        return values;
    }();

    for (int index = 0; index < rowCount; ++index) {
        const PropertyRow& row = rows[index];
        auto* property = new KavrioProperty(row.key, row.inputType, row.shown, row.defaultValue, false, true);
        if (row.cdata)
            property->setStorageType(KavrioProperty::StorageType_cdata);
        if (QValidator* validator = validatorFor(row.check))
            property->setSharedValidator(validator);
        if (!row.options.isEmpty())
            property->setOptions(row.options);
        if (row.from217)
            property->setSupportedVersion(version217, openEnd);
        property->setDoc(docs[size_t(index)]);
        appendProperty(property);
    }

    posX = defaults.posX;
    posY = defaults.posY;
    posWidth = defaults.posWidth;
    posHeight = defaults.posHeight;
    userData = QVariant(defaults.userData);
    formatString = defaults.formatString;
    fieldWidth = defaults.fieldWidth;
    base = defaults.base;
    precision = defaults.precision;
}

// --- Signal binding -------------------------------------------------------------

bool Plugin_GuiItem_Widget::connectInput(DataItem* signal)
{
    return bindPort<Signal_PortInChar>(*this, inputPort, signal, &DataItem::createInputPort, QStringLiteral("input"));
}

bool Plugin_GuiItem_Widget::connectOutput(DataItem* signal)
{
    return bindPort<Signal_PortOutChar>(*this, outputPort, signal, &DataItem::createOutputPort,
                                        QStringLiteral("output"));
}

bool Plugin_GuiItem_Widget::disconnectInput(DataItem*)
{
    return inputPort->setConnection(nullptr);
}

bool Plugin_GuiItem_Widget::disconnectOutput(DataItem*)
{
    return outputPort->setConnection(nullptr);
}

void Plugin_GuiItem_Widget::disconnectAllPorts(bool input, bool output)
{
    if (input && inPort() && inPort()->getSignal())
        disconnectInput(nullptr);
    if (output && outPort() && outPort()->getSignal())
        disconnectOutput(nullptr);
}

void Plugin_GuiItem_Widget::reload()
{
    if (leavingForGood)
        return;
    if (titleLabel) {
        const QString text = title();
        titleLabel->setText(text);
        titleLabel->setVisible(!text.isEmpty());
    }
    if (unitLabel) {
        const QString text = unit();
        unitLabel->setText(unitLabelText(text));
        unitLabel->setVisible(!text.isEmpty());
    }
    if (inputWidget) {
        const bool inBound = inputPort->getSignal();
        const bool outBound = outputPort->getSignal();
        switch (enabledMode) {
        case EnabledMode_disabled:
            inputWidget->setEnabled(false);
            break;
        case EnabledMode_enabled:
            inputWidget->setEnabled(true);
            break;
        default:
            // An item that only shows a signal is greyed out; one with no
            // signal at all stays usable.
            inputWidget->setEnabled(outBound || !inBound);
            break;
        }
    }
}

QString Plugin_GuiItem_Widget::unitLabelText(const QString& unit) const
{
    return QLatin1Char('(') + unit + QLatin1Char(')');
}

QString Plugin_GuiItem_Widget::name() const
{
    return QStringLiteral("%1(title=%2, data-in=%3, data-out=%4)").arg(getObjectType(), title(), dataInPath, dataOutPath);
}

bool Plugin_GuiItem_Widget::isEcho()
{
    return echoEnabled && inputPort->getSignal() != outputPort->getSignal();
}

int Plugin_GuiItem_Widget::inputPortBufferDepth()
{
    return 0;
}

Signal_PortIn* Plugin_GuiItem_Widget::inPort()
{
    return inputPort;
}

Signal_PortOut* Plugin_GuiItem_Widget::outPort()
{
    return outputPort;
}

QString Plugin_GuiItem_Widget::title() const
{
    if (!titleText.isEmpty())
        return titleText;
    if (const DataItem* signal = inputPort->getSignal())
        return signal->title;
    if (const DataItem* signal = outputPort->getSignal())
        return signal->title;
    return titleText;
}

QString Plugin_GuiItem_Widget::unit() const
{
    if (const DataItem* signal = inputPort->getSignal())
        return signal->unit;
    if (const DataItem* signal = outputPort->getSignal())
        return signal->unit;
    return QString();
}

int Plugin_GuiItem_Widget::format() const
{
    if (formatMode != FormatMode_default)
        return formatMode;
    if (const DataItem* signal = inputPort->getSignal())
        return signal->format;
    if (const DataItem* signal = outputPort->getSignal())
        return signal->format;
    return FormatMode_default;
}

void Plugin_GuiItem_Widget::onAutoGet(bool checked)
{
    inputPort->setAutoGetEnabled(checked);
}

void Plugin_GuiItem_Widget::onSingleGet()
{
    inputPort->sendGetRequest();
}

void Plugin_GuiItem_Widget::onStateChanged(int value)
{
    if (!outputPort->getSignal())
        return;
    Signal_Data data(Signal_Data::currentTime());
    outputPort->toSignalData(value != 0, data);
    outputPort->setValue(data);
}

void Plugin_GuiItem_Widget::setEnabled(bool enabled)
{
    if (inputWidget)
        inputWidget->setEnabled(enabled);
}

void Plugin_GuiItem_Widget::setCaputreKey(bool on)
{
    captureKey = on;
    echoEnabled = !on;
}

void Plugin_GuiItem_Widget::log(QvLog_Interface::Type type, const QString& text)
{
    if (qvLog)
        qvLog->log(type, text);
}

// --- Refresh --------------------------------------------------------------------

void Plugin_GuiItem_Widget::requestRefresh()
{
    if (refreshTimer.isActive())
        return;
    int wait = 0;
    if (sinceRefresh.isValid())
        wait = int(std::max<qint64>(0, frameInterval() - sinceRefresh.elapsed()));
    refreshTimer.start(wait, Qt::PreciseTimer, this);
}

void Plugin_GuiItem_Widget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != refreshTimer.timerId()) {
        QFrame::timerEvent(event);
        return;
    }
    // One refresh per request.
    refreshTimer.stop();
    onRefreshTimer();
}

void Plugin_GuiItem_Widget::onRefreshTimer()
{
    sinceRefresh.start();
    refreshDisplay();
}

void Plugin_GuiItem_Widget::refreshDisplay() {}

// --- Value formatting -----------------------------------------------------------

QString Plugin_GuiItem_Widget::applyFormatString(const QString& value) const
{
    // Without a place marker QString::arg would warn on every value; the text
    // then shows as it is.
    return formatHasMarker ? formatString.arg(value) : formatString;
}

QString Plugin_GuiItem_Widget::getFormatedValue(unsigned long long value)
{
    switch (format()) {
    case FormatMode_hex:
        return QStringLiteral("0x") + QString::number(value, 16).toUpper();
    case FormatMode_custom:
        if (!formatHasMarker)
            return formatString;
        return formatString.arg(qulonglong(value), clampedFieldWidth(fieldWidth), base,
                                fillChar.isNull() ? QLatin1Char(' ') : fillChar);
    default:
        return QString::number(value, 10);
    }
}

QString Plugin_GuiItem_Widget::getFormatedValue(long long value)
{
    if (format() != FormatMode_custom)
        return QString::number(value, 10);
    if (!formatHasMarker)
        return formatString;
    const int width = clampedFieldWidth(fieldWidth);
    const QChar fill = fillChar.isNull() ? QLatin1Char(' ') : fillChar;
    if (value >= 0 || base == 10)
        return formatString.arg(qlonglong(value), width, base, fill);

    // QString::arg shows a negative number in another base as its two's
    // complement (-26 in base 16 as ffffffffffffffe6); it is shown as sign and
    // magnitude instead, padded the way arg pads decimal numbers: zeros go
    // between the sign and the digits.
    const QString digits = QString::number(0ULL - quint64(value), base);
    const int length = std::abs(width);
    QString text;
    if (fill == QLatin1Char('0') && width > 0)
        text = QLatin1Char('-') + digits.rightJustified(length - 1, fill);
    else if (width < 0)
        text = (QLatin1Char('-') + digits).leftJustified(length, fill);
    else
        text = (QLatin1Char('-') + digits).rightJustified(length, fill);
    return applyFormatString(text);
}

QString Plugin_GuiItem_Widget::getFormatedValue(float value)
{
    if (format() != FormatMode_custom)
        return QString::number(double(value), 'g', 8);
    if (!formatHasMarker)
        return formatString;
    return formatString.arg(double(value), clampedFieldWidth(fieldWidth), floatFormat,
                            std::clamp(precision, -1, maxPrecision), fillChar.isNull() ? QLatin1Char(' ') : fillChar);
}

void Plugin_GuiItem_Widget::updatePropertiesState()
{
    const bool custom = formatMode == FormatMode_custom;
    const DataItem* input = inputPort->getSignal();
    const bool isFloat = input && (input->typeId & DataItem::TypeId_float);
    const auto setWritable = [this](const QString& key, bool writable) {
        if (KavrioProperty* property = kavrioProperty(key))
            property->setWritable(writable);
    };
    setWritable(keyFormatString, custom);
    setWritable(keyFieldWidth, custom);
    setWritable(keyBase, custom && !isFloat);
    setWritable(keyFillChar, custom);
    setWritable(keyPrecision, custom);
    setWritable(keyFloatFormat, custom && isFloat);
}

// --- Properties -----------------------------------------------------------------

QVariant Plugin_GuiItem_Widget::setKavrioPropertyByUser(const QString& name, const QVariant& value)
{
    // Binding maps the signal, which may run what the project set to run
    // on it.
    const QPointer<Plugin_GuiItem_Widget> self(this);
    const QVariant stored = setKavrioProperty(name, value);
    if (self && (name == propertyDataIn || name == propertyAutoConnect) && receiptOnlyShows())
        showSignalValue();
    return stored;
}

QVariant Plugin_GuiItem_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (!isKavrioPropertyEnabled(name))
        return QVariant();
    if (getKavrioProperty(name) == value)
        return value;

    const QString text = value.toString();
    if (name == propertyDataIn) {
        disconnectAllPorts(true, false);
        dataInPath = text;
        emit map(this, true);
        updatePropertiesState();
    } else if (name == propertyDataOut) {
        disconnectAllPorts(false, true);
        dataOutPath = text;
        emit map(this, false);
    } else if (name == keyId) {
        setObjectName(text);
    } else if (name == keyStyleSheet) {
        styleSheetText = text;
        if (text.isEmpty())
            setStyleSheet(QString());
        refreshStyle();
    } else if (name == propertyAutoConnect) {
        disconnectAllPorts(true, true);
        dataInPath.clear();
        dataOutPath.clear();
        autoConnectPath = text;
        kavrioProperty(propertyDataIn)->setWritable(text.isEmpty());
        kavrioProperty(propertyDataOut)->setWritable(text.isEmpty());
        emit autoConnect(this, autoConnectPath);
    } else if (name == keyTitle) {
        titleText = text;
    } else if (name == keyUserData) {
        userData = QVariant(text);
    } else if (name == keyLayout) {
        setLayoutDirection(text);
    } else if (name == keyPosX || name == keyPosY || name == keyPosWidth || name == keyPosHeight) {
        // Positions count only where the parent places its children freely.
        if (parentGuiItem && parentGuiItem->floatLayout) {
            const int number = value.toInt();
            if (name == keyPosX)
                posX = number;
            else if (name == keyPosY)
                posY = number;
            else if (name == keyPosWidth)
                posWidth = number;
            else
                posHeight = number;
            setGeometry(clampedGeometry(posX, posY, posWidth, posHeight));
        }
    } else if (name == keyOnClick) {
        setOnClick(text);
        emit actionUpdated(this);
    } else if (name == keyEnabled) {
        if (text == textEnabled)
            enabledMode = EnabledMode_enabled;
        else if (text == textDisabled)
            enabledMode = EnabledMode_disabled;
        else if (text == textDefinedByConnection)
            enabledMode = EnabledMode_definedByConnection;
    } else if (name == keyVisible) {
        visibleFlag = text != QLatin1String("no");
        // An item outside any container is not turned into a window of its own.
        if (!visibleFlag)
            hide();
        else if (parentWidget())
            show();
    } else if (name == keyFormat) {
        if (text == QLatin1String("hex"))
            formatMode = FormatMode_hex;
        else if (text == QLatin1String("custom"))
            formatMode = FormatMode_custom;
        else
            formatMode = FormatMode_default;
        updatePropertiesState();
    } else if (name == keyFormatString) {
        if (text.count(QLatin1Char('%')) > 1) {
            logCritical(getItemName() + QStringLiteral(": ")
                        + QStringLiteral("Property '%1' only supports one '%' character, found: '%2'. Value set to "
                                         "default")
                              .arg(name, text));
            formatString = QStringLiteral("%1");
        } else {
            formatString = text;
        }
        formatHasMarker = hasPlaceMarker(formatString);
    } else if (name == keyFieldWidth) {
        fieldWidth = value.toInt();
    } else if (name == keyPrecision) {
        precision = value.toInt();
    } else if (name == keyBase) {
        const int number = value.toInt();
        if (number < 2 || number > 36) {
            logCritical(getItemName() + QStringLiteral(": ")
                        + QStringLiteral("Property '%1' only supports values from 2 to 36, found: '%2'. Value set to "
                                         "default")
                              .arg(name, QString::number(number)));
            base = 10;
        } else {
            base = number;
        }
    } else if (name == keyFillChar) {
        fillChar = text.isEmpty() ? QChar() : text.at(0);
    } else if (name == keyFloatFormat) {
        const QChar first = text.size() == 1 ? text.at(0) : QChar();
        floatFormat = (first == QLatin1Char('e') || first == QLatin1Char('E') || first == QLatin1Char('f')
                       || first == QLatin1Char('G'))
                          ? first.toLatin1()
                          : 'g';
    } else if (name == keyEnum) {
        hasEnumeration = value.toBool();
    } else if (name == keyUpdateMethod) {
        if (text == textOnNewData)
            setUpdateRule(UpdateRule_onNewData);
        else if (text == textAllOnNewData)
            setUpdateRule(UpdateRule_allOnNewData);
        else if (text == textOnRequest)
            setUpdateRule(UpdateRule_onRequest);
        else if (text == textNoAutoUpdate)
            setUpdateRule(UpdateRule_noAutoUpdate);
    } else if (name == keyCaptureKey) {
        setCaputreKey(value.toBool());
    }

    reload();
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant Plugin_GuiItem_Widget::getKavrioProperty(QString name) const
{
    if (name == propertyDataIn)
        return dataInPath;
    if (name == propertyDataOut)
        return dataOutPath;
    if (name == keyId)
        return objectName();
    if (name == keyStyleSheet)
        return styleSheetText;
    if (name == propertyAutoConnect)
        return autoConnectPath;
    if (name == keyTitle)
        return titleText;
    if (name == keyUserData)
        return userData;
    if (name == keyLayout)
        return getLayoutDirection();
    if (name == keyPosX)
        return posX;
    if (name == keyPosY)
        return posY;
    if (name == keyPosWidth)
        return posWidth;
    if (name == keyPosHeight)
        return posHeight;
    if (name == keyOnClick)
        return onClickText;
    if (name == keyEnabled) {
        switch (enabledMode) {
        case EnabledMode_enabled:
            return textEnabled;
        case EnabledMode_disabled:
            return textDisabled;
        case EnabledMode_definedByConnection:
            return textDefinedByConnection;
        default:
            return QVariant();
        }
    }
    if (name == keyVisible)
        return visibleFlag ? QStringLiteral("yes") : QStringLiteral("no");
    if (name == keyFormat) {
        if (formatMode == FormatMode_hex)
            return QStringLiteral("hex");
        if (formatMode == FormatMode_custom)
            return QStringLiteral("custom");
        return QStringLiteral("default");
    }
    if (name == keyFormatString)
        return formatString;
    if (name == keyFieldWidth)
        return fieldWidth;
    if (name == keyBase)
        return base;
    if (name == keyFillChar)
        return fillChar.isNull() ? QString() : QString(fillChar);
    if (name == keyPrecision)
        return precision;
    if (name == keyFloatFormat)
        return QString(QLatin1Char(floatFormat));
    if (name == keyEnum)
        return hasEnumeration;
    if (name == keyUpdateMethod) {
        switch (updateRule) {
        case UpdateRule_onNewData:
            return textOnNewData;
        case UpdateRule_allOnNewData:
            return textAllOnNewData;
        case UpdateRule_onRequest:
            return textOnRequest;
        case UpdateRule_noAutoUpdate:
            return textNoAutoUpdate;
        }
        return QVariant();
    }
    if (name == keyCaptureKey)
        return captureKey;
    return QVariant();
}

void Plugin_GuiItem_Widget::onImportPropertyDone()
{
    reload();
    refreshTreeItemView();
}

QString Plugin_GuiItem_Widget::getObjectGroup()
{
    return QStringLiteral("Plugin widget");
}

Plugin_GuiItem_Widget* Plugin_GuiItem_Widget::clone()
{
    return dynamic_cast<Plugin_GuiItem_Widget*>(AbstractTreeItem::clone());
}

void Plugin_GuiItem_Widget::setBasePath(QString path, bool)
{
    basePath = std::move(path);
}

bool Plugin_GuiItem_Widget::wantsSaveEvent()
{
    return false;
}

QString Plugin_GuiItem_Widget::getValue()
{
    return QString();
}

void Plugin_GuiItem_Widget::emptyHook() {}

void Plugin_GuiItem_Widget::afterConfigurationLoad() {}

void Plugin_GuiItem_Widget::beforeConfigurationClose() {}

void Plugin_GuiItem_Widget::onSave() {}

QWidget* Plugin_GuiItem_Widget::getContainer()
{
    return this;
}

bool Plugin_GuiItem_Widget::isLayoutRoot()
{
    return false;
}

QWidget* Plugin_GuiItem_Widget::childWidgetAt(const QPoint& point)
{
    return childAt(point);
}

void Plugin_GuiItem_Widget::onSetEditMode(bool enabled)
{
    const bool changed = editMode != enabled;
    editMode = enabled;
    if (enabled)
        watchControls();
    // Style-sheet rules on the "edit-mode" property take effect only when the
    // item is polished again; an unchanged mode (every item placed on the
    // panel is told the current one) needs neither the property set again
    // nor a new polish.
    if (changed) {
        setProperty("edit-mode", enabled);
        style()->unpolish(this);
        style()->polish(this);
    }
}

// --- Click actions and style ------------------------------------------------------

void Plugin_GuiItem_Widget::setOnClick(QString text)
{
    static const QRegularExpression valuePattern(QStringLiteral("(var)=(.*)"));
    static const QRegularExpression eventPattern(QStringLiteral("\\{([a-zA-Z.]+)\\}"));
    clickValue.clear();
    clickEvents.clear();
    onClickText = text;
    const QStringList parts = text.split(QLatin1Char('|'));
    for (const QString& part : parts) {
        const QRegularExpressionMatch valueMatch = valuePattern.match(part);
        if (valueMatch.hasMatch()) {
            clickValue += valueMatch.captured(2).toLatin1();
            qInfo().noquote() << QStringLiteral("[2]Set click value for '%1' to '%2'").arg(name(), valueMatch.captured(2));
            continue;
        }
        const QRegularExpressionMatch eventMatch = eventPattern.match(part);
        if (eventMatch.hasMatch()) {
            clickEvents.append(QStringLiteral("clickEvent:") + eventMatch.captured(1));
            qInfo().noquote() << QStringLiteral("[2]Set click event for '%1' to '%2'").arg(name(), eventMatch.captured(1));
        }
    }
    clickValue.replace("\\r", "\r");
}

void Plugin_GuiItem_Widget::onEventFilterMouseButtonPress(QMouseEvent*)
{
    if (editMode)
        emit startEditProperty(this);
}

bool Plugin_GuiItem_Widget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
        focusFromPress = qobject_cast<QWidget*>(watched);
    if (captureKey && event->type() == QEvent::KeyPress) {
        if (!outputPort->getSignal())
            return true;
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const QString text = keyEvent->text();
        if (!text.isEmpty()) {
            outputPort->setValue(text.toLatin1());
            return true;
        }
        QByteArray bytes;
        switch (keyEvent->key()) {
        case Qt::Key_Enter:
            bytes = QByteArray("\r");
            break;
        case Qt::Key_Up:
            bytes = QByteArray("\x1b[A");
            break;
        case Qt::Key_Down:
            bytes = QByteArray("\x1b[B");
            break;
        case Qt::Key_Left:
            bytes = QByteArray("\x1b[D");
            break;
        case Qt::Key_Right:
            bytes = QByteArray("\x1b[C");
            break;
        default:
            return QObject::eventFilter(watched, event);
        }
        outputPort->setValue(bytes);
        return true;
    }
    // A press held back from a face widget and handed to it now has had its
    // hook already, on its way up to the item as at the widget.
    if (replayedPress && event->type() == QEvent::MouseButtonPress)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress)
        onEventFilterMouseButtonPress(static_cast<QMouseEvent*>(event));
    // Last: a drag of the item runs its own loop, which may delete the item.
    if (filterFaceDrag(watched, event))
        return true;
    return QObject::eventFilter(watched, event);
}

bool Plugin_GuiItem_Widget::filterFaceDrag(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);

    if (type == QEvent::MouseButtonPress) {
        // A press still held back is over: a second button, or a release
        // that went elsewhere. The widget never saw it, so nothing is owed.
        facePress = FacePress();
        const bool tookFocus = !std::exchange(focusFromPress, nullptr).isNull();
        // In edit mode a press on one of the item's own widgets is held back
        // until it is clear whether it moves the item or uses the widget: a
        // move never reaches the widget, so the item is moved without a
        // value, a click or a toggle. Only the item's own widgets count: the
        // item's frame starts its drags itself, and a child item's widgets
        // belong to that item.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!editMode || isLayoutRoot() || !widget || widget == this || widget->isWindow()
            || widget->window() != window() || getGuiElementFromWidget(widget) != this)
            return false;
        // A widget that answers edit-mode presses itself (a canvas that
        // drags a channel from its legend) gets its press at once; should
        // the press move the item instead, the widget ends it without a
        // click once the drag begins.
        const bool passed = facePressesPassed.contains(widget);
        facePress = {widget, passed, tookFocus, widget->mapTo(this, mouse->pos()), *mouse};
        if (passed)
            return false;
        mouse->accept();
        return true;
    }

    if (!facePress.widget || watched != facePress.widget)
        return false;

    if (type != QEvent::MouseMove) {
        // The press did not move the item: the widget gets it as it came,
        // then the release (or the double click) that follows, as a click
        // would have brought them.
        if (facePress.passed) {
            facePress = FacePress();
            return false;
        }
        if (type == QEvent::MouseButtonRelease && mouse->button() != facePress.event->button())
            return true;
        // A widget that its press deleted gets nothing more.
        return !replayFacePress();
    }

    if (!editMode || !(mouse->buttons() & facePress.event->button())) {
        // The button went up where the widget could not see it (another
        // window took the release): the press is dropped unseen.
        facePress = FacePress();
        return false;
    }
    mouse->accept();
    if ((mouse->globalPos() - facePress.event->globalPos()).manhattanLength() < QApplication::startDragDistance())
        return true;

    const FacePress press = std::exchange(facePress, FacePress());
    if (press.passed) {
        // The drag takes the button's release: the widget ends its press
        // now, as it does when the pointer slides off it, without a click.
        const QPointer<Plugin_GuiItem_Widget> self(this);
        const QPoint outside(-1, -1);
        QMouseEvent release(QEvent::MouseButtonRelease, outside, press.widget->mapToGlobal(outside),
                            press.event->button(), Qt::NoButton, mouse->modifiers());
        QCoreApplication::sendEvent(press.widget, &release);
        if (!self)
            return true;
    }
    // The drag starts as a press on the item's frame at the same point would
    // start it. Last: its loop may delete the item.
    QMouseEvent start(QEvent::MouseButtonPress, press.itemPos, press.event->globalPos(), press.event->button(),
                      mouse->buttons(), mouse->modifiers());
    dragPressTookFocus = press.tookFocus;
    startDrag(this, &start);
    return true;
}

void Plugin_GuiItem_Widget::watchControls()
{
    // The panel has no controls of its own, only items.
    if (isLayoutRoot())
        return;
    watchControlsIn(this);
}

void Plugin_GuiItem_Widget::watchControlsIn(QWidget* parent)
{
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // A child item watches its own controls; a pop-up is no face.
        if (!widget || widget->isWindow() || qobject_cast<Plugin_GuiItem_Widget*>(widget))
            continue;
        // A scroll bar scrolls what the item shows; it sets nothing.
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget)
                             || qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget)
                             || (qobject_cast<QAbstractSlider*>(widget) && !qobject_cast<QScrollBar*>(widget));
        if (control && !watchedControls.contains(widget)) {
            widget->installEventFilter(this);
            watchedControls.append(widget);
        }
        watchControlsIn(widget);
    }
}

void Plugin_GuiItem_Widget::passFacePresses(QWidget* widget)
{
    if (widget && !facePressesPassed.contains(widget))
        facePressesPassed.append(widget);
}

bool Plugin_GuiItem_Widget::replayFacePress()
{
    FacePress press = std::exchange(facePress, FacePress());
    if (!press.widget)
        return false;
    // The button is up by now: the press is half of a click. One that the
    // widget leaves unused (a check box's row beside its box and text, a
    // group box's frame, any button but the one a widget takes) goes on up
    // as any unused press does; the item, or an item holding it, would
    // take it for the start of a drag, whose loop then waits for a release
    // that has already come and takes every key and click of the program
    // until Escape. The press goes no further than the item, which leaves it
    // unused.
    const QPointer<Plugin_GuiItem_Widget> self(this);
    const bool stopped = testAttribute(Qt::WA_NoMousePropagation);
    setAttribute(Qt::WA_NoMousePropagation);
    replayedPress = press.widget;
    // What the widget does with its press may run a script, and a script
    // may delete the item with the widget.
    QCoreApplication::sendEvent(press.widget, &*press.event);
    if (!self)
        return false;
    replayedPress = nullptr;
    setAttribute(Qt::WA_NoMousePropagation, stopped);
    return !press.widget.isNull();
}

void Plugin_GuiItem_Widget::onReadyRead(QByteArray data)
{
    if (outputPort->getSignal())
        outputPort->setValue(data);
}

void Plugin_GuiItem_Widget::contextMenuEvent(QContextMenuEvent* event)
{
    if (!inputPort->hasAutoGet())
        return;
    if (!autoGetAction)
        createGetActions();
    autoGetAction->setChecked(inputPort->isAutoGetEnabled());
    // A child, so that it takes the item's style. Data, timers and queued
    // calls go on while it is open and may still delete the item, and the
    // menu with it: after the loop nothing of the item is touched, and the
    // menu only through the pointer that tells whether it is still there.
    QPointer<QMenu> menu = new QMenu(this);
    menu->addAction(autoGetAction);
    menu->addAction(singleGetAction);
    {
        NestedLoopGuard loop;
        menu->exec(event->globalPos());
    }
    delete menu;
}

void Plugin_GuiItem_Widget::createGetActions()
{
    const QString autoGetText = QStringLiteral("Send get request at regular intervals");
    autoGetAction = new QAction(autoGetText, this);
    autoGetAction->setCheckable(true);
    autoGetAction->setStatusTip(autoGetText);
    connect(autoGetAction, &QAction::triggered, this, &Plugin_GuiItem_Widget::onAutoGet);
    const QString singleGetText = QStringLiteral("Send single get request");
    singleGetAction = new QAction(singleGetText, this);
    singleGetAction->setStatusTip(singleGetText);
    connect(singleGetAction, &QAction::triggered, this, &Plugin_GuiItem_Widget::onSingleGet);
}

void Plugin_GuiItem_Widget::mousePressEvent(QMouseEvent* event)
{
    // A press that one of the item's widgets passed on is the item's own;
    // one handed back to a widget after its release is a click.
    facePress = FacePress();
    // The item's frame takes no focus: a control that has it was in use.
    focusFromPress = nullptr;
    dragPressTookFocus = false;
    if (!editMode || isLayoutRoot() || replayedPress) {
        event->ignore();
        return;
    }
    event->accept();
    // Last: the drag's loop runs timers, scripts and incoming data, which may
    // delete the item.
    startDrag(this, event);
}

void Plugin_GuiItem_Widget::loadAndExecuteScript(QString& path)
{
    QString text;
    if (ScriptFile::load(path, basePath, QStringLiteral("Executing after configuration load script '%1'"), text))
        emit executeScript(text);
}

void Plugin_GuiItem_Widget::refreshStyle()
{
    if (!styleSheetText.isEmpty()) {
        QString sheet = styleSheetText;
        sheet.replace(QStringLiteral("[:CWD:]"), basePath);
        setStyleSheet(sheet);
    }
    for (Plugin_GuiItem_Widget* child : childItems)
        child->refreshStyle();
}

// --- Child layout -----------------------------------------------------------------

QBoxLayout* Plugin_GuiItem_Widget::createLayout(QWidget* parent, QString direction)
{
    QBoxLayout::Direction boxDirection = QBoxLayout::LeftToRight;
    if (direction == textVertical) {
        boxDirection = QBoxLayout::TopToBottom;
        floatLayout = false;
    } else if (direction == textHorizontal) {
        floatLayout = false;
    } else {
        floatLayout = true;
    }
    auto* layout = new QBoxLayout(boxDirection, parent);
    layout->setSpacing(1);
    layout->setContentsMargins(1, 1, 1, 1);
    return layout;
}

QString Plugin_GuiItem_Widget::getLayoutDirection() const
{
    if (floatLayout)
        return textFloat;
    if (childLayout)
        return childLayout->direction() == QBoxLayout::TopToBottom ? textVertical : textHorizontal;
    return QString();
}

void Plugin_GuiItem_Widget::setLayoutDirection(QString direction)
{
    if (direction == getLayoutDirection() || !childLayout)
        return;
    const bool wasFloating = floatLayout;
    const auto positionKeys = {keyPosX, keyPosY, keyPosWidth, keyPosHeight};

    if (direction == textFloat) {
        // Floating children hang from the container widget.
        if (!inputWidget)
            return;
        floatLayout = true;
        for (Plugin_GuiItem_Widget* child : qAsConst(childItems)) {
            childLayout->removeWidget(child);
            child->setGeometry(clampedGeometry(child->posX, child->posY, child->posWidth, child->posHeight));
            child->setParent(inputWidget);
            child->setVisible(child->visibleFlag);
            for (const QString& key : positionKeys)
                child->setKavrioPropertyEnable(key, true);
        }
    } else if (direction == textHorizontal || direction == textVertical || direction.isEmpty()) {
        floatLayout = false;
        for (Plugin_GuiItem_Widget* child : qAsConst(childItems)) {
            if (wasFloating) {
                child->setParent(nullptr);
                child->setGeometry(-1, -1, -1, -1);
                childLayout->addWidget(child);
                child->setVisible(child->visibleFlag);
            }
            for (const QString& key : positionKeys)
                child->setKavrioPropertyEnable(key, false);
        }
        childLayout->setDirection(direction == textVertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    } else {
        return;
    }

    if (wasFloating != floatLayout) {
        updateGeometry();
        adjustSize();
    }
}

// --- Tree item --------------------------------------------------------------------

bool Plugin_GuiItem_Widget::hasTreeItemChilds() const
{
    return !childItems.isEmpty();
}

int Plugin_GuiItem_Widget::getTreeItemChildCount() const
{
    return childItems.size();
}

AbstractTreeItem* Plugin_GuiItem_Widget::getTreeItemChildAt(int index) const
{
    return childItems.value(index);
}

int Plugin_GuiItem_Widget::indexOfTreeItemChild(AbstractTreeItem* item) const
{
    return childItems.indexOf(dynamic_cast<Plugin_GuiItem_Widget*>(item));
}

bool Plugin_GuiItem_Widget::containsTreeItemChild(AbstractTreeItem* item) const
{
    // Children that go together leave from one end of the list: the last
    // place is asked first, and the search from the start finds the first
    // at once.
    if (!childItems.isEmpty() && childItems.constLast() == item)
        return true;
    return indexOfTreeItemChild(item) >= 0;
}

AbstractTreeItem* Plugin_GuiItem_Widget::findTreeItemByShortId(QString) const
{
    return nullptr;
}

QString Plugin_GuiItem_Widget::getTreeItemUniqueId() const
{
    return QString();
}

void Plugin_GuiItem_Widget::deleteTreeItem(AbstractTreeItem* item) const
{
    releaseWidget(item);
}

void Plugin_GuiItem_Widget::releaseWidget(AbstractTreeItem* item)
{
    auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(item);
    if (!widget)
        return;
    // What a plug-in made goes back to it; an item made by the core itself
    // (the panel root) has no plug-in.
    if (widget->plugin)
        widget->plugin->deleteWidget(widget);
    else
        delete widget;
}

bool Plugin_GuiItem_Widget::insertTreeItemChild(int index, AbstractTreeItem* item)
{
    auto* child = dynamic_cast<Plugin_GuiItem_Widget*>(item);
    if (!child)
        return false;
    // Index -1 and indexes past the end append, in the layout as in the list,
    // so that what shows and what is saved keep one order.
    if (index < 0 || index > childItems.size())
        index = childItems.size();
    if (floatLayout) {
        if (!inputWidget)
            return false;
        child->setGeometry(clampedGeometry(child->posX, child->posY, child->posWidth, child->posHeight));
        child->setParent(inputWidget);
        // Floating children overlap in the list's order, the later on top,
        // as they do when the project is opened.
        if (index < childItems.size())
            child->stackUnder(childItems.at(index));
        child->setVisible(child->visibleFlag);
    } else {
        if (!childLayout)
            return false;
        // A child put back after a refused move never left the layout: it
        // leaves it first, so that it lands at its index and not past it.
        if (child->parentWidget() && child->parentWidget() == childLayout->parentWidget())
            childLayout->removeWidget(child);
        const int layoutIndex = index < childItems.size() ? childLayout->indexOf(childItems.at(index)) : -1;
        childLayout->insertWidget(layoutIndex, child);
    }
    for (const QString& key : {keyPosX, keyPosY, keyPosWidth, keyPosHeight})
        child->setKavrioPropertyEnable(key, floatLayout);
    childItems.insert(index, child);
    return true;
}

void Plugin_GuiItem_Widget::removeOneTreeItemChild(AbstractTreeItem* item)
{
    auto* child = dynamic_cast<Plugin_GuiItem_Widget*>(item);
    if (!childItems.isEmpty() && childItems.constLast() == child)
        childItems.removeLast();
    else
        childItems.removeOne(child);
}

void Plugin_GuiItem_Widget::deleteChildItems()
{
    if (childItems.isEmpty())
        return;
    // Nothing of the subtree shows again. Were its widgets still drawn, Qt
    // would add the area of each deleted one to the window's dirty region,
    // one separate rectangle at a time, each costing more than the last.
    setUpdatesEnabled(false);
    // The layout lets go of all of them from its end; left to itself it would
    // search its items from the start for every child deleted.
    if (childLayout) {
        for (int index = childLayout->count() - 1; index >= 0; --index)
            delete childLayout->takeAt(index);
    }
    // The first go first. Qt looks a deleted widget up in its parent's list
    // of children from the start, and the children stand there in the
    // order they were placed: taken from the end, each would be found only
    // after all the others, the square of their number in all.
    deleteTreeItemChilds(ChildOrder::FirstFirst);
}

void Plugin_GuiItem_Widget::removeChildItems()
{
    if (childItems.isEmpty())
        return;
    // Drawn, each deleted widget would add its own area to the window's
    // dirty region; held, the item is drawn again once, whole. An item that
    // does not draw now is left as it is.
    const bool drawing = updatesEnabled();
    if (drawing)
        setUpdatesEnabled(false);
    // First first, as Qt looks each deleted widget up from the start of its
    // parent's children and of the layout's items.
    deleteTreeItemChilds(ChildOrder::FirstFirst);
    if (drawing)
        setUpdatesEnabled(true);
}

void Plugin_GuiItem_Widget::setTreeItemParentValue(AbstractTreeItem* parent)
{
    parentGuiItem = dynamic_cast<Plugin_GuiItem_Widget*>(parent);
}

void Plugin_GuiItem_Widget::notifyStartEditProperty()
{
    emit startEditProperty(this);
}

void Plugin_GuiItem_Widget::notifyStopEditProperty()
{
    emit stopEditProperty(this);
}

void Plugin_GuiItem_Widget::notifyBeforeRowRemoved(AbstractTreeItem* child)
{
    emit beforeRowRemoved(this, child);
}

void Plugin_GuiItem_Widget::notifyAfterRowInserted(AbstractTreeItem* child)
{
    emit afterRowInserted(this, child);
}

void Plugin_GuiItem_Widget::connectToAll() {}

void Plugin_GuiItem_Widget::disconnectFromAll()
{
    notifyStopEditProperty();
    setOnClick(QString());
    emit actionUpdated(this);
    // An item that leaves with a subtree being deleted goes right after: the
    // ports letting go of their signals need not bring its labels and
    // widgets up to date first.
    const bool outer = std::exchange(leavingForGood, leavingForGood || insideDeletedSubtree(*this));
    disconnectAllPorts(true, true);
    leavingForGood = outer;
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}

QString Plugin_GuiItem_Widget::getTreeItemFullInfoPath() const
{
    const AbstractTreeItem* parent = getTreeItemParent();
    if (!parent)
        return getElementName();
    return parent->getTreeItemFullInfoPath() + QLatin1Char('.') + getElementName();
}

QString Plugin_GuiItem_Widget::getTreeItemShortInfoPath() const
{
    const AbstractTreeItem* parent = getTreeItemParent();
    if (isTreeItemScopeRoot() || !parent || parent->isTreeItemScopeRoot())
        return getElementName();
    return parent->getTreeItemShortInfoPath() + QLatin1Char('.') + getElementName();
}

QString Plugin_GuiItem_Widget::getCaptionText() const
{
    const QString text = title();
    if (text.size() >= 26)
        return text.left(23) + QStringLiteral("...");
    return text;
}

QString Plugin_GuiItem_Widget::getItemName() const
{
    return DropWording::itemName(this);
}

AbstractTreeItemExportFilter* Plugin_GuiItem_Widget::createExportFilter()
{
    return new Plugin_GuiItem_Widget_ExportFilter(this);
}

// --- Walks ------------------------------------------------------------------------

void Plugin_GuiItem_Widget::executeAfterConfigurationLoad()
{
    afterConfigurationLoad();
    for (Plugin_GuiItem_Widget* child : qAsConst(childItems))
        child->executeAfterConfigurationLoad();
}

void Plugin_GuiItem_Widget::executeBeforeConfigurationClose()
{
    for (Plugin_GuiItem_Widget* child : qAsConst(childItems))
        child->executeBeforeConfigurationClose();
    beforeConfigurationClose();
}

bool Plugin_GuiItem_Widget::checkConnectionsRecursive()
{
    static const QString warning = QStringLiteral("Could not find matching signal '%1' for '%2'");
    bool passed = true;
    const QString autoConnectText = getKavrioProperty(propertyAutoConnect).toString();
    if (autoConnectText.isEmpty()) {
        if (!inPort()->getSignal() && !dataInPath.isEmpty()) {
            qWarning().noquote() << warning.arg(dataInPath, name());
            passed = false;
        }
        if (!outPort()->getSignal() && !dataOutPath.isEmpty()) {
            qWarning().noquote() << warning.arg(dataOutPath, name());
            passed = false;
        }
    } else if (!inPort()->getSignal() && !outPort()->getSignal()) {
        qWarning().noquote() << warning.arg(autoConnectText, name());
        passed = false;
    }
    for (Plugin_GuiItem_Widget* child : qAsConst(childItems))
        passed = child->checkConnectionsRecursive() && passed;
    return passed;
}

void Plugin_GuiItem_Widget::mapRecursive(DataItem* item, QString& path)
{
    if (item) {
        if (path == autoConnectPath) {
            if (item->getAccess() & accessWrite) {
                dataOutPath = path;
                connectOutput(item);
            }
            if (item->getAccess() & accessRead) {
                dataInPath = path;
                connectInput(item);
            }
        } else {
            if (path == dataInPath)
                connectInput(item);
            if (path == dataOutPath)
                connectOutput(item);
        }
    }
    for (Plugin_GuiItem_Widget* child : qAsConst(childItems))
        child->mapRecursive(item, path);
}

void Plugin_GuiItem_Widget::updateAutoConnectRecursive(DataItem* item, QString& path)
{
    if (item && path == autoConnectPath) {
        if (item->getAccess() & accessWrite) {
            dataOutPath = path;
            connectOutput(item);
        } else if (!dataOutPath.isEmpty()) {
            dataOutPath.clear();
            disconnectAllPorts(false, true);
        }
        if (item->getAccess() & accessRead) {
            dataInPath = path;
            connectInput(item);
        } else if (!dataInPath.isEmpty()) {
            dataInPath.clear();
            disconnectAllPorts(true, false);
        }
    }
    for (Plugin_GuiItem_Widget* child : qAsConst(childItems))
        child->updateAutoConnectRecursive(item, path);
}

void Plugin_GuiItem_Widget::updateBasePathRecursive(QString& path, bool flag)
{
    setBasePath(path, flag);
    reload();
    refreshTreeItemView();
    for (Plugin_GuiItem_Widget* child : qAsConst(childItems))
        child->updateBasePathRecursive(path, flag);
}

// --- Help pages -------------------------------------------------------------------

QString Plugin_GuiItem_Widget::appendDocTableRow(QStringList cells, QString tag)
{
    QString row = QStringLiteral("<tr style='background-color:%1'>")
                      .arg(docRowCounter % 2 ? QStringLiteral("#DAEEF3") : QStringLiteral("#B7DEE8"));
    for (const QString& cell : qAsConst(cells))
        row += QStringLiteral("<%1>%2</%1>").arg(tag, cell);
    row += QStringLiteral("</tr>");
    ++docRowCounter;
    return row;
}

QString Plugin_GuiItem_Widget::appendDocTableHeader(QStringList headers)
{
    docRowCounter = 0;
    return appendDocTableRow(std::move(headers), QStringLiteral("th"));
}

// --- Default items ----------------------------------------------------------------

QList<AbstractTreeItem*> Plugin_GuiItem_Widget::_defaultTemplates;
Plugin_GuiItem_Widget* Plugin_GuiItem_Widget::defaultCheckBoxWidget = nullptr;
Plugin_GuiItem_Widget* Plugin_GuiItem_Widget::defaultComboBoxWidget = nullptr;
Plugin_GuiItem_Widget* Plugin_GuiItem_Widget::defaultLineEditWidget = nullptr;

namespace {

// Keeps a clone of the template as the default item of its kind; a clone
// made from an earlier template of the same kind goes back to its plug-in.
void keepDefaultClone(Plugin_GuiItem_Widget*& slot, AbstractTreeItem* templateItem)
{
    auto* clone = dynamic_cast<Plugin_GuiItem_Widget*>(templateItem->clone());
    if (!clone)
        return;
    Plugin_GuiItem_Widget::releaseWidget(slot);
    slot = clone;
}

} // namespace

void Plugin_GuiItem_Widget::createDefaultTemplates()
{
    // A second call starts afresh instead of dropping the first set.
    deleteDefaultTemplates();
    GuiItemTemplates::getGuiItemTemplates(_defaultTemplates);
    for (AbstractTreeItem* templateItem : qAsConst(_defaultTemplates)) {
        templateItem->registerChilds(_defaultTemplates);
        const QString& type = templateItem->getObjectType();
        if (type == QLatin1String("checkBox"))
            keepDefaultClone(defaultCheckBoxWidget, templateItem);
        else if (type == QLatin1String("comboBox"))
            keepDefaultClone(defaultComboBoxWidget, templateItem);
        else if (type == QLatin1String("lineEdit"))
            keepDefaultClone(defaultLineEditWidget, templateItem);
    }
    if (!defaultCheckBoxWidget)
        qFatal("GuiItem item %s not found. Can not create default check box item. Check that the software has been "
               "properly installed.",
               "checkBox");
    if (!defaultComboBoxWidget)
        qFatal("GuiItem item %s not found. Can not create default combo box item. Check that the software has been "
               "properly installed.",
               "comboBox");
    if (!defaultLineEditWidget)
        qFatal("GuiItem item %s not found. Can not create default line edit item. Check that the software has been "
               "properly installed.",
               "lineEdit");
}

void Plugin_GuiItem_Widget::deleteDefaultTemplates()
{
    for (Plugin_GuiItem_Widget** slot : {&defaultCheckBoxWidget, &defaultComboBoxWidget, &defaultLineEditWidget}) {
        releaseWidget(*slot);
        *slot = nullptr;
    }
    const QList<AbstractTreeItem*> templates = std::exchange(_defaultTemplates, {});
    for (AbstractTreeItem* templateItem : templates)
        releaseWidget(templateItem);
}

// --- Editing the panel by drag and drop ---------------------------------------------
// The drag itself lives in ItemDrag, the rules in DropRules, the drop in
// PanelDrop, the payload in DragPayload; the item keeps its entry points
// and its requests to the project root.

std::unique_ptr<QMimeData> Plugin_GuiItem_Widget::createDragData(Plugin_GuiItem_Widget* item, const QPoint& offset)
{
    return ItemDrag::createData(item, offset);
}

// A drag's way through the code, in the order it meets it, and the room
// each step lives in:
// - Press: mousePressEvent (the item's frame) or filterFaceDrag (its own
//   widgets: held back until it moves the item, else replayed as a click)
//   call startDrag, which hands it to ItemDrag: the payload (DragPayload
//   writes it) and the drag's loop, run through PlatformDragOutcome::exec
//   as the tool box and the browser box run theirs.
// - Hover: DragHoverReset takes the frame from every item the drag left.
// - Over an item: dragEnterEvent/dragMoveEvent hand the event to
//   PanelDrop::answerDrag, which notes the buttons (PlatformDragPointer)
//   and asks filterDrop whether the item takes the drop there (DragPayload
//   reads the payload within its bounds, DropRules answers: edit mode,
//   kind, what a replace must hold and bind, a signal's type and keys) and
//   whether the moved item is doing something a move would end
//   (busyMoveRefusal); no shows the forbidden cursor, and a refused drag
//   gets no drop.
// - Release of a refused drag: one line says why, from DropLanding:
//   refusedMoveAt (ItemDrag, once its loop is over), refusedKindAt (the
//   tool box, at its drag's release) or refusedSignalDropAt and
//   refusedPayloadAt (RefusedSignalRelease
//   for a drag of this program at its release; ForeignDragRefusal for one
//   of another program, when its leave finds the buttons up over the
//   refusing item); DropLanding::landingAt finds the item as Qt would have.
//   Escape says nothing.
// - Drop: dropEvent -> PanelDrop::drop -> dropTemplate (a tool box kind;
//   with the right button a replace: swap -> ConfigHandler::onSwap,
//   moveTreeItemChildsTo), dropInstance (an item, taken whole or not at
//   all) or dropSignal; getInsertPosition (PanelDrop::insertPosition) says
//   where a new item goes. The item asks the project root through
//   addElement, swap and removeMe.
// - Outcome: a move dropped here is removed by ItemDrag once the drop is
//   over; one dropped in another program's window goes only when that
//   program claims the drag's ticket and says it has taken the item
//   (MoveClaims on this side, MoveClaim in PanelDrop::dropInstance on the
//   other).
// - After: DragHoverReset leaves the frame on the item under the pointer.
// - Tool box: a drop there deletes this program's own item; a refused
//   right-button replace is explained there by DropLanding::refusedKindAt.
void Plugin_GuiItem_Widget::startDrag(Plugin_GuiItem_Widget* item, QMouseEvent* event)
{
    ItemDrag::run(item, event);
}

void Plugin_GuiItem_Widget::emitAddElement(Plugin_GuiItem_Widget* container, const QDomNode& config, int index)
{
    emit addElement(container, config, DragPayload::itemVersion(), index);
}

void Plugin_GuiItem_Widget::emitSwap(Plugin_GuiItem_Widget* element, const QDomNode& config)
{
    emit swap(element, config, DragPayload::itemVersion());
}

void Plugin_GuiItem_Widget::emitRemoveMe()
{
    emit removeMe(this);
}

bool Plugin_GuiItem_Widget::filterDrop(const QMimeData* data, Qt::MouseButtons buttons,
                                       Plugin_GuiItem_Widget* source, Plugin_GuiItem_Widget* target,
                                       Qt::KeyboardModifiers modifiers)
{
    return DropRules::takes(this, data, buttons, source, target, modifiers);
}

QString Plugin_GuiItem_Widget::signalDropRefusal(const QMimeData* data, Qt::MouseButtons buttons,
                                                 Qt::KeyboardModifiers modifiers) const
{
    return DropRules::signalDropRefusal(this, data, buttons, modifiers);
}

QString Plugin_GuiItem_Widget::replaceRefusal(const QString& kind) const
{
    return DropRules::replaceRefusal(this, kind);
}

void Plugin_GuiItem_Widget::dragEnterEvent(QDragEnterEvent* event)
{
    PanelDrop::answerDrag(this, event);
}

void Plugin_GuiItem_Widget::dragMoveEvent(QDragMoveEvent* event)
{
    PanelDrop::answerDrag(this, event);
}

void Plugin_GuiItem_Widget::dropEvent(QDropEvent* event)
{
    PanelDrop::drop(this, event);
}

Plugin_GuiItem_Widget* Plugin_GuiItem_Widget::getInsertPosition(QPoint pos, int* index)
{
    return PanelDrop::insertPosition(this, pos, index);
}

Plugin_GuiItem_Widget* Plugin_GuiItem_Widget::getGuiElementFromWidget(QWidget* widget)
{
    for (QWidget* candidate = widget; candidate; candidate = candidate->parentWidget()) {
        if (auto* item = qobject_cast<Plugin_GuiItem_Widget*>(candidate))
            return item;
    }
    return nullptr;
}

// --- A replace's move of the children; what an item is doing and showing -----------

namespace {

// An item of a subtree that leaves the tree and comes back, with what
// leaving lets go of and the item itself does not keep.
struct MovingItem
{
    QPointer<Plugin_GuiItem_Widget> item;
    QString onClick;
};

// Lets a widget whose drawing was held draw again, marked for drawing as one
// area. Qt would mark each widget below it on its own, with the cost above.
// The widgets below are let draw first, without a mark; the widget's own
// mark covers them all.
void drawAgainAsOne(QWidget* widget)
{
    if (widget->isWindow() || !widget->parentWidget() || widget->parentWidget()->updatesEnabled()) {
        std::vector<QWidget*> below;
        const auto addChildren = [&below](const QWidget* parent) {
            for (QObject* child : parent->children()) {
                auto* childWidget = qobject_cast<QWidget*>(child);
                // One held on its own stays held, with all below it.
                if (childWidget && !childWidget->isWindow()
                    && !childWidget->testAttribute(Qt::WA_ForceUpdatesDisabled))
                    below.push_back(childWidget);
            }
        };
        addChildren(widget);
        while (!below.empty()) {
            QWidget* next = below.back();
            below.pop_back();
            next->setAttribute(Qt::WA_UpdatesDisabled, false);
            addChildren(next);
        }
    }
    widget->setUpdatesEnabled(true);
}

void collectMovingItems(AbstractTreeItem* item, std::vector<MovingItem>& moving)
{
    if (auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(item))
        moving.push_back({widget, widget->getKavrioProperty(keyOnClick).toString()});
    for (int index = 0; index < item->getTreeItemChildCount(); ++index)
        collectMovingItems(item->getTreeItemChildAt(index), moving);
}

} // namespace

int Plugin_GuiItem_Widget::releaseLaidOutChildren(const QList<AbstractTreeItem*>& children)
{
    if (floatLayout || !childLayout)
        return -1;
    QSet<const QWidget*> leaving;
    leaving.reserve(children.size());
    for (AbstractTreeItem* child : children) {
        if (auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(child))
            leaving.insert(widget);
    }
    // What else the layout holds (an item's own parts) stays.
    int first = -1;
    for (int index = childLayout->count() - 1; index >= 0; --index) {
        if (leaving.contains(childLayout->itemAt(index)->widget())) {
            delete childLayout->takeAt(index);
            first = index;
        }
    }
    return first;
}

void Plugin_GuiItem_Widget::restoreLaidOutChildren(int first)
{
    if (floatLayout || !childLayout || first < 0)
        return;
    // The children stand together in the layout, in their list's order.
    int index = first;
    for (Plugin_GuiItem_Widget* child : qAsConst(childItems)) {
        if (child->parentWidget() == childLayout->parentWidget())
            childLayout->insertWidget(index++, child);
    }
}

bool Plugin_GuiItem_Widget::moveTreeItemChildsTo(AbstractTreeItem* holder)
{
    const int count = getTreeItemChildCount();
    if (count == 0)
        return true;
    if (!holder || holder == this || !holder->acceptsTreeItemChilds())
        return false;
    QList<AbstractTreeItem*> children;
    for (int index = 0; index < count; ++index) {
        AbstractTreeItem* child = getTreeItemChildAt(index);
        if (!holder->acceptTreeItemChild(child) || !holder->isTreeItemChildEnabled(child))
            return false;
        children << child;
    }
    std::vector<MovingItem> moving;
    for (AbstractTreeItem* child : qAsConst(children))
        collectMovingItems(child, moving);
    // The child shown in front (a tab's page) is shown in front in its new
    // place too.
    Plugin_GuiItem_Widget* shown = shownChild();
    auto* widgetHolder = dynamic_cast<Plugin_GuiItem_Widget*>(holder);
    const auto showPage = [shown](Plugin_GuiItem_Widget* item) {
        if (shown && item)
            item->showChild(shown);
    };

    // Each child that leaves the item's widget makes its layout search all
    // its items for it, in vain once the child's item is gone: the square of
    // their number in all. The layout lets go of all of them first, from its
    // end, and takes back those that stay when the move is refused.
    const int laidOutAt = releaseLaidOutChildren(children);
    // A new holder placed in a shown window is shown by a call its layout
    // has posted: it is shown here, once all are in, with its drawing held
    // until the draws that showing each child posts have gone by. Else each
    // child would be marked for drawing on its own, and the next paint look
    // each one up among its siblings: the square of their number.
    QPointer<Plugin_GuiItem_Widget> showing;
    if (widgetHolder && widgetHolder->isHidden() && !widgetHolder->testAttribute(Qt::WA_WState_ExplicitShowHide)
        && widgetHolder->parentWidget() && widgetHolder->parentWidget()->isVisible()
        && widgetHolder->updatesEnabled()) {
        showing = widgetHolder;
        widgetHolder->setUpdatesEnabled(false);
    }

    bool done = false;
    {
        // The model moves their rows in two ranges, not one by one.
        const ChildRowsHold leaving(this);
        const ChildRowsHold arriving(holder);
        int moved = 0;
        while (moved < children.size() && children.at(moved)->setTreeItemParent(holder, -1))
            ++moved;
        done = moved == children.size();
        if (done) {
            showPage(widgetHolder);
        } else {
            // The refused child is back in its place; those before it follow,
            // in front of it. One that the item no longer takes stays in the
            // holder, which the caller then must not delete.
            restoreLaidOutChildren(laidOutAt);
            for (int index = 0; index < moved; ++index)
                children.at(index)->setTreeItemParent(this, index);
            showPage(this);
        }
    }

    // What left the tree binds again as a load binds it: through its click
    // text and its signal paths. An item that never left still has both.
    for (const MovingItem& entry : moving) {
        Plugin_GuiItem_Widget* item = entry.item.data();
        if (!item)
            continue;
        if (!entry.onClick.isEmpty() && item->onClickText.isEmpty())
            item->setKavrioProperty(keyOnClick, entry.onClick);
        if (!item->dataInPath.isEmpty() && item->inPort() && !item->inPort()->getSignal())
            emit item->map(item, true);
        if (!item->dataOutPath.isEmpty() && item->outPort() && !item->outPort()->getSignal())
            emit item->map(item, false);
    }
    if (showing) {
        showing->setVisible(true);
        // The children's first draws are asked for by events already
        // posted: the holder draws again once these have gone by.
        QMetaObject::invokeMethod(
            showing.data(), [holder = showing.data()] { drawAgainAsOne(holder); }, Qt::QueuedConnection);
    }
    return done;
}

QString Plugin_GuiItem_Widget::busyReason() const
{
    return QString();
}

namespace {

// The item itself or the first item below it that is busy, in tree order.
const Plugin_GuiItem_Widget* firstBusyItem(const AbstractTreeItem* item)
{
    const auto* widget = dynamic_cast<const Plugin_GuiItem_Widget*>(item);
    if (widget && !widget->busyReason().isEmpty())
        return widget;
    for (int index = 0; index < item->getTreeItemChildCount(); ++index) {
        if (const Plugin_GuiItem_Widget* busy = firstBusyItem(item->getTreeItemChildAt(index)))
            return busy;
    }
    return nullptr;
}

} // namespace

QString Plugin_GuiItem_Widget::awaitingAnswerRefusal(const QString& notDone) const
{
    // Held for another program that claimed it (or one above or in it):
    // moved or replaced now, it would end up in both programs once that
    // program says it has taken it.
    const auto* waiting = qobject_cast<const Plugin_GuiItem_Widget*>(MoveClaims::instance().beingTaken(this));
    if (!waiting)
        return QString();
    if (waiting == this)
        return QStringLiteral("%1 was not %2: its move into another program waits for that program's answer")
            .arg(DropWording::itemName(this), notDone);
    return QStringLiteral("%1 was not %2: the move of %3 into another program waits for that program's answer")
        .arg(DropWording::itemName(this), notDone, DropWording::itemName(waiting));
}

QString Plugin_GuiItem_Widget::busyMoveRefusal() const
{
    if (const QString waits = awaitingAnswerRefusal(QStringLiteral("moved")); !waits.isEmpty())
        return waits;
    const Plugin_GuiItem_Widget* busy = firstBusyItem(this);
    if (!busy)
        return QString();
    if (busy == this)
        return QStringLiteral("%1 was not moved: it %2").arg(DropWording::itemName(this), busyReason());
    return QStringLiteral("%1 was not moved: %2 in it %3")
        .arg(DropWording::itemName(this), DropWording::itemName(busy), busy->busyReason());
}

QVariantMap Plugin_GuiItem_Widget::faceState() const
{
    return QVariantMap();
}

void Plugin_GuiItem_Widget::takeFaceState(const QVariantMap&) {}

bool Plugin_GuiItem_Widget::receiptOnlyShows() const
{
    return false;
}

void Plugin_GuiItem_Widget::showSignalValue()
{
    const DataItem* signal = inputPort->getSignal();
    if (!signal)
        return;
    // A copy: the port keeps what it is handed as its latest value.
    Signal_Data current = signal->currentValue;
    if (current.isScalar())
        inputPort->setValueAsScalar(current, true);
    else
        inputPort->setValueAsByteArray(current);
}

Plugin_GuiItem_Widget* Plugin_GuiItem_Widget::shownChild() const
{
    return nullptr;
}

void Plugin_GuiItem_Widget::showChild(Plugin_GuiItem_Widget*) {}
