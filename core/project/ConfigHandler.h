#ifndef CONFIGHANDLER_H
#define CONFIGHANDLER_H

#include "AbstractTreeItemQObject.h"
#include "QvLog_Interface.h"
#include "Version.h"
#include "qvkavrio_export.h"

#include <QDomNode>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class BrowserTreeModel;
class ComInterface;
class ConfigData;
class DataItem;
class DataItemPool;
class GuiItemPool;
class Plugin_GuiItem_Widget;
class ProtocolEngine;
class QDomDocument;
class ScriptExecutor;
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
    // Makes the browser model over the project tree (once); the root owns it.
    void createModel();
    // The signal with that path below the pool; null without a pool.
    DataItem* getDataItem(QString path);
    // A new, empty project that will be saved under the path; nothing is
    // written yet. The parent is not used.
    bool newFile(QWidget* parent, QString path);
    // Replaces the open project by the one in the file. False when the file
    // was refused (the project stays closed, without a path) or when a
    // section could not be imported (the others are open). The parent holds
    // the message boxes.
    bool load(QWidget* parent, QString path);
    // Writes the open project to its file; the old file stays as it was
    // when anything fails.
    bool save();
    // Moves the project, with the files it names by relative paths, to the
    // path and writes it there; a failure leaves the project where it was.
    bool saveAs(QString path);
    // Builds the sections from the children of the document's "root" element
    // (of the document element when there is none); false when one of them
    // was refused.
    bool importSections(QDomDocument* document, Version version);
    // Runs the before-close hooks (configuration script, panel items deepest
    // first, protocol engines, interface) and empties the project.
    void close();
    // Runs a text of the project's script language.
    void executeScript(QString script);
    // Runs a script file (an absolute path) of the project's script language.
    bool runScriptFile(const QString& path);
    // Sets a property on every panel item whose id matches the pattern.
    void guiById(QString idPattern, QString property, QString value);
    // Asks for the project in the file to be opened once the running script
    // has ended. Refused while a load runs its scripts, when that chain of
    // loads has opened the file already: a project whose after-load script
    // opens itself, or two that open each other, would never stop loading.
    void requestProjectLoad(const QString& path);

    QList<AbstractTreeItem*> children;
    QList<ProtocolEngine*> protocolEngines;
    DataItemPool* dataItemPool = nullptr;
    ComInterface* comInterface = nullptr;
    GuiItemPool* layout = nullptr;
    ConfigData* configData = nullptr;
    QWidget* mainWindow = nullptr;
    QWidget* userWidget = nullptr;
    QList<AbstractTreeItem*> systemObjectTemplates;
    // Items and signals with click or match actions; an entry becomes null
    // when its item or signal is deleted.
    QList<QPointer<Plugin_GuiItem_Widget>> guiItemsWithActions;
    QList<QPointer<DataItem>> signalsWithActions;
    QString filePath;
    QString projectDir;
    bool editModeEnabled = false;
    BrowserTreeModel* model = nullptr;
    Version version;
    // Whether the last load (or new project) refused a section or an item:
    // the tree reports each refusal with a critical message during import.
    bool loadHadErrors = false;
    // Whether the last load refused its file before closing the open
    // project, which then stays as it was.
    bool lastLoadKeptProject = false;

signals:
    void editMode(bool enabled);
    void saveEvent();
    void disableEditProperty();
    void enableEditProperty();
    void resetGui();
    void showCommUi();
    void loadProject(QString path);
    void loadStyleSheet(QString path);
    // The click events of an item, or the match events of a signal, have
    // changed.
    void clickActionsChanged(Plugin_GuiItem_Widget* element);
    void matchActionsChanged(DataItem* dataItem);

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
    std::unique_ptr<ScriptExecutor> scriptExecutor;
    // While a load runs (its after-load scripts included): the files the
    // chain of loads that began with a user's open has opened, and the
    // loads its scripts asked for that are still to come.
    bool loading = false;
    QStringList loadChain;
    QStringList chainedRequests;

    // Keeps the file as it is beside it as "<name>.bak" before the first save
    // over a file whose load refused something; false when that failed.
    bool keepRefusedFile();

    // The file of the last load that refused something, until it is first
    // saved over.
    QString fileWithRefusals;

    // Hands the signal pool (or none) to every section that reads it.
    void shareDataItemPool();
};

#endif // CONFIGHANDLER_H
