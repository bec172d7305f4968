#ifndef KAVRIOTEST_NOINTERFACE_H
#define KAVRIOTEST_NOINTERFACE_H

#include <QObject>

// A Qt plug-in that loads as the program's test plug-in but whose root
// object lacks the test interface: "Run test" must do nothing with it.
class KavrioTest_NoInterface : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.kavrio.Test.NoInterface")
};

#endif // KAVRIOTEST_NOINTERFACE_H
