/*
 * Gives protocol tests one recording owner per signal path, made on first use, and takes
 * everything down between tests.
 */
#include "ProtocolFixture.h"

#include "PluginManager.h"
#include "WaitLimits.h"

void ProtocolFixture::TearDown()
{
    // The order matters: owners are attached to the project's signals, and the project's core runs
    // plug-in code.
    owners.clear();
    project.reset();
    PluginManager::unloadAll();
}

RecordingOwner& ProtocolFixture::owner(const QString& path)
{
    for (auto& entry : owners)
        if (entry.first == path)
            return *entry.second;
    owners.emplace_back(path, std::make_unique<RecordingOwner>(path));
    RecordingOwner& made = *owners.back().second;
    DataItem* item = signal(path);
    EXPECT_NE(item, nullptr) << path.toStdString();
    if (item) {
        EXPECT_TRUE(made.attach(item)) << path.toStdString();
    }
    return made;
}

bool ProtocolFixture::runEventsUntil(const std::function<bool()>& done, int limitMs)
{
    return waitUntil(done, limitMs);
}
