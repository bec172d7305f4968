#ifndef CONFIGDATA_H
#define CONFIGDATA_H

#include "AbstractTreeItemQObject.h"
#include "qvkavrio_export.h"

#include <QString>
#include <QVariant>

// The project's "config" item: the settings of a project that belong to no
// signal, widget or interface. It names the scripts run right after the
// project is loaded and right before it is closed, reads them and hands
// their text to the project root, and holds the period of the GUI timer.
class QVKAVRIO_EXPORT ConfigData : public AbstractTreeItemQObject
{
    Q_OBJECT

public:
    ConfigData();
    ~ConfigData() override;

    // The project folder against which relative script paths are resolved.
    // With copyFiles, scripts named by relative paths are first copied from
    // the old folder to the same place under the new one.
    void setBasePath(QString newPath, bool copyFiles);
    // Both run their script at once (the root executes it on the signal).
    void executeAfterLoadScript();
    void executeBeforeCloseScript();

    // --- Tree item ------------------------------------------------------------
    QString getTreeItemUniqueId() const override;
    AbstractTreeItem* createInstance() override;
    void connectToAll() override;
    void disconnectFromAll() override;
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    QString getObjectGroup() override;

signals:
    // The whole text of a script file.
    void executeScript(QString script);

private:
    void executeScriptFile(const QString& path, const QString& announcement);

    QString afterLoadScript;
    QString beforeCloseScript;
    int updateTimerPeriod = 500;
    QString basePath;
};

#endif // CONFIGDATA_H
