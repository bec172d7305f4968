#ifndef PLUGIN_GUIITEM_WIDGET_H
#define PLUGIN_GUIITEM_WIDGET_H

#include "AbstractTreeItem.h"
#include "QvLog_Interface.h"
#include "Signal_PortOwner.h"
#include "Version.h"
#include "qvkavrio_export.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QDomNode>
#include <QElapsedTimer>
#include <QFrame>
#include <QList>
#include <QMouseEvent>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <memory>
#include <optional>

class DataItem;
class DataItemPool;
class PluginInterface_GuiItem;
class QAction;
class QBoxLayout;
class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMimeData;
class Signal_PortIn;
class Signal_PortOut;

// Base of every item a user places on the panel: a frame on screen, a node of
// the project tree (properties, children, XML form) and the owner of one
// input and one output signal port. It carries the properties every item
// shares, binds its ports to the signals its paths name, formats values and
// refreshes what it shows at most once per screen frame.
//
// A new item kind derives from it, installs its inner widget as the input
// widget, answers acceptsDataItem and createInstance, receives values through
// the Signal_PortOwner receivers and, when a value should show, stores the
// text and calls requestRefresh(); refreshDisplay() then puts it on screen.
class QVKAVRIO_EXPORT Plugin_GuiItem_Widget : public QFrame, public AbstractTreeItem, public Signal_PortOwner
{
    Q_OBJECT

public:
    // The names of the properties that bind the widget to signals: the
    // input signal, the output signal, and the signal that sets either or
    // both by its access rights.
    static const QString propertyDataIn;
    static const QString propertyDataOut;
    static const QString propertyAutoConnect;

    enum EnabledMode : quint8
    {
        EnabledMode_disabled = 0,
        EnabledMode_enabled = 1,
        EnabledMode_definedByConnection = 2
    };

    enum FormatMode : int
    {
        FormatMode_default = 0,
        FormatMode_hex = 1,
        FormatMode_custom = 2
    };

    Plugin_GuiItem_Widget(PluginInterface_GuiItem* plugin, QString objectType, bool treeFlag, bool withTitle,
                          bool withUnit, QString layoutDirection);
    ~Plugin_GuiItem_Widget() override;

    // --- Signal binding ------------------------------------------------------
    // Replace the port by one of the signal's type and connect it (null
    // unbinds). False, with the reason reported, when the signal's type is
    // not accepted, it makes no port, the port refuses it, or the old
    // connection could not be undone; the item always keeps a port.
    bool connectInput(DataItem* signal) override;
    bool connectOutput(DataItem* signal) override;
    // Drop the port's connection, whichever signal is named.
    bool disconnectInput(DataItem* signal) override;
    bool disconnectOutput(DataItem* signal) override;
    // Re-applies title, unit and enabled state from the bindings.
    void reload() override;
    // "<tree id>(title=…, data-in=…, data-out=…)", used in every message.
    QString name() const override;
    // Echo only when the two ports are bound to different signals.
    bool isEcho() override;
    int inputPortBufferDepth() override;
    Signal_PortIn* inPort() override;
    Signal_PortOut* outPort() override;

    // --- Properties ----------------------------------------------------------
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // Bound to a signal by the user, an item that only shows its signal
    // shows the signal's current value at once, writing nothing.
    QVariant setKavrioPropertyByUser(const QString& name, const QVariant& value) override;
    void onImportPropertyDone() override;
    QString getObjectGroup() override;
    Plugin_GuiItem_Widget* clone() override;
    virtual void setBasePath(QString path, bool flag);
    QString getLayoutDirection() const;
    virtual void setLayoutDirection(QString direction);
    virtual bool wantsSaveEvent();
    // The item's current value as text.
    virtual QString getValue();
    virtual void emptyHook();
    virtual void afterConfigurationLoad();
    virtual void beforeConfigurationClose();
    // The widget children are placed in.
    virtual QWidget* getContainer();
    // Whether this kind of item can show or write a signal of that type.
    virtual bool acceptsDataItem(DataItem* signal) = 0;
    virtual bool isLayoutRoot();
    virtual QWidget* childWidgetAt(const QPoint& point);

