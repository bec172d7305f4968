/*
 * Keeps the run count on the application object; an unset property counts as 0.
 */
#include "KavrioTest_Recorder.h"

#include <QCoreApplication>
#include <QVariant>

void KavrioTest_Recorder::runTest()
{
    QCoreApplication* application = QCoreApplication::instance();
    application->setProperty("kavrioTestRuns", application->property("kavrioTestRuns").toInt() + 1);
}
