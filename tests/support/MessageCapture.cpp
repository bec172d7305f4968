/*
 * Collects Qt's messages through a static handler, which has no object of its own and so reaches
 * the innermost capture through a file-wide pointer. Captures nest like a stack, each remembering
 * the one outside it.
 */
#include "MessageCapture.h"

namespace {
MessageCapture* current = nullptr;
}

MessageCapture::MessageCapture()
    : outer(current)
{
    // Set before the handler is installed, so that its first message already has a capture to go
    // to.
    current = this;
    previous = qInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(previous);
    current = outer;
}

void MessageCapture::handler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Outer captures do not get the message, and it is not passed on to the previous handler.
    if (current)
        current->messages.append(qMakePair(type, text));
}

QStringList MessageCapture::texts(QtMsgType type) const
{
    QStringList result;
    for (const auto& message : messages)
        if (message.first == type)
            result << message.second;
    return result;
}

QStringList MessageCapture::texts() const
{
    QStringList result;
    for (const auto& message : messages)
        result << message.second;
    return result;
}

bool MessageCapture::contains(const QString& text) const
{
    return texts().contains(text);
}

bool MessageCapture::contains(QtMsgType type, const QString& text) const
{
    return texts(type).contains(text);
}
