#ifndef BENCHSIGNALPOOL_H
#define BENCHSIGNALPOOL_H

#include "DataItem.h"
#include "DataItemPool.h"
#include "Signal_PortTyped.h"
#include "SignalFixtures.h"
#include "Version.h"

#include <QByteArray>
#include <QDomDocument>
#include <QString>

// Fills the pool from a signal section's XML ("<signals>...</signals>"), as
// a project file of version 2.38 gives it; false when the text is no XML.
inline bool benchImportSignals(DataItemPool& pool, const QString& signalsXml)
{
    const Version fileVersion(2, 38, 0);
    QDomDocument document;
    if (!document.setContent(signalsXml))
        return false;
    const QDomElement section = document.documentElement();
    pool.importProperties(section, fileVersion);
    for (QDomNode node = section.firstChild(); !node.isNull(); node = node.nextSibling())
        pool.importChildFromXmlX(node, fileVersion, -1);
    return true;
}

// The pool's signal at the path ("group.signal"), or null.
inline DataItem* benchSignal(DataItemPool& pool, const QString& path)
{
    QString rest = path;
    return pool.findChildByPath(rest);
}

// Writes byte arrays into a char signal, as a port hands on what it read.
class BenchByteWriter : public PortWriter<Signal_PortOutChar>
{
public:
    void writeBytes(const QByteArray& bytes) { out.setValue(bytes); }
};

#endif // BENCHSIGNALPOOL_H
