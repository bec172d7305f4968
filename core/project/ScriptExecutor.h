#ifndef SCRIPTEXECUTOR_H
#define SCRIPTEXECUTOR_H

#include "qvkavrio_export.h"

#include <QString>
#include <QStringList>

class ConfigHandler;

// Runs texts of the project's script language against the open project of
// its root, line by line, synchronously on the GUI thread. Every entry goes
// through it: texts handed to the root, the script files of match events,
// and the script commands of running scripts, which nest a whole run.
//
// Whatever a project holds, a run ends: a script file already running is not
// run again, runs nest at most maximumDepth levels, and everything nested
// in one outer run (script commands, match events, texts handed in while it
// runs) shares a budget of nestedLineBudget lines. The outer text itself
// runs whole.
class QVKAVRIO_EXPORT ScriptExecutor
{
public:
    static constexpr int maximumDepth = 32;
    static constexpr int nestedLineBudget = 100000;

    explicit ScriptExecutor(ConfigHandler& root);

    void run(const QString& script);
    // Reads and runs a script file (an absolute path); false, with "Can't
    // opent file for read: '%1'", when it is no readable regular file of at
    // most 16 MiB, or when it is running already.
    bool runFile(const QString& path);

private:
    void executeLine(const QString& line);
    void runCommand(const QString& line);
    void scriptCommand(const QString& line);
    void openProjectCommand(const QString& line);
    void styleSheetCommand(const QString& line);
    void guiItemAssignment(const QString& line);
    void protocolAssignment(const QString& line);
    void signalAssignment(const QString& line);
    // projectDir + "/" + name; empty without a project folder.
    QString inProjectFolder(const QString& name) const;

    ConfigHandler& root;
    int depth = 0;
    // Lines left to nested runs of the current outer run.
    int nestedLinesLeft = nestedLineBudget;
    bool budgetReported = false;
    // The script files running now, outermost first.
    QStringList runningFiles;
};

#endif // SCRIPTEXECUTOR_H
