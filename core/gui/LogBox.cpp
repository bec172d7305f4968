#include "LogBox.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The view keeps the newest lines only: a target that reports an error per
// frame would otherwise grow it without bound.
constexpr int maximumLines = 100000;

} // namespace

LogBox::LogBox(QWidget* parent)
    : QDockWidget(QStringLiteral("Log box"), parent)
{
    setObjectName(QStringLiteral("__logBox"));
    auto* content = new QWidget(this);
    setWidget(content);
    auto* layout = new QVBoxLayout(content);
    textEdit = new QPlainTextEdit(this);
    textEdit->setMaximumBlockCount(maximumLines);
    layout->addWidget(textEdit);
}

LogBox::~LogBox() = default;
