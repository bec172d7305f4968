#include "ToolBox.h"

ToolBox::ToolBox(QWidget* parent)
    : QDockWidget(QStringLiteral("Tool box"), parent)
{
    setObjectName(QStringLiteral("toolBox"));
}

ToolBox::~ToolBox() = default;
