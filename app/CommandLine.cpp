/*
 * Declares the program's options on a parser the caller owns; parsing and reading the values are
 * left to the caller.
 */
#include "CommandLine.h"

#include <QCommandLineParser>

void describeCommandLine(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Kavrio GUI"));
    parser.addHelpOption();
    // Naming a value makes the option take an argument; -f and --file are one option, which
    // MainWindow looks up as "file".
    parser.addOption(QCommandLineOption({QStringLiteral("f"), QStringLiteral("file")},
                                        QStringLiteral("Absolute path to the configuration file to be loaded. Optional."),
                                        QStringLiteral("value"), QString()));
    parser.addOption(QCommandLineOption(
        {QStringLiteral("s"), QStringLiteral("kavrio-stylesheet")},
        QStringLiteral("Stylesheet to be used. Values={default, blue, lumeno, absolute-path-to-file}.Optional."),
        QStringLiteral("value"), QString()));
    parser.addVersionOption();
}
