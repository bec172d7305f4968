/*
 * Gives GoogleTest overloads it finds by argument-dependent lookup, so they stay in the global
 * namespace, like Qt's own types.
 */
#ifndef QTPRINTERS_H
#define QTPRINTERS_H

#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

// Lets GoogleTest print Qt values as text in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toUtf8().constData() << '"';
}

// An empty list prints as {""}, just like a list holding one empty string.
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "{\"" << list.join(QStringLiteral("\", \"")).toUtf8().constData() << "\"}";
}

// The type name tells int(1) from QString(1).
inline void PrintTo(const QVariant& value, std::ostream* os)
{
    *os << value.typeName() << '(' << value.toString().toUtf8().constData() << ')';
}

#endif // QTPRINTERS_H
