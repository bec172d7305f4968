#ifndef QSTRINGPRINTER_H
#define QSTRINGPRINTER_H

#include <QString>
#include <ostream>

// Lets GoogleTest print QString values as text in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toUtf8().constData() << '"';
}

#endif // QSTRINGPRINTER_H
