// Message routing into the log dock: warnings per second that a worker
// thread emits through Qt's message log into the log view of a real main
// window, counted until the last one is in the view, next to
// appendPlainText of the same texts straight into a bare QPlainTextEdit in
// the same state (as many lines kept, shown or not). Both views start full,
// as they are while a target floods the log, so every new line also drops
// the oldest. Standard error, onto which the handler echoes every message,
// goes to /dev/null while they run.
#include "LogBox.h"
#include "LogWindow.h"
#include "MainWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QStringList>
#include <QTextBlock>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <thread>

namespace {

constexpr int messagesPerRun = 20000;

std::unique_ptr<LogWindow> logWindow;

// Standard error goes to /dev/null while it lives.
class StderrToNull
{
public:
    StderrToNull()
    {
        std::fflush(stderr);
        saved = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(null);
    }
    ~StderrToNull()
    {
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
    }

private:
    int saved;
};

// What the worker emits, as the core library reports a bad frame.
void emitFrameErrors(int run)
{
    for (int n = 0; n < messagesPerRun; ++n)
        qWarning("Frame 0x%03x on port can0: checksum error (run %d, message %d)", n & 0x7ff, run, n);
}

// The same texts as the handler makes of them.
QStringList frameErrorLines(int run)
{
    QStringList lines;
    lines.reserve(messagesPerRun);
    for (int n = 0; n < messagesPerRun; ++n)
        lines << QStringLiteral(">>> WARNING  : Frame 0x%1 on port can0: checksum error (run %2, message %3)")
                     .arg(n & 0x7ff, 3, 16, QLatin1Char('0'))
                     .arg(run)
                     .arg(n);
    return lines;
}

void fill(QPlainTextEdit* view)
{
    const QString line = QStringLiteral(">>> WARNING  : an older line of the log");
    while (view->document()->blockCount() < view->maximumBlockCount())
        view->appendPlainText(line);
}

void showOrHide(QWidget* widget, bool shown)
{
    widget->setVisible(shown);
    QApplication::processEvents();
}

// Arg 0: the log dock as at start (hidden), arg 1: shown in a shown window.
void BM_WorkerIntoLogDock(benchmark::State& state)
{
    const bool shown = state.range(0) != 0;
    StderrToNull quiet;
    showOrHide(logWindow->window.get(), shown);
    showOrHide(logWindow->window->getLogDock(), shown);
    QPlainTextEdit* view = logWindow->view();
    fill(view);

    int run = 0;
    for (auto _ : state) {
        ++run;
        const QString last =
            QStringLiteral(">>> WARNING  : Frame 0x%1 on port can0: checksum error (run %2, message %3)")
                .arg((messagesPerRun - 1) & 0x7ff, 3, 16, QLatin1Char('0'))
                .arg(run)
                .arg(messagesPerRun - 1);
        std::thread worker(emitFrameErrors, run);
        while (view->document()->lastBlock().text() != last)
            QApplication::processEvents();
        worker.join();
    }
    state.SetItemsProcessed(state.iterations() * messagesPerRun);
    state.counters["lines kept"] = view->document()->blockCount();
    showOrHide(logWindow->window->getLogDock(), false);
    showOrHide(logWindow->window.get(), false);
}
BENCHMARK(BM_WorkerIntoLogDock)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same lines appended in the GUI thread straight into a
// bare text view, then one pass of the event loop (a shown view paints).
void BM_ReferenceAppendPlainText(benchmark::State& state)
{
    const bool shown = state.range(0) != 0;
    QPlainTextEdit view;
    view.setMaximumBlockCount(logWindow->view()->maximumBlockCount());
    view.resize(1105, 200);
    showOrHide(&view, shown);
    fill(&view);

    const QStringList lines = frameErrorLines(1);
    for (auto _ : state) {
        for (const QString& line : lines)
            view.appendPlainText(line);
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * messagesPerRun);
    state.counters["lines kept"] = view.document()->blockCount();
}
BENCHMARK(BM_ReferenceAppendPlainText)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        // The window's start logs; that is not what is measured.
        StderrToNull quiet;
        logWindow = std::make_unique<LogWindow>();
        QApplication::processEvents();
    }
    benchmark::RunSpecifiedBenchmarks();
    {
        StderrToNull quiet;
        logWindow.reset();
    }
    return 0;
}
