#include "Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#if !defined(Q_OS_WIN)
#include <csignal>
#endif

namespace {
// Plug-in names in project files made on Windows carry this extension.
const QString windowsSuffix = QStringLiteral(".dll");
}

QString Platform::pluginSuffix()
{
#if defined(Q_OS_WIN)
    return QStringLiteral(".dll");
#else
    return QStringLiteral(".so");
#endif
}

QString Platform::pluginFileName(const QString& name)
{
    const QString suffix = pluginSuffix();
    if (name.endsWith(suffix, Qt::CaseSensitive))
        return name;
    if (name.endsWith(windowsSuffix, Qt::CaseSensitive))
        return name.left(name.size() - windowsSuffix.size()) + suffix;
    return name + suffix;
}

QString Platform::pluginFilePattern(PluginFamily family)
{
    QString prefix;
    switch (family) {
    case PluginFamily_GuiItem:
        prefix = QStringLiteral("PGuiItem_");
        break;
    case PluginFamily_Protocol:
        prefix = QStringLiteral("PProtocol_");
        break;
    case PluginFamily_Com:
        prefix = QStringLiteral("PCom_");
        break;
    }
    return prefix + QLatin1Char('*') + pluginSuffix();
}

QString Platform::pluginFolder()
{
    return pluginFolder(QCoreApplication::applicationDirPath());
}

QString Platform::pluginFolder(const QString& programFolder)
{
    QDir folder(programFolder);
    // A missing "plugins" folder is not an error: the libraries may lie
    // beside the program itself.
    folder.cd(QStringLiteral("plugins"));
    return folder.absolutePath();
}

QString Platform::pcanLibraryName()
{
    return QStringLiteral("PCANBasic");
}

QString Platform::desktopOpenerName()
{
    return QStringLiteral("xdg-open");
}

QString Platform::desktopOpener()
{
    // Searches PATH only, never the current folder.
    return QStandardPaths::findExecutable(desktopOpenerName());
}

void Platform::ignoreBrokenPipes()
{
#if !defined(Q_OS_WIN)
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
#endif
}

#if !defined(Q_OS_WIN)
namespace {
// The write that raised SIGXFSZ fails with EFBIG once this returns.
void fileSizeLimitReached(int)
{
}
} // namespace
#endif

void Platform::failWritesBeyondSizeLimit()
{
#if !defined(Q_OS_WIN) && defined(SIGXFSZ)
    struct sigaction handler = {};
    handler.sa_handler = &fileSizeLimitReached;
    // Calls interrupted by the signal go on as they would have.
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    ::sigaction(SIGXFSZ, &handler, nullptr);
#endif
}
