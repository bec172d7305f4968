#ifndef GUITESTROOT_H
#define GUITESTROOT_H

#include "DataItemPool.h"

#include <QObject>
#include <QStringList>

class DataItem;
class Plugin_GuiItem_Widget;

// Stands in for the project root around GUI items: it holds a signal pool,
// hands it to the items it takes in, answers their map and auto-connect
// requests as the project root does, records the scripts they hand on and
// sends the edit mode and the project folder.
class GuiTestRoot : public QObject
{
    Q_OBJECT

public:
    // Reads a "signals" section into the pool.
    void loadSignals(const QString& text);
    DataItem* signal(const QString& path);
    void attach(Plugin_GuiItem_Widget* item);

    DataItemPool pool;
    bool editModeOn = false;
    QString basePath;
    QStringList scripts;

signals:
    void editMode(bool enabled);

public slots:
    void onExecuteScript(QString script);
    // Binds the element's input or output to the signal its path names.
    void onMap(Plugin_GuiItem_Widget* element, bool input);
    // Sets "data-out" and "data-in" from the signal's access rights.
    void onAutoConnect(Plugin_GuiItem_Widget* element, QString name);
};

#endif // GUITESTROOT_H
