#ifndef TESTINTERFACE_H
#define TESTINTERFACE_H

#include "qvkavrio_export.h"

#include <QtPlugin>

// The interface of the program's optional test plug-in: its "Run test"
// action calls runTest on the plug-in's root object.
class QVKAVRIO_EXPORT TestInterface
{
public:
    virtual ~TestInterface();
    virtual void runTest() = 0;
};

#define TestInterface_iid "org.kavrio.PluginInterface_Test.Interface"
Q_DECLARE_INTERFACE(TestInterface, TestInterface_iid)

#endif // TESTINTERFACE_H
