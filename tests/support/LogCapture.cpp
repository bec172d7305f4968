/*
 * Puts itself in place of the qvLog sink and keeps each line with its type.
 */
#include "LogCapture.h"

LogCapture::LogCapture()
    : previous(qvLog)
{
    qvLog = this;
}

LogCapture::~LogCapture()
{
    // Captures that overlap must end in reverse order, or qvLog is set back to one already
    // destroyed.
    qvLog = previous;
}

void LogCapture::log(QvLog_Interface::Type type, const QString& text)
{
    lines.append(qMakePair(type, text));
}

QStringList LogCapture::texts(QvLog_Interface::Type type) const
{
    QStringList result;
    for (const auto& line : lines)
        if (line.first == type)
            result << line.second;
    return result;
}

QStringList LogCapture::texts() const
{
    QStringList result;
    for (const auto& line : lines)
        result << line.second;
    return result;
}

bool LogCapture::contains(const QString& text) const
{
    // Matches a whole line: "err" does not find "error".
    return texts().contains(text);
}