    // --- Tree item -----------------------------------------------------------
    bool hasTreeItemChilds() const override;
    int getTreeItemChildCount() const override;
    AbstractTreeItem* getTreeItemChildAt(int index) const override;
    int indexOfTreeItemChild(AbstractTreeItem* item) const override;
    AbstractTreeItem* findTreeItemByShortId(QString shortId) const override;
    QString getTreeItemUniqueId() const override;
    void deleteTreeItem(AbstractTreeItem* item) const override;
    bool containsTreeItemChild(AbstractTreeItem* item) const override;
    void notifyStartEditProperty() override;
    void notifyStopEditProperty() override;
    void notifyBeforeRowRemoved(AbstractTreeItem* child) override;
    void notifyAfterRowInserted(AbstractTreeItem* child) override;
    void connectToAll() override;
    void disconnectFromAll() override;
    // Paths and captions name GUI items by their tree id (the kind), as
    // their unique id is empty.
    QString getTreeItemFullInfoPath() const override;
    QString getTreeItemShortInfoPath() const override;
    // The title, cut to 23 characters and "..." from 26 characters on.
    QString getCaptionText() const override;
    // Its kind, then its title or id (DropWording::itemName).
    QString getItemName() const override;
    // Leaves "custom-settings-dialog" out of saved projects, and the data
    // paths too while an auto-connect path decides them.
    AbstractTreeItemExportFilter* createExportFilter() override;

    // --- Walks over the item and its descendants -------------------------------
    // Hooks of the project: after a load the item before its children, before
    // a close the children first.
    void executeAfterConfigurationLoad();
    void executeBeforeConfigurationClose();
    // Warns of every data path that found no signal; true when all did.
    bool checkConnectionsRecursive();
    // Binds the ports whose paths name the signal that has become available.
    void mapRecursive(DataItem* item, QString& path);
    // Re-binds the ports of items that auto-connect to `path`, following the
    // signal's access rights.
    void updateAutoConnectRecursive(DataItem* item, QString& path);
    void updateBasePathRecursive(QString& path, bool flag);
    // Applies the style sheet ("[:CWD:]" standing for the base path) to the
    // item and its descendants.
    void refreshStyle();

    // --- Help pages ------------------------------------------------------------
    // One HTML table row, the rows alternating in colour.
    QString appendDocTableRow(QStringList cells, QString tag);
    // The header row; restarts the alternation.
    QString appendDocTableHeader(QStringList headers);

    // --- Scripts ---------------------------------------------------------------
    // Reads a script file (relative paths below the base path) and hands its
    // text on through executeScript.
    void loadAndExecuteScript(QString& path);

    // --- Editing the panel by drag and drop ----------------------------------
    // In edit mode the user builds the panel with the mouse: a tool box kind
    // ("application/kavrio-init") becomes a new item, an item of the panel
    // ("application/kavrio-instance") is moved or copied, a browser signal
    // ("application/kavrio-signal") becomes a bound item or binds one. The
    // item never changes the tree itself: it asks the project root through
    // addElement, swap and removeMe. The drag runs in ItemDrag, the drop in
    // PanelDrop, the rules are DropRules' and the payload DragPayload's (see
    // the comment above startDrag).

