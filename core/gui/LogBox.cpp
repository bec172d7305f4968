#include "LogBox.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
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
    textEdit->installEventFilter(this);
    updateMinimumHeight();
}

LogBox::~LogBox() = default;

bool LogBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == textEdit && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        updateMinimumHeight();
    return QDockWidget::eventFilter(watched, event);
}

void LogBox::updateMinimumHeight()
{
    // The lines, the document's margins and the frame.
    const int margins = 2 * int(textEdit->document()->documentMargin()) + 2 * textEdit->frameWidth();
    textEdit->setMinimumHeight(minimumLines * textEdit->fontMetrics().lineSpacing() + margins);
}
