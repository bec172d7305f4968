#ifndef PROTOCOLPLUGIN_DUMMYLOG_H
#define PROTOCOLPLUGIN_DUMMYLOG_H

#include "QvLog_Interface.h"
#include "qvkavrio_export.h"

// Log sink that drops every line. Protocol cores log through it while the
// program has set no sink of its own, so core code never has to test for a
// missing sink.
class QVKAVRIO_EXPORT ProtocolPlugin_DummyLog : public QvLog_Interface
{
public:
    void log(QvLog_Interface::Type type, const QString& text) override;
};

#endif // PROTOCOLPLUGIN_DUMMYLOG_H
