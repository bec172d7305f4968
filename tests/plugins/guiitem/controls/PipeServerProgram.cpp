// A second program with a named-pipe server, the pipe object of the server
// item as the workbench runs it, driven by lines on its standard input:
//
//   kavrio_pipe_server
//     listen <path>   listens under <path>; writes what the server says,
//                     then "listening" or "not listening"
//     race <go> <path>
//                     waits, spinning, until a file <go> exists, then
//                     listens as listen does: programs told so start at
//                     the same moment, as far as that can be
//     churn <path>    writes "churning", then listens under <path> again
//                     and again, for good: a test ends it with kill -9
//     quit            (or the end of the input) lets go of the name and ends
//
// A client that writes anything to the server it serves gets this
// program's process id back, so a test knows whose server it reached.
#include "NamedPipeServer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void answer(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Listens and answers once the server has said what it says at the next
// pass of the event loop (a name in use).
void listenAndAnswer(NamedPipeServer* server, const QString& path)
{
    const bool listening = server->listen(path);
    QCoreApplication::processEvents();
    std::fflush(stderr);
    answer(listening ? "listening" : "not listening");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // What the server says goes to the standard output too, in order with
    // the answers.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        answer(text.toLocal8Bit().constData());
    });
    auto* server = new NamedPipeServer(&application);
    QObject::connect(server, &NamedPipeServer::readyRead, server,
                     [server] { server->write(QByteArray::number(qint64(::getpid()))); });

    QByteArray input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    const auto end = [&] {
        commands.setEnabled(false);
        delete server;
        QCoreApplication::quit();
    };
    QObject::connect(&commands, &QSocketNotifier::activated, &application, [&] {
        char buffer[4096];
        const ssize_t size = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (size <= 0) {
            end();
            return;
        }
        input.append(buffer, int(size));
        for (int lineEnd = input.indexOf('\n'); lineEnd >= 0; lineEnd = input.indexOf('\n')) {
            const QList<QByteArray> words = input.left(lineEnd).split(' ');
            input.remove(0, lineEnd + 1);
            const QByteArray& command = words.front();
            const QString path = QFile::decodeName(words.back());
            if (command == "listen") {
                listenAndAnswer(server, path);
            } else if (command == "race" && words.size() == 3) {
                struct stat status;
                QElapsedTimer spin;
                spin.start();
                while (::stat(words[1].constData(), &status) != 0 && spin.elapsed() < 10000) {
                }
                listenAndAnswer(server, path);
            } else if (command == "churn") {
                answer("churning");
                for (;;)
                    server->listen(path);
            } else if (command == "quit") {
                end();
                return;
            }
        }
    });
    return application.exec();
}
