#include "BrowserBox.h"

BrowserBox::BrowserBox(QWidget* parent)
    : QDockWidget(QStringLiteral("Browser box"), parent)
{
    setObjectName(QStringLiteral("__browserBox"));
    setAcceptDrops(false);
}

BrowserBox::~BrowserBox() = default;

void BrowserBox::setModel(BrowserTreeModel* newModel)
{
    model = newModel;
}

void BrowserBox::resetView() {}

void BrowserBox::onSelectSignal(AbstractTreeItem*, KavrioProperty*) {}