    // The payload of a drag of the item, owned by the caller: under
    // "application/kavrio-instance" its XML text (file format 2.38), then
    // the offset; then, only when there is anything to carry, the line that
    // refuses a move of it (busyMoveRefusal) and the face states of its
    // subtree in tree order as a JSON array. Null when the item exports
    // nothing.
    static std::unique_ptr<QMimeData> createDragData(Plugin_GuiItem_Widget* item, const QPoint& offset);
    // Drags the item (event: the press that starts it, or null). A drag that
    // ends as a move removes the item, its copy having been added where it
    // was dropped: from the event loop, once the press is delivered, and
    // only when the item still exists. A move into another program's window
    // removes it only once that program has claimed this drag and said it
    // took the item (MoveClaims).
    static void startDrag(Plugin_GuiItem_Widget* item, QMouseEvent* event);
    // Whether the data may be dropped on this item with these buttons (and,
    // for a signal, these keys, which choose what it binds); source is the
    // dragged item (null for other drags), target the item under the
    // pointer.
    bool filterDrop(const QMimeData* data, Qt::MouseButtons buttons, Plugin_GuiItem_Widget* source,
                    Plugin_GuiItem_Widget* target, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A replace never deletes what the replaced item holds: the items move
    // into the new one, so an item that holds items gives way only to a
    // kind that can hold each of them, and only where its place takes that
    // kind. Nor does it lose a binding: the kind must take every signal the
    // item is bound to, the same way, and an auto-connect must still bind
    // something. Empty when the kind may take the item's place; else the one
    // line that tells the user why not.
    QString replaceRefusal(const QString& kind) const;
    // A browser signal dropped on this item binds it (right button) or
    // places a new item for it (any other): only a signal of this project,
    // of a type the item takes, through a binding the item has, and only
    // when the drop binds something. Empty when the drop may go ahead; else
    // the one line that tells the user why not.
    QString signalDropRefusal(const QMimeData* data, Qt::MouseButtons buttons,
                              Qt::KeyboardModifiers modifiers) const;
    // Moves everything the item holds into holder, in order and whole. The
    // items leave the tree and come back in, so what leaving lets go of
    // (click actions, signal bindings) is taken up again. The child shown in
    // front (a tab's current page) stays in front, shown as an edit. False
    // when holder refuses one of them: every item is back here in its place,
    // except one that could not go back, which stays in holder.
    bool moveTreeItemChildsTo(AbstractTreeItem* holder);
    // Deletes the child items while the item stays ("Remove all childs"):
    // first first, with the item's drawing held until the last has gone,
    // then drawn again once.
    void removeChildItems();

    // --- What an item is doing and showing, through a move or a replace ----
    // A move rebuilds the item (and all it holds) from its text where it is
    // dropped, and a replace deletes it: what the item is doing would end
    // without a word. An item that is doing something the new one can not
    // take on (recording into a file, serving a connected program) says so
    // here, and the gesture is refused; else it may go.
    // Empty while the item may be moved or replaced; else why not, as it
    // reads after the item's name ("is logging"). A container that takes
    // none of its kinds for the while (a logger that is logging) gives the
    // same reason for turning a child down.
    virtual QString busyReason() const;
    // The line that tells why a move of the item is refused: a move of it,
    // of one above it or of one in it into another program that waits for
    // that program's answer (awaitingAnswerRefusal), else the first item of
    // its subtree (itself first) that is busy; empty when none is.
    QString busyMoveRefusal() const;
    // The line that refuses a gesture of the item (`notDone`: "moved",
    // "replaced") because it, one above it or one in it is held for another
    // program that claimed its move and has not said yet that it took it
    // (MoveClaims). Empty when none is.
    QString awaitingAnswerRefusal(const QString& notDone) const;
    // What the user set on the item's face and sees, which its properties do
    // not hold (Run/Stop, zoom, a frozen trace, a tab's current page). The
    // item that takes the place of a moved one, or of one replaced by its
    // own kind, takes it; values are plain numbers, texts and flags, so
    // that they travel to another program too. Empty in the base.
    virtual QVariantMap faceState() const;
    virtual void takeFaceState(const QVariantMap& state);
    // True for kinds that only show the values they receive (a label, a
    // field, a gauge): an item of such a kind shows its signal's current
    // value at once wherever a gesture binds it (a move, a copy, a signal
    // dropped on it or from the browser, a replace). Kinds whose receipt goes
    // somewhere (a file, a pipe, a plot's points) answer false and wait for
    // the signal's next change.
    virtual bool receiptOnlyShows() const;
    // Hands the input signal's current value to the item as a change of the
    // signal hands it, under the item's update rule. Nothing is written.
    void showSignalValue();
    // The child shown in front of the others (a tab's current page); null
    // where every child shows.
    virtual Plugin_GuiItem_Widget* shownChild() const;
    // Shows the child in front, as an edit: nothing set to run when a child
    // is shown runs. Nothing for a child the item does not show.
    virtual void showChild(Plugin_GuiItem_Widget* child);
    // Where an item dropped at pos (the item's coordinates) goes: the
    // container returned, at *index among its children (-1: at the end).
    Plugin_GuiItem_Widget* getInsertPosition(QPoint pos, int* index);
    // The widget when it is a GUI item, else its nearest GUI item ancestor;
    // null when there is none.
    static Plugin_GuiItem_Widget* getGuiElementFromWidget(QWidget* widget);

    // --- Default items for signals dropped on the panel ------------------------
    // Collects the templates of all GUI item plug-ins and clones the check box,
    // combo box and line edit kinds; stops the program when one is missing.
    static void createDefaultTemplates();
    // Hands the clones and the templates back to their plug-ins.
    static void deleteDefaultTemplates();
    // Hands an item back to the plug-in that made it; one the core made
    // itself (the panel root) is deleted.
    static void releaseWidget(AbstractTreeItem* item);
    static QList<AbstractTreeItem*> _defaultTemplates;
    static Plugin_GuiItem_Widget* defaultCheckBoxWidget;
    static Plugin_GuiItem_Widget* defaultComboBoxWidget;
    static Plugin_GuiItem_Widget* defaultLineEditWidget;

    // Key capture, the edit-mode press hook and, in edit mode, dragging the
    // item by its face, for the objects the item watches (item kinds install
    // the item on themselves and their widgets).
    bool eventFilter(QObject* watched, QEvent* event) override;

    // --- Binding helpers -----------------------------------------------------
    QString getNameIn() const { return dataInPath; }
    QString getNameOut() const { return dataOutPath; }
    // The item's own title, else the input signal's, else the output's.
    QString title() const;
    // The unit of the input signal, else of the output signal.
    QString unit() const;
    // The effective format mode: the item's own, else the input signal's,
    // else the output signal's.
    int format() const;
    // Enables only the input widget; the frame stays as it is.
    void setEnabled(bool enabled);
    void setCaputreKey(bool on);
    void log(QvLog_Interface::Type type, const QString& text);
    QWidget* getInputWidget() const { return inputWidget; }
    Plugin_GuiItem_Widget* getParentGuiElement() const { return parentGuiItem; }
    PluginInterface_GuiItem* getPlugin() const { return plugin; }
    const QList<Plugin_GuiItem_Widget*>& getChildItems() const { return childItems; }
    // Whether the item hands the scripts it runs to the project.
    bool hasScriptRelay() const { return scriptRelay; }
    // The "clickEvent:" entries of the on-click text.
    const QStringList& getClickEvents() const { return clickEvents; }
    DataItemPool* getDataItemPool() const { return dataItemPool; }
    void setDataItemPool(DataItemPool* pool) { dataItemPool = pool; }
    const QString& getBasePath() const { return basePath; }
    bool isFloatLayout() const { return floatLayout; }
    QBoxLayout* getChildLayout() const { return childLayout; }

    // What the panel the item is placed on keeps of the item's links with
    // the project root: the roots whose edit-mode and save signals reach it.
    struct RootLinks
    {
        QPointer<QObject> editMode;
        QPointer<QObject> saveEvent;
    };
    RootLinks& rootLinks() { return links; }

    // --- Value formatting ----------------------------------------------------
    QString getFormatedValue(unsigned long long value);
    QString getFormatedValue(long long value);
    QString getFormatedValue(float value);
    // Makes the format-* properties writable where they apply.
    void updatePropertiesState();

    // --- Child layout --------------------------------------------------------
    // A box layout with spacing 1 and margins 1 on `parent`: top to bottom for
    // "vertical", left to right otherwise; any text but "vertical" and
    // "horizontal" makes the item float.
    QBoxLayout* createLayout(QWidget* parent, QString direction);

signals:
    void clicked();
    void map(Plugin_GuiItem_Widget* element, bool input);
    void autoConnect(Plugin_GuiItem_Widget* element, QString name);
    void actionUpdated(Plugin_GuiItem_Widget* element);
    void executeScript(QString script);
    void startEditProperty(AbstractTreeItem* item);
    void stopEditProperty(AbstractTreeItem* item);
    void addElement(Plugin_GuiItem_Widget* parent, QDomNode config, Version version, int index);
    void removeMe(Plugin_GuiItem_Widget* element);
    void swap(Plugin_GuiItem_Widget* element, QDomNode config, Version version);
    void afterRowInserted(AbstractTreeItem* parent, AbstractTreeItem* item);
    void beforeRowRemoved(AbstractTreeItem* parent, AbstractTreeItem* item);

public slots:
    // Writes the check state (any non-zero state is true) to the output.
    void onStateChanged(int value);
    void onSetEditMode(bool enabled);
    virtual void onSave();
    void disconnectAllPorts(bool input, bool output);
    // Writes the bytes to the output signal, when one is bound.
    void onReadyRead(QByteArray data);
    void onAutoGet(bool checked);
    void onSingleGet();

protected:
    bool insertTreeItemChild(int index, AbstractTreeItem* item) override;
    void removeOneTreeItemChild(AbstractTreeItem* item) override;
    void setTreeItemParentValue(AbstractTreeItem* parent) override;
    // Deletes the child items, first first, as the item itself goes: its
    // widgets stop drawing and its layout is emptied first.
    void deleteChildItems();
    // Takes the children's items out of the child layout, leaving what else
    // it holds; returns the layout index of the first, -1 when none was
    // there. restoreLaidOutChildren puts the children still here back from
    // that index, in their order.
    int releaseLaidOutChildren(const QList<AbstractTreeItem*>& children);
    void restoreLaidOutChildren(int first);

    // Asks for one refreshDisplay(): at the next pass of the event loop, or,
    // when the last refresh is less than a screen frame ago, one frame after
    // it. Any number of requests until then give one refresh, so a signal
    // written at 10 kHz repaints the item at screen rate with its newest
    // value.
    void requestRefresh();
    // Puts the newest value on screen; item kinds that show values override
    // it. Nothing here.
    virtual void refreshDisplay();

    // Rebuilds click value and click events from the on-click text.
    virtual void setOnClick(QString text);
    // A press on a watched object; in edit mode it opens the item's
    // properties for editing.
    virtual void onEventFilterMouseButtonPress(QMouseEvent* event);
    // Offers the input signal's get requests.
    void contextMenuEvent(QContextMenuEvent* event) override;
    // In edit mode a press drags the item (never the panel root); otherwise
    // the press goes on to the parent.
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Installs the item kind's inner widget.
    void setInputWidget(QWidget* widget) { inputWidget = widget; }
    // In edit mode a press on one of the item's watched widgets is held back
    // until it is clear whether it moves the item (then the widget never
    // sees it) or is a click (then the widget gets press and release). A
    // widget that answers edit-mode presses itself gets them at once.
    void passFacePresses(QWidget* widget);
    // Every control of the item's own (a button, a check box, a field, a
    // combo box, a slider, a spin box) is one of its watched widgets in edit
    // mode, whatever kind of item it is part of: a press on it moves the
    // item, a click uses it. Run when edit mode comes on, so that the
    // controls an item made since are watched too.
    void watchControls();
    void watchControlsIn(QWidget* parent);
    // The unit label's text for a unit: in parentheses. Kinds that show the
    // unit bare answer it as it is.
    virtual QString unitLabelText(const QString& unit) const;
    // True while the item lets go of its signals only to be deleted right
    // after: what it shows is not brought up to date any more.
    bool isLeavingForGood() const { return leavingForGood; }
    void timerEvent(QTimerEvent* event) override;

    QStringList clickEvents;
    QBoxLayout* frameLayout = nullptr;
    QBoxLayout* childLayout = nullptr;
    bool floatLayout = false;
    int posX = 5;
    int posY = 20;
    int posWidth = 100;
    int posHeight = 25;
    QByteArray clickValue;
    Signal_PortIn* inputPort = nullptr;
    Signal_PortOut* outputPort = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* unitLabel = nullptr;
    QWidget* inputWidget = nullptr;
    QString dataInPath;
    QString dataOutPath;
    QString autoConnectPath;
    QString titleText;
    QVariant userData;
    QString onClickText;
    quint8 enabledMode = EnabledMode_definedByConnection;
    bool visibleFlag = true;
    int formatMode = FormatMode_default;
    QString formatString = QStringLiteral("%1");
    int fieldWidth = 0;
    int base = 10;
    QChar fillChar;
    int precision = -1;
    char floatFormat = 'g';
    bool captureKey = false;
    int docRowCounter = 0;
    bool editMode = false;
    PluginInterface_GuiItem* plugin;
    bool scriptRelay = false;
    QString basePath;
    // The context menu's actions, made when the menu first opens.
    QAction* autoGetAction = nullptr;
    QAction* singleGetAction = nullptr;
    QString styleSheetText;
    DataItemPool* dataItemPool = nullptr;
    QList<Plugin_GuiItem_Widget*> childItems;
    Plugin_GuiItem_Widget* parentGuiItem = nullptr;

private:
    // The drop rules read what an item binds and whether it is edited; the
    // drag and the drop send the item's requests to the project root.
    friend class DropLanding;
    friend class DropRules;
    friend class ItemDrag;
    friend class MoveClaims;
    friend class PanelDrop;

    void appendCommonProperties();
    // The item's requests to the project root, made for a drag or a drop;
    // items travel in the version DragPayload::itemVersion names.
    void emitAddElement(Plugin_GuiItem_Widget* container, const QDomNode& config, int index);
    void emitSwap(Plugin_GuiItem_Widget* element, const QDomNode& config);
    void emitRemoveMe();
    void onRefreshTimer();
    // The format string with its place marker replaced by `value`, or the
    // string as it is when it holds no marker.
    QString applyFormatString(const QString& value) const;

    // Makes the context menu's actions.
    void createGetActions();

    // Presses, moves and releases on the item's own widgets (a button or
    // slider filling the item): in edit mode a press there that moves past
    // the drag distance drags the item. True when the event is used up.
    bool filterFaceDrag(QObject* watched, QEvent* event);
    // Hands the held-back press to its widget; false when there was none,
    // or the widget (or the item) did not outlive it.
    bool replayFacePress();

    // Whether the format string holds a place marker for QString::arg.
    bool formatHasMarker = true;
    bool leavingForGood = false;
    // A timer of the item itself rather than a QTimer: one object and one
    // connection less for every item of a panel.
    QBasicTimer refreshTimer;
    QElapsedTimer sinceRefresh;
    RootLinks links;
    // A press in edit mode on one of the item's own widgets, held back until
    // it is released (then the widget gets it) or drags the item (then the
    // widget never sees it): the event as it came, and where it was in the
    // item's coordinates.
    struct FacePress
    {
        QPointer<QWidget> widget;
        // The widget had the press at once (see passFacePresses).
        bool passed = false;
        // The press gave the widget the keyboard focus, which it did not
        // have before.
        bool tookFocus = false;
        QPoint itemPos;
        std::optional<QMouseEvent> event;
    };
    FacePress facePress;
    // The widget of the item that a press has just given the keyboard focus
    // (Qt gives it before any filter sees the press); taken up by that
    // press.
    QPointer<QWidget> focusFromPress;
    // The press that starts the drag running gave the focused control its
    // focus: the drag takes it back as if it never had it. Otherwise the
    // control was in use before, and its edit ends as a focus-out ends it.
    bool dragPressTookFocus = false;
    // The widget a held-back press is being handed to, while it is.
    QPointer<QWidget> replayedPress;
    // The item's own widgets that get their presses at once in edit mode.
    QVector<QWidget*> facePressesPassed;
    // The item's own controls that it watches itself; see watchControls.
    QVector<QPointer<QWidget>> watchedControls;
};

#endif // PLUGIN_GUIITEM_WIDGET_H
