#ifndef ENTITYDECLARATIONS_H
#define ENTITYDECLARATIONS_H

// Entity declarations as a hostile document brings them, for the tests and
// benchmarks of the reader's bounds. Header only.
#include <QByteArray>
#include <QtGlobal>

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

// The shape that froze the parser's own check of entities: "a" empty, then
// `count` long entities that only refer to it many times (about `bytes`
// together), never used, then "z". Within every bound: read.
inline QByteArray longUnusedDeclarations(int count, int bytes)
{
    const int references = qMax(1, bytes / count / 3);
    const QByteArray value = QByteArray("&a;").repeated(references);
    QByteArray declarations = "<!ENTITY a \"\">";
    for (int i = 0; i < count; ++i)
        declarations += "<!ENTITY big" + QByteArray::number(i) + " \"" + value + "\">";
    return declarations + "<!ENTITY z \"y\">";
}

#endif // ENTITYDECLARATIONS_H
