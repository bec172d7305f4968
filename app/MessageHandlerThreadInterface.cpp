/*
 * Construction alone posts the message to the main window's event queue.
 */
#include "MessageHandlerThreadInterface.h"

#include "MainWindow.h"
#include "MessageHandler.h"

MessageHandlerThreadInterface::MessageHandlerThreadInterface(QString text, bool criticalDialog)
    : QObject(nullptr)
{
    // The read lock forwardMessage holds keeps this pointer valid through the emit.
    if (!g_mainWindow)
        return;
    connect(this, &MessageHandlerThreadInterface::message, g_mainWindow, &MainWindow::onMessage,
            Qt::QueuedConnection);
    emit message(text, criticalDialog);
}
