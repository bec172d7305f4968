#ifndef TESTPROJECT_H
#define TESTPROJECT_H

#include "TreeItemGeneric.h"

#include <QDomNode>
#include <QString>

#include <memory>

class ComInterface;
class DataItem;
class DataItemPool;
class DataMessageHandler;
class Plugin_Com_Port;
class Plugin_Protocol_Core;
class ProtocolEngine;

// A project root as the workbench's project handler builds it, as far as the
// engine room needs it. It makes the sections of a project file ("signals",
// "interface" and "protocolEngine"), hands the signal pool to the interface
// and the engine, and offers every new signal first to the interface's data
// handler and then to the protocol engine (onMap). The workbench's GUI items
// are not there.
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
    ComInterface* comInterface = nullptr;
    ProtocolEngine* engine = nullptr;

public slots:
    // The signal pool connects every signal's map, updateAutoConnect and
    // actionUpdated here.
    void onMap(DataItem* dataItem);
    void onUpdateAutoConnect(DataItem* dataItem);
    void onActionUpdated(DataItem* dataItem);
};

// Loads project-file text into a TestProjectRoot the way the workbench does:
// each section element is imported below the root, then the load hooks of
// the interface and the engine run; closing runs their close hooks and
// deletes the sections, last first.
class TestProject
{
public:
    TestProject();
    ~TestProject();

    // The sections are the element children of the text's root element.
    // False when the text is not XML or a section is not one of the three.
    bool load(const QString& xml);
    void close();

    // Signal by its dotted path below "signals"; null when there is none.
    DataItem* signal(const QString& path) const;
    DataItemPool* pool() const { return root->pool; }
    ComInterface* comInterface() const { return root->comInterface; }
    // The interface's port and data message handler; null when missing.
    Plugin_Com_Port* port() const;
    DataMessageHandler* handler() const;
    ProtocolEngine* engine() const { return root->engine; }
    Plugin_Protocol_Core* core() const;

    std::unique_ptr<TestProjectRoot> root;
};

// A "signals" section with what the test protocol ("PProtocol_Test::test")
// uses by default: "x" travels as the line "x=<n>\n" from "txStream" and
// back from "rxStream", lines it cannot decode go to "rxOther"; "y" is a
// second value signal.
extern const char* const testProtocolSignals;

#endif // TESTPROJECT_H
