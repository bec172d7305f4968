#ifndef COMMANDLINE_H
#define COMMANDLINE_H

class QCommandLineParser;

// The program's command line: description, help, "file", "kavrio-stylesheet"
// and version, in that order.
void describeCommandLine(QCommandLineParser& parser);

#endif // COMMANDLINE_H
