/*
 * Holds the wait in one unlocked variable that all callers share.
 */
#include "AnswerWait.h"

namespace {

int waitSetting = AnswerWait::defaultMs;

} // namespace

int AnswerWait::milliseconds()
{
    return waitSetting;
}

void AnswerWait::setMilliseconds(int milliseconds)
{
    waitSetting = milliseconds;
}
