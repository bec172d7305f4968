// The workbench program: parses the command line and runs the main window.
#include "CommandLine.h"
#include "MainWindow.h"
#include "Platform.h"
#include "Version.h"

#include <QApplication>
#include <QCommandLineParser>

#include <memory>

int main(int argc, char** argv)
{
    // A write beyond the process's file size limit would end the program by
    // SIGXFSZ, and with it everything not yet saved. Caught, the write fails
    // with "File too large" and takes the writer's own error path: a logger
    // stops and says so, a project save keeps the old file. Programs the
    // workbench starts get the default action back.
    Platform::failWritesBeyondSizeLimit();
    // A reader that leaves a pipe or socket the program writes (a logger's
    // FIFO, a pipe server's client, a TCP peer) stops that writer with its
    // own message, never the program.
    Platform::ignoreBrokenPipes();
    qunsetenv("QT_DEVICE_PIXEL_RATIO");
    QCoreApplication::setApplicationVersion(Version::program().toString());

    // Help, version and command-line errors are answered without a window,
    // so they work without a display: a plain application object answers
    // them and the program ends.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    {
        QCommandLineParser probe;
        describeCommandLine(probe);
        if (!probe.parse(arguments) || probe.isSet(QStringLiteral("help")) || probe.isSet(QStringLiteral("version"))
            || probe.isSet(QStringLiteral("help-all"))) {
            QCoreApplication core(argc, argv);
            probe.process(core);
            return 0;
        }
    }

    QApplication app(argc, argv);
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.process(app);

    auto window = std::make_unique<MainWindow>(&parser);
    window->show();
    const int result = QApplication::exec();
    window.reset();
    return result;
}
