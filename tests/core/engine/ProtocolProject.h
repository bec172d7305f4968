#ifndef PROTOCOLPROJECT_H
#define PROTOCOLPROJECT_H

#include "TreeItemGeneric.h"

#include <QDomNode>
#include <QString>

#include <memory>

class DataItem;
class DataItemPool;
class Plugin_Protocol_Core;
class ProtocolEngine;

// A project root as the workbench's configuration handler builds it, as far
// as the engine room needs it: it makes the sections of a project file
// ("signals" and "protocolEngine"), hands the signal pool to the engine and
// offers every new signal to the engine (onMap). Another section is one
// branch in createTreeItem and configureTreeItem.
class TestProjectRoot : public TreeItemGeneric
{
    Q_OBJECT

public:
    TestProjectRoot();
    ~TestProjectRoot() override;

    AbstractTreeItem* createTreeItem(QDomNode node) override;
    void configureTreeItem(AbstractTreeItem* item) override;
    void unconfigureTreeItem(AbstractTreeItem* item) override;
    AbstractTreeItem* createInstance() override;
    QString getObjectGroup() override;

    DataItemPool* pool = nullptr;
    ProtocolEngine* engine = nullptr;

public slots:
    // The signal pool connects every signal's map, updateAutoConnect and
    // actionUpdated here.
    void onMap(DataItem* dataItem);
    void onUpdateAutoConnect(DataItem* dataItem);
    void onActionUpdated(DataItem* dataItem);
};

// Loads project-file text into a TestProjectRoot the way the workbench
// does: each section element is imported below the root, then the load hook
// runs; closing runs the close hook and deletes the sections, last first.
class ProtocolProject
{
public:
    ProtocolProject();
    ~ProtocolProject();

    // The sections are the children of the text's root element. False when
    // the text is not XML.
    bool load(const QString& xml);
    void close();

    // Signal by its dotted path below "signals"; null when there is none.
    DataItem* signal(const QString& path) const;
    DataItemPool* pool() const { return root->pool; }
    ProtocolEngine* engine() const { return root->engine; }
    Plugin_Protocol_Core* core() const;

    std::unique_ptr<TestProjectRoot> root;
};

#endif // PROTOCOLPROJECT_H
