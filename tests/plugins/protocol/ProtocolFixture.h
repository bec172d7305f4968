#ifndef PROTOCOLFIXTURE_H
#define PROTOCOLFIXTURE_H

#include "LogCapture.h"
#include "MessageCapture.h"
#include "Plugin_Protocol_Core.h"
#include "SignalFixtures.h"
#include "TestProject.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// What the protocol kinds' project fixtures share: a project loaded by the
// real plug-ins, the captured Qt messages and log, owners that record what
// reaches a signal, and the plug-ins unloaded after each test. The kind's
// classes are reached through their headers: casts are static (the
// plug-in's type information stays in the plug-in), calls are virtual.
class ProtocolFixture : public ::testing::Test
{
protected:
    void TearDown() override;

    DataItem* signal(const QString& path) const { return project->signal(path); }
    // An owner attached to the signal for the rest of the test: it records
    // what reaches the signal and writes into it.
    RecordingOwner& owner(const QString& path);

    // The project's protocol core as the kind's class, or null when the
    // project has no core of that object type.
    template <class Core>
    Core* coreOf(const char* objectType) const
    {
        Plugin_Protocol_Core* made = project->core();
        if (!made || made->getObjectType() != QLatin1String(objectType))
            return nullptr;
        return static_cast<Core*>(made);
    }
    // The core's child at the index as the kind's target class, or null.
    template <class Target>
    static Target* targetOf(AbstractTreeItem* core, int index)
    {
        AbstractTreeItem* child = core ? core->getTreeItemChildAt(index) : nullptr;
        if (!child || child->getObjectType() != QLatin1String("target"))
            return nullptr;
        return static_cast<Target*>(child);
    }

    // Runs the event loop until the condition holds; false after the limit
    // (a guard against a hang, not a speed check). The kinds' fixtures offer
    // it as waitFor; the Generic tests keep a waitFor of their own.
    static bool runEventsUntil(const std::function<bool()>& done, int limitMs);

    MessageCapture messages;
    LogCapture log;
    std::unique_ptr<TestProject> project = std::make_unique<TestProject>();

private:
    std::vector<std::pair<QString, std::unique_ptr<RecordingOwner>>> owners;
};

#endif // PROTOCOLFIXTURE_H
