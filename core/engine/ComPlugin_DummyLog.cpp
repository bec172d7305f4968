/*
 * Ignores both arguments, so a call has no effect.
 */
#include "ComPlugin_DummyLog.h"

void ComPlugin_DummyLog::log(QvLog_Interface::Type, const QString&)
{
}
