#ifndef COMPLUGIN_DUMMYLOG_H
#define COMPLUGIN_DUMMYLOG_H

#include "QvLog_Interface.h"
#include "qvkavrio_export.h"

// Log sink that drops every line. Communication plug-ins log through it while
// the program has set no sink of its own, so plug-in code never has to test
// for a missing sink.
class QVKAVRIO_EXPORT ComPlugin_DummyLog : public QvLog_Interface
{
public:
    void log(QvLog_Interface::Type type, const QString& text) override;
};

#endif // COMPLUGIN_DUMMYLOG_H
