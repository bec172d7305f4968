#ifndef HELPBOX_H
#define HELPBOX_H

#include "qvkavrio_export.h"

#include <QDockWidget>
#include <QList>

class AbstractTreeItem;
class QCommandLineParser;

// The help dock. So far the dock, its script request and its template list;
// the pages come with the help system.
class QVKAVRIO_EXPORT HelpBox : public QDockWidget
{
    Q_OBJECT

public:
    HelpBox(QCommandLineParser* parser, QWidget* parent);
    ~HelpBox() override;

    // Releases every template; a second call finds none.
    void deleteTemplates();

signals:
    void executeScript(QString script);

private:
    QCommandLineParser* parser;
    QList<AbstractTreeItem*> templates;
};

#endif // HELPBOX_H
