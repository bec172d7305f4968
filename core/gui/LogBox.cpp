#include "LogBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The view keeps the newest lines only: a target that reports an error per
// frame would otherwise grow it without bound.
constexpr int maximumLines = 100000;

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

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
    // A view of the log: its lines are read, selected and copied, never
    // edited, and a word dragged out of it is a copy, not a move.
    textEdit->setReadOnly(true);
    textEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(textEdit);
    textEdit->installEventFilter(this);
    textEdit->viewport()->installEventFilter(this);
    updateMinimumHeight();

    // The range grows with every line and with every resize that makes the
    // area lower; the value the text area sets as it lays itself out (the
    // first show puts its cursor, at the top, in view) is not the user's.
    QScrollBar* bar = textEdit->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this] { keepNewestLineShown(); });
    connect(bar, &QScrollBar::valueChanged, this, &LogBox::onScrollValueChanged);
    connect(bar, &QScrollBar::actionTriggered, this, &LogBox::onScrollActionTriggered);
}

LogBox::~LogBox() = default;

bool LogBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == textEdit && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        updateMinimumHeight();
    if (watched == textEdit && event->type() == QEvent::Show) {
        // Hidden, the text area counts every line but the last as scrolled
        // out; shown again at the size it had, no resize comes to count
        // again what fits, and the newest line would stand alone at the top.
        // A resize to the same size has it counted now.
        // (The text area takes its size from its viewport's events.)
        QWidget* viewport = textEdit->viewport();
        QResizeEvent sameSize(viewport->size(), viewport->size());
        QCoreApplication::sendEvent(viewport, &sameSize);
    }
    if (watched == textEdit || watched == textEdit->viewport()) {
        // A selection dragged past the area's edge scrolls it on a timer,
        // for as long as the button is held.
        if (event->type() == QEvent::MouseButtonPress)
            pressedInView = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            pressedInView = false;
        if (isUserInput(event->type()) && !userScrolling) {
            // Keys and the mouse move the text cursor, and the area scrolls
            // to it, not always with a word to its scroll bar's signals:
            // once the event is handled, where the area stands tells.
            userScrolling = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    userScrolling = false;
                    const QScrollBar* bar = textEdit->verticalScrollBar();
                    following = bar->value() >= bar->maximum();
                },
                Qt::QueuedConnection);
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

void LogBox::updateMinimumHeight()
{
    // The lines, the document's margins and the frame.
    const int margins = 2 * int(textEdit->document()->documentMargin()) + 2 * textEdit->frameWidth();
    textEdit->setMinimumHeight(minimumLines * textEdit->fontMetrics().lineSpacing() + margins);
}

void LogBox::keepNewestLineShown()
{
    QScrollBar* bar = textEdit->verticalScrollBar();
    if (following && bar->value() != bar->maximum())
        bar->setValue(bar->maximum());
}

void LogBox::onScrollValueChanged(int value)
{
    // A press whose release went elsewhere (a context menu took it) holds
    // nothing any more.
    const bool held = pressedInView && QGuiApplication::mouseButtons() != Qt::NoButton;
    if (userScrolling || held)
        following = value >= textEdit->verticalScrollBar()->maximum();
    else
        keepNewestLineShown();
}

void LogBox::onScrollActionTriggered(int)
{
    // The scroll bar's arrows, page steps, handle and the wheel: the bar's
    // new position is set, its value follows right after.
    QScrollBar* bar = textEdit->verticalScrollBar();
    following = bar->sliderPosition() >= bar->maximum();
}
