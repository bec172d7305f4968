#ifndef ENTITYDECLARATIONS_H
#define ENTITYDECLARATIONS_H

// Entity declarations as a hostile document brings them, for the tests and
// benchmarks of the reader's bounds. Header only.
#include <QByteArray>

// `count` declarations, "e0" to "e<count - 1>": each of one character
// ("e5" is "x"), or, `chained`, each the one before it ("e5" is "&e4;").
inline QByteArray entityDeclarations(int count, bool chained)
{
    QByteArray declarations = "<!ENTITY e0 \"x\">";
    for (int i = 1; i < count; ++i) {
        declarations += "<!ENTITY e" + QByteArray::number(i) + " \"";
        declarations += chained ? "&e" + QByteArray::number(i - 1) + ";" : QByteArray("x");
        declarations += "\">";
    }
    return declarations;
}

// A use of the last of them.
inline QByteArray lastEntityOf(int count)
{
    return "&e" + QByteArray::number(count - 1) + ";";
}

#endif // ENTITYDECLARATIONS_H
