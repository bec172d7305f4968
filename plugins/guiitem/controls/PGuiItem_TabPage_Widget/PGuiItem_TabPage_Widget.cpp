/*
 * Implements a container that serves as one page of a tab widget and keeps the path of a script to
 * run when the page comes to the front. The constructor makes the page its own input widget, which
 * is the handle the owning tab uses to insert, find and remove it. Reloading pushes the title up
 * to the tab bar, while focus comes down from the owning tab through onFocus(). The script path is
 * handled here as a property; other properties go to the base.
 */
#include "PGuiItem_TabPage_Widget.h"

#include "KavrioProperty.h"
#include "KavrioProperty_RegexValidator.h"
#include "ScriptFile.h"
#include "Version.h"

#include <QBoxLayout>
#include <QTabWidget>

namespace {

const QString keyOnFocus = QStringLiteral("on-focus");

} // namespace

PGuiItem_TabPage_Widget::PGuiItem_TabPage_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("tabPage"), true, false, false, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_TabPage_Widget);
    displayName = QStringLiteral("Tab Page");
    // The project relays the scripts the page hands on to its executor.
    scriptRelay = true;
    // PGuiItem_Tab_Widget inserts getInputWidget() as the tab's content and compares it with the
    // shown widget to find the page, so this has to be the page itself.
    setInputWidget(this);

    setKavrioPropertyEnable(QStringLiteral("layout"), true);
    // A page always fills its tab.
    for (const char* key : {"visible", "data-in", "data-out", "auto-connect", "update-method", "pos-x", "pos-y",
                            "pos-width", "pos-hight"})
        setKavrioPropertyEnable(QString::fromLatin1(key), false);

    KavrioProperty* onFocus = appendProperty(
        new KavrioProperty(keyOnFocus, KavrioProperty::InputType_lineEdit, true, QString(), false, false));
    onFocus->setSupportedVersion(Version(QStringLiteral("2.37")), Version(-1, 0, 0));
    onFocus->setDoc(QStringLiteral("Path to a script file executed when the tab get the focus. The path must either "
                                   "be an absolute path, or relative to the directory containing the configuration "
                                   "file. The file extension is .script"));
    onFocus->setValidator(new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_scriptPath));

    if (KavrioProperty* styleSheet = kavrioProperty(QStringLiteral("style-sheet")))
        styleSheet->setDoc(QStringLiteral("Widget class: PGuiItem_TabPage_Widget<br/>See the <a "
                                          "href=':/help/stylesheet.html'>style sheet</a> page for more information "
                                          "on style sheet."));

    // Children go straight into the page: it is what the tab shows.
    childLayout = frameLayout;
    installEventFilter(this);
}

QSize PGuiItem_TabPage_Widget::minimumSizeHint() const
{
    const QSize hint = Plugin_GuiItem_Widget::minimumSizeHint();
    if (getTreeItemChildCount() > 0)
        return hint;
    // Only the height is raised, as a width of 0 never wins: with a line spacing of 16, a hint of
    // 20 x 30 becomes 20 x 48, and one of 20 x 60 stays.
    return hint.expandedTo(QSize(0, emptyRoomHeight(this)));
}

int PGuiItem_TabPage_Widget::emptyRoomHeight(const QWidget* widget)
{
    return 3 * widget->fontMetrics().lineSpacing();
}

void PGuiItem_TabPage_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
    const QString text = title();
    setWindowTitle(text);
    // Inside a tab widget the page sits in its page stack.
    QWidget* stack = parentWidget();
    // QTabWidget parents its pages to an inner stack, so the tab widget is the grandparent;
    // anywhere else the cast gives null and only the window title is set.
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (!tabs)
        return;
    // A page taken out of its tab can still have the stack as its parent; the index is then -1 and
    // no tab text is touched.
    const int index = tabs->indexOf(this);
    if (index >= 0)
        tabs->setTabText(index, text);
}

QVariant PGuiItem_TabPage_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (getKavrioProperty(name) == value)
        return value;
    if (name == keyOnFocus)
        onFocusPath = value.toString();
    else
        Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    raiseDataChanged();
    // Read back rather than echoed, so the caller gets the stored form: a number 5 given as the
    // path returns as the text "5".
    return getKavrioProperty(name);
}

QVariant PGuiItem_TabPage_Widget::getKavrioProperty(QString name) const
{
    if (name == keyOnFocus)
        return onFocusPath;
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

void PGuiItem_TabPage_Widget::setBasePath(QString path, bool copyExternal)
{
    // Copies a relative script that exists below the old folder; an
    // absolute path or a missing file stays where it is.
    if (copyExternal)
        saveExternal(ScriptFile::localName(onFocusPath), basePath, path);
    // Comes after the copy, which needs the old folder in basePath and the new one in path; path
    // is given away here.
    Plugin_GuiItem_Widget::setBasePath(std::move(path), copyExternal);
}

bool PGuiItem_TabPage_Widget::acceptsDataItem(DataItem*)
{
    return false;
}

AbstractTreeItem* PGuiItem_TabPage_Widget::createInstance()
{
    return new PGuiItem_TabPage_Widget(getPlugin());
}

QString PGuiItem_TabPage_Widget::getIconPath() const
{
    return getDocPath() + QStringLiteral("/tabPageImages/toolIcon.png");
}

bool PGuiItem_TabPage_Widget::acceptTreeItemParent(AbstractTreeItem* parent) const
{
    return parent && parent->getObjectType() == QLatin1String("tab");
}

void PGuiItem_TabPage_Widget::onFocus()
{
    // An empty path runs nothing; a file that cannot be read is reported by
    // the loader.
    QString path = onFocusPath;
    loadAndExecuteScript(path);
}
