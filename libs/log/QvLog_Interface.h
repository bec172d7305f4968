#ifndef QVLOG_INTERFACE_H
#define QVLOG_INTERFACE_H

#include "qvlog_export.h"

#include <QString>

// The one operation every log sink offers. Sinks are handed across library
// borders, so the numeric values of Type are part of the binary interface.
class QVLOG_EXPORT QvLog_Interface
{
public:
    enum Type : unsigned int
    {
        Type_error = 0,
        Type_warning = 1,
        Type_info = 2,
        Type_append = 3,
        Type_debug = 4
    };

    virtual ~QvLog_Interface() = default;
    virtual void log(QvLog_Interface::Type type, const QString& text) = 0;
    // False for a sink that drops debug texts: callers need not compose them.
    virtual bool keepsDebug() const { return true; }
};

// The sink in use; the program stores its sink here before anything logs.
extern QVLOG_EXPORT QvLog_Interface* qvLog;

// Logs the debug text that `compose` returns, composing it only when the sink
// in use keeps debug texts: some are written at every binding of a port.
template <typename Compose>
void qvLogDebug(Compose&& compose)
{
    if (qvLog && qvLog->keepsDebug())
        qvLog->log(QvLog_Interface::Type_debug, compose());
}

#endif // QVLOG_INTERFACE_H
