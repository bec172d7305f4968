#ifndef CONFIGHANDLER_H
#define CONFIGHANDLER_H

#include "AbstractTreeItemQObject.h"
#include "Version.h"
#include "qvkavrio_export.h"

#include <QList>
#include <QString>

class BrowserTreeModel;
class ComInterface;
class ConfigData;
class DataItem;
class DataItemPool;
class Plugin_GuiItem_Widget;
class ProtocolEngine;
class QWidget;

// The root of an open project: one object for the whole run of the program,
// holding the project's sections as its children, its file path and folder,
// and the edit mode. So far the state and signals the central object uses;
// the sections, the project file and the requests of items and scripts come
// with the project tree.
class QVKAVRIO_EXPORT ConfigHandler : public AbstractTreeItemQObject
{
    Q_OBJECT

public:
    ConfigHandler();
    ~ConfigHandler() override;

    // --- Tree item -----------------------------------------------------------
    bool hasTreeItemChilds() const override;
    int getTreeItemChildCount() const override;
    AbstractTreeItem* getTreeItemChildAt(int index) const override;
    int indexOfTreeItemChild(AbstractTreeItem* child) const override;
    bool containsTreeItemChild(AbstractTreeItem* child) const override;
    QString getTreeItemUniqueId() const override;
    AbstractTreeItem* createInstance() override;
    void connectToAll() override;
    void disconnectFromAll() override;
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    QString getObjectGroup() override;

    // --- Project -------------------------------------------------------------
    void setEditMode(bool on);
    bool isEditMode() const { return editModeEnabled; }
    // The browser model over the project tree.
    void createModel();

    QList<AbstractTreeItem*> children;
    QList<ProtocolEngine*> protocolEngines;
    DataItemPool* dataItemPool = nullptr;
    ComInterface* comInterface = nullptr;
    // The panel root.
    Plugin_GuiItem_Widget* layout = nullptr;
    ConfigData* configData = nullptr;
    QWidget* mainWindow = nullptr;
    QWidget* userWidget = nullptr;
    QList<Plugin_GuiItem_Widget*> guiItemsWithActions;
    QList<DataItem*> signalsWithActions;
    QString filePath;
    QString projectDir;
    bool editModeEnabled = false;
    BrowserTreeModel* model = nullptr;
    Version version;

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
    // Runs a script of the project's script language; the language comes
    // with the script executor.
    void onExecuteScript(QString script);

protected:
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override;
    void removeOneTreeItemChild(AbstractTreeItem* child) override;
};

#endif // CONFIGHANDLER_H
