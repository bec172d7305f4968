#ifndef PLATFORM_H
#define PLATFORM_H

#include "qvkavrio_export.h"

#include <QString>

// Run-time half of the platform layer: how plug-in files are named and where
// they are looked for. Every caller that forms a plug-in file name, a file
// pattern or the plug-in folder goes through here, so nothing else in the
// workbench needs to know which operating system it runs on. The build half
// (module libraries without the "lib" prefix) is cmake/KavrioPlatform.cmake.
// The PCAN adapter library and the desktop opener are named here too, and
// the receive event the PCAN channels signal is PlatformEvent; the local
// sockets the named-pipe server binds and looks at are PlatformLocalSockets.
// A logger opens and locks its file through PlatformFileLock.
class QVKAVRIO_EXPORT Platform
{
public:
    // The three plug-in families; each has its own file-name prefix.
    enum PluginFamily
    {
        PluginFamily_GuiItem,
        PluginFamily_Protocol,
        PluginFamily_Com
    };

    // Suffix of a plug-in library on this system, with its dot (".so").
    static QString pluginSuffix();

    // Turns a plug-in name as a caller or a project file gives it into the
    // file name of the library. A name that already ends in the platform
    // suffix stays as it is; a name ending in ".dll" (a project made on
    // Windows) names the same library, so ".dll" is replaced; any other name
    // gets the suffix appended. The name is not trimmed and the test is
    // case-sensitive: "X.DLL" becomes "X.DLL.so".
    static QString pluginFileName(const QString& name);

    // File pattern of one family, for example "PCom_*.so".
    static QString pluginFilePattern(PluginFamily family);

    // Folder the plug-ins are loaded from: the subfolder "plugins" of the
    // program's folder, or the program's folder itself when there is no such
    // subfolder. Absolute path, without a trailing separator.
    static QString pluginFolder();
    // The same, starting from the given program folder.
    static QString pluginFolder(const QString& programFolder);

    // Name under which the PCAN adapter library is loaded at run time
    // ("PCANBasic"). It is handed to QLibrary as a bare name, so the
    // system's loader searches for it: on Linux the file libPCANBasic.so on
    // LD_LIBRARY_PATH, then the loader's cache and the system folders. The
    // workbench ships no such library; where none is found the PCAN
    // channels are simply absent.
    static QString pcanLibraryName();

    // Program that opens a file, folder or web link with the desktop's own
    // handler: "xdg-open", where Windows has Explorer. It is started
    // directly, never through a shell, with the target as its one argument.
    static QString desktopOpenerName();
    // Absolute path of the opener as found on PATH at the time of the call;
    // empty when PATH holds none.
    static QString desktopOpener();

    // Makes a write into a pipe or socket whose reader has gone fail with
    // "Broken pipe", which the writer reports and stops on, instead of
    // ending the whole program by SIGPIPE (with every buffered row and
    // unsaved edit). Process-wide and cheap to call again; the program
    // calls it at start-up, and the writers that may meet a pipe (a
    // logger's file) call it before they open one. Programs the workbench
    // starts through QProcess::start get the default back: Qt sets SIGPIPE
    // to its default in the child before the exec. QProcess::startDetached
    // leaves SIGPIPE ignored in its child whatever this program does, so
    // the workbench starts no program that way.
    static void ignoreBrokenPipes();

    // Makes a write beyond the process's file size limit (`ulimit -f`) fail
    // with "File too large", which the writer reports and stops on, instead
    // of ending the whole program by SIGXFSZ. The signal is caught by a
    // handler that does nothing rather than ignored: the exec of every
    // program this one starts sets a caught signal back to its default,
    // where an ignored one would stay ignored in that program. The program
    // calls it at start-up.
    static void failWritesBeyondSizeLimit();
};

#endif // PLATFORM_H
