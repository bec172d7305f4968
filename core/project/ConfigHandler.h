#ifndef CONFIGHANDLER_H
#define CONFIGHANDLER_H

#include "AbstractTreeItemQObject.h"
#include "QvLog_Interface.h"
#include "Version.h"
#include "qvkavrio_export.h"

#include <QDomNode>
#include <QList>
#include <QString>

class BrowserTreeModel;
class ComInterface;
class ConfigData;
class DataItem;
class DataItemPool;
class GuiItemPool;
class Plugin_GuiItem_Widget;
class ProtocolEngine;
class QWidget;

// The root of an open project: one object for the whole run of the program.
// Its children are the project's sections (signal pool, panel, interface,
// protocol engines, configuration), each wired into the workbench as it
// arrives; it keeps the project's file path and folder and the edit mode,
// and its slots carry out what GUI items and signals ask for: binding,
// auto-connect, added, removed and swapped items, actions and scripts.
class QVKAVRIO_EXPORT ConfigHandler : public AbstractTreeItemQObject
{
    Q_OBJECT

public:
    ConfigHandler();
    ~ConfigHandler() override;

    // --- Tree item -----------------------------------------------------------
    void configureTreeItem(AbstractTreeItem* child) override;
    void unconfigureTreeItem(AbstractTreeItem* child) override;
    bool hasTreeItemChilds() const override;
    int getTreeItemChildCount() const override;
    AbstractTreeItem* getTreeItemChildAt(int index) const override;
    int indexOfTreeItemChild(AbstractTreeItem* child) const override;
    QString getTreeItemUniqueId() const override;
    // A clone of the section template whose kind is the element's tag.
    AbstractTreeItem* createTreeItem(QDomNode node) override;
    AbstractTreeItem* createInstance() override;
    bool isTreeItemChildEnabled(AbstractTreeItem* child) override;
    bool containsTreeItemChild(AbstractTreeItem* child) const override;
    void connectToAll() override;
    void disconnectFromAll() override;
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    QString getObjectGroup() override;

    // --- Project -------------------------------------------------------------
    void setEditMode(bool on);
    bool isEditMode() const { return editModeEnabled; }
    // The browser model over the project tree; none until the browser has one.
    void createModel();
    // The signal with that path below the pool; null without a pool.
    DataItem* getDataItem(QString path);
    // Project files: a new empty project at the path, a project read from
    // a file, the project written to its file or to another one.
    bool newFile(QWidget* mainWindow, QString path);
    bool load(QWidget* mainWindow, QString path);
    bool save();
    bool saveAs(QString path);
    // Runs the before-close hooks (configuration script, panel items deepest
    // first, protocol engines, interface) and empties the project.
    void close();
    // Runs a text of the project's script language.
    void executeScript(QString script);
    // Sets a property on every panel item whose id matches the pattern.
    void guiById(QString idPattern, QString property, QString value);

    QList<AbstractTreeItem*> children;
    QList<ProtocolEngine*> protocolEngines;
    DataItemPool* dataItemPool = nullptr;
    ComInterface* comInterface = nullptr;
    GuiItemPool* layout = nullptr;
    ConfigData* configData = nullptr;
    QWidget* mainWindow = nullptr;
    QWidget* userWidget = nullptr;
    QList<AbstractTreeItem*> systemObjectTemplates;
    QList<Plugin_GuiItem_Widget*> guiItemsWithActions;
    QList<DataItem*> signalsWithActions;
    QString filePath;
    QString projectDir;
    bool editModeEnabled = false;
    BrowserTreeModel* model = nullptr;
    Version version;
    // Whether the last load refused a section or an item.
    bool loadHadErrors = false;

signals:
    void editMode(bool enabled);
    void saveEvent();
    void disableEditProperty();
    void enableEditProperty();
    void resetGui();
    void showCommUi();
    void loadProject(QString path);
    void loadStyleSheet(QString path);

public slots:
    void onMap(Plugin_GuiItem_Widget* element, bool input);
    void onAutoConnect(Plugin_GuiItem_Widget* element, QString name);
    void onActionUpdated(Plugin_GuiItem_Widget* element);
    void onActionUpdated(DataItem* dataItem);
    void onAddElement(Plugin_GuiItem_Widget* parent, QDomNode config, Version version, int index);
    void onRemoveMe(Plugin_GuiItem_Widget* element);
    void onSwap(Plugin_GuiItem_Widget* element, QDomNode config, Version version);
    void onExecuteScript(QString script);
    void onMap(DataItem* dataItem);
    void onUpdateAutoConnect(DataItem* dataItem);
    void onLog(QvLog_Interface::Type type, QString text);

protected:
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override;
    void removeOneTreeItemChild(AbstractTreeItem* child) override;

private:
    // Hands the signal pool (or none) to every section that reads it.
    void shareDataItemPool();
};

#endif // CONFIGHANDLER_H
