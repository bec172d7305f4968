/*
 * Swallows each log call without touching its type or text.
 */
#include "ProtocolPlugin_DummyLog.h"

void ProtocolPlugin_DummyLog::log(QvLog_Interface::Type, const QString&)
{
}
