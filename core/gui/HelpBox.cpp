#include "HelpBox.h"

#include "AbstractTreeItem.h"

#include <utility>

HelpBox::HelpBox(QCommandLineParser* parser, QWidget* parent)
    : QDockWidget(QStringLiteral("Kavrio help"), parent)
    , parser(parser)
{
    setObjectName(QStringLiteral("__helpBox"));
    setGeometry(10, 10, 1000, 800);
}

HelpBox::~HelpBox()
{
    deleteTemplates();
}

void HelpBox::deleteTemplates()
{
    const QList<AbstractTreeItem*> released = std::exchange(templates, {});
    for (AbstractTreeItem* item : released)
        delete item;
}
