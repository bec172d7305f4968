#ifndef KAVRIOTEST_RECORDER_H
#define KAVRIOTEST_RECORDER_H

#include "TestInterface.h"

#include <QObject>

// Stands in for the program's optional test plug-in: each runTest adds one
// to the application's dynamic property "kavrioTestRuns", so a test sees
// every call the window makes.
class KavrioTest_Recorder : public QObject, public TestInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TestInterface_iid)
    Q_INTERFACES(TestInterface)

public:
    void runTest() override;
};

#endif // KAVRIOTEST_RECORDER_H
