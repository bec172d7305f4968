#ifndef RUNNINGPROJECT_H
#define RUNNINGPROJECT_H

#include "ScriptProject.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QDomElement>
#include <QElapsedTimer>
#include <QString>

// The sections of a project with `count` uint16 signals "s<i>" and as many
// labels "l<i>" bound to them.
inline QByteArray labelSections(int count)
{
    QByteArray signalsText;
    QByteArray items;
    for (int i = 0; i < count; ++i) {
        const QByteArray number = QByteArray::number(i);
        signalsText += "<var name=\"s" + number + "\" type=\"uint16\"/>";
        items += "<label id=\"l" + number + "\" data-in=\"s" + number + "\"/>";
    }
    return "<signals>" + signalsText + "</signals><layout>" + items + "</layout><config/>";
}

// A ScriptProject whose project runs on real time (items that tick, write
// files or feed signals): the event loop run for a while, a saved file
// loaded again as the main window opens one, and the errors of both the
// Qt messages and the workbench log.
class RunningProject : public ScriptProject
{
public:
    // Loads a project file the way the main window opens one.
    bool reopen(const QString& file)
    {
        const bool loaded = map->load(file);
        map->setupAction();
        return loaded;
    }

    // Runs the event loop for `ms` milliseconds.
    static void run(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    QString errors() const
    {
        return (messages.texts(QtCriticalMsg) + log.texts(QvLog_Interface::Type_error)).join('\n');
    }

    // The element the tool box drags for that kind (its template's text in
    // the file format of this version), valid until the next call.
    QDomElement kindElement(const QString& kind)
    {
        for (AbstractTreeItem* templateItem : root()->layout->getTemplates()) {
            if (templateItem->getObjectType() == kind)
                kindDocument.setContent(templateItem->exportToText(Version(2, 38, 0)));
        }
        EXPECT_EQ(kindDocument.documentElement().tagName(), kind);
        return kindDocument.documentElement();
    }

private:
    QDomDocument kindDocument;
};

#endif // RUNNINGPROJECT_H
