/*
 * Carries out script texts one line at a time: run() splits the text, executeLine() picks a
 * handler by the line's form, and the handler acts on the project through root. A script command
 * goes back through runFile() into run(), so scripts nest on the call stack. The nested levels
 * share depth and runningFiles, and each level undoes its own change before it returns; the line
 * budget is only spent until the next outer run refills it. A line that fails is logged, and the
 * run goes on with the next one.
 */
#include "ScriptExecutor.h"

#include "ConfigHandler.h"
#include "DataItem.h"
#include "DataItemPool.h"
#include "Plugin_Protocol_Core.h"
#include "ProtocolEngine.h"
#include "ScriptFile.h"
#include "ScriptLine.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwnerDummy.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtDebug>

namespace {

// noquote() logs the text as it stands; QDebug would otherwise put a QString in quotes and escape
// special characters in it.
void info(const QString& text)
{
    qInfo().noquote() << text;
}

void critical(const QString& text)
{
    qCritical().noquote() << text;
}

} // namespace

// Only the reference is kept, so root has to outlive the executor.
ScriptExecutor::ScriptExecutor(ConfigHandler& root)
    : root(root)
{
}

// depth counts the runs already under way: the outer run enters at 0 and the deepest permitted one
// at 31, so a 33rd is turned away. That return comes before ++depth, which keeps the count
// balanced.
void ScriptExecutor::run(const QString& script)
{
    // Nested runs (script commands, match events, texts handed in by what a
    // line set off) are bounded; the outer run is what the user asked for.
    if (depth >= maximumDepth) {
        critical(QStringLiteral("SCRIPT: runs nested more than %1 levels deep, script not run").arg(maximumDepth));
        return;
    }
    const bool outer = depth == 0;
    // Only an outer run refills the budget. If nested runs did so too, scripts that keep starting
    // others would never use it up.
    if (outer) {
        nestedLinesLeft = nestedLineBudget;
        budgetReported = false;
    }
    const QStringList lines = ScriptLine::lines(script);
    ++depth;
    for (const QString& line : lines) {
        if (!outer) {
            // With the budget spent, each nested run stops at its next line, while the outer text
            // carries on. budgetReported limits the message to one per outer run, however many
            // nested runs are cut short.
            if (nestedLinesLeft <= 0) {
                if (!budgetReported)
                    critical(QStringLiteral("SCRIPT: nested scripts ran more than %1 lines, the rest is skipped")
                                 .arg(nestedLineBudget));
                budgetReported = true;
                break;
            }
            --nestedLinesLeft;
        }
        executeLine(line);
    }
    --depth;
}

// True means that the file was read and handed to run(). Lines that fail in it are logged there
// and don't change the result.
bool ScriptExecutor::runFile(const QString& path)
{
    // Spelled the same way every time (absolute, without "." and ".."),
    // without asking the file system: a link to a running file still ends
    // at the depth bound.
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (runningFiles.contains(file)) {
        critical(QStringLiteral("SCRIPT: '%1' is running already and is not run again").arg(path));
        return false;
    }
    QString text;
    if (!ScriptFile::read(path, text)) {
        critical(QStringLiteral("Can't opent file for read: '%1'").arg(path));
        return false;
    }
    // Entered only after a successful read, so the early returns leave the list as it was. Files
    // started by this one remove their own entries before run() returns, so the last entry is this
    // file again.
    runningFiles.append(file);
    run(text);
    runningFiles.removeLast();
    return true;
}

// Signal assignments take whatever no other form claims. A misspelt command such as "{foo:bar}"
// therefore ends in signalAssignment(), which reports a syntax error because it has no "=".
void ScriptExecutor::executeLine(const QString& line)
{
    switch (ScriptLine::classify(line)) {
    case ScriptLine::Form_run:
        runCommand(line);
        break;
    case ScriptLine::Form_script:
        scriptCommand(line);
        break;
    case ScriptLine::Form_openProject:
        openProjectCommand(line);
        break;
    case ScriptLine::Form_styleSheet:
        styleSheetCommand(line);
        break;
    case ScriptLine::Form_guiById:
        guiItemAssignment(line);
        break;
    case ScriptLine::Form_protocol:
        protocolAssignment(line);
        break;
    case ScriptLine::Form_comment:
        info(QStringLiteral("[2]SCRIPT comment: '%1'").arg(line));
        break;
    case ScriptLine::Form_empty:
        break;
    case ScriptLine::Form_signal:
        signalAssignment(line);
        break;
    }
}

QString ScriptExecutor::inProjectFolder(const QString& name) const
{
    if (root.projectDir.isEmpty())
        return QString();
    return root.projectDir + QLatin1Char('/') + name;
}

// Knows two actions; the last branch returns early, so the closing log line appears only for an
// action that was carried out.
void ScriptExecutor::runCommand(const QString& line)
{
    QString action;
    if (!ScriptLine::commandArgument(ScriptLine::Form_run, line, action)) {
        critical(QStringLiteral("SCRIPT command not supported '%1'").arg(line));
        return;
    }
    if (action == QLatin1String("reset.gui")) {
        emit root.resetGui();
    } else if (action == QLatin1String("show.connection.ui")) {
        emit root.showCommUi();
    } else {
        critical(QStringLiteral("SCRIPT command not supported '%1'").arg(line));
        return;
    }
    info(QStringLiteral("[2]SCRIPT execute: '%1'").arg(line));
}

// The command's pattern admits no slash, so a name can't reach into a subfolder of the project.
void ScriptExecutor::scriptCommand(const QString& line)
{
    QString name;
    if (!ScriptLine::commandArgument(ScriptLine::Form_script, line, name)) {
        critical(QStringLiteral("SCRIPT file not valid '%1'").arg(line));
        return;
    }
    // Without a project folder there is nowhere to look the file up; the
    // root of the file system is not that place.
    const QString path = inProjectFolder(name);
    if (path.isEmpty()) {
        critical(QStringLiteral("Can't opent file for read: '%1'").arg(name));
        return;
    }
    // runFile() has already logged why it failed.
    if (!runFile(path))
        return;
    info(QStringLiteral("[2]SCRIPT execute: '%1'").arg(line));
}

void ScriptExecutor::openProjectCommand(const QString& line)
{
    QString argument;
    if (!ScriptLine::commandArgument(ScriptLine::Form_openProject, line, argument)) {
        critical(QStringLiteral("Kavrio project file syntax not valid '%1'").arg(line));
        return;
    }
    // A relative argument is taken from the folder of the project now open: "sub/b" becomes
    // projectDir + "/sub/b". An absolute one is passed on unchanged.
    const QString path =
        QDir::isRelativePath(argument) ? root.projectDir + QLatin1Char('/') + argument : argument;
    root.requestProjectLoad(path);
}

void ScriptExecutor::styleSheetCommand(const QString& line)
{
    QString argument;
    if (!ScriptLine::commandArgument(ScriptLine::Form_styleSheet, line, argument)) {
        critical(QStringLiteral("Stylesheet file syntax not valid '%1'").arg(line));
        return;
    }
    // Only a relative name with the exact, case-sensitive ending ".qss" is placed in the project
    // folder; any other argument reaches the signal as written.
    const bool projectFile = argument.endsWith(QLatin1String(".qss")) && QDir::isRelativePath(argument);
    emit root.loadStyleSheet(projectFile ? root.projectDir + QLatin1Char('/') + argument : argument);
}

void ScriptExecutor::guiItemAssignment(const QString& line)
{
    ScriptLine::Assignment assignment;
    if (!ScriptLine::parseAssignment(ScriptLine::Form_guiById, line, assignment)) {
        critical(QStringLiteral("SCRIPT:Syntax error at line '%1'").arg(line));
        return;
    }
    // The anchors make a plain id match as a whole: "btn1" becomes "^btn1$", which does not match
    // "btn12".
    root.guiById(QStringLiteral("^") + assignment.target + QStringLiteral("$"), assignment.property,
                 ScriptLine::propertyValue(assignment.value));
}

void ScriptExecutor::protocolAssignment(const QString& line)
{
    ScriptLine::Assignment assignment;
    if (!ScriptLine::parseAssignment(ScriptLine::Form_protocol, line, assignment)) {
        critical(QStringLiteral("SCRIPT:Syntax error at line '%1'").arg(line));
        return;
    }
    const QString value = ScriptLine::propertyValue(assignment.value);
    // Setting a property may take engines away: each is looked up guarded.
    QList<QPointer<ProtocolEngine>> engines;
    // Looping over a copy keeps the iteration valid if root's list changes meanwhile, and a
    // QPointer turns null once its engine is deleted.
    for (ProtocolEngine* engine : qAsConst(root.protocolEngines))
        engines.append(engine);
    for (const QPointer<ProtocolEngine>& engine : qAsConst(engines)) {
        if (!engine)
            continue;
        Plugin_Protocol_Core* core = engine->getCore();
        if (!core || core->getProtocolName() != assignment.target)
            continue;
        // Logged first because setting the property may delete this engine; neither engine nor
        // core is used after that call. The loop then goes on, so every engine with a matching
        // protocol name gets the value.
        info(QStringLiteral("[2]%1.%2=%3").arg(engine->getProtocolName(), assignment.property, value));
        core->setKavrioProperty(assignment.property, value);
    }
}

void ScriptExecutor::signalAssignment(const QString& line)
{
    ScriptLine::Assignment assignment;
    if (!ScriptLine::parseAssignment(ScriptLine::Form_signal, line, assignment)) {
        critical(QStringLiteral("SCRIPT:Syntax error at line '%1'").arg(line));
        return;
    }
    // A missing pool is treated like an unknown signal.
    DataItem* signal = root.dataItemPool ? root.dataItemPool->findTreeItemByShortId(assignment.target) : nullptr;
    if (!signal) {
        critical(QStringLiteral("SCRIPT:No signal found for line '%1'").arg(line));
        return;
    }
    // "sig:prop=x" sets a property and ends here; without a property, the value itself is written
    // through a port below. The two paths translate escapes differently: "\r" becomes a line feed
    // here and a carriage return there.
    if (assignment.hasProperty) {
        info(QStringLiteral("[2]%1.%2=%3").arg(signal->name, assignment.property, assignment.value));
        signal->setKavrioProperty(assignment.property, ScriptLine::propertyValue(assignment.value));
        return;
    }
    // A temporary port owner on the stack, bound to the signal for this one write.
    Signal_PortOwnerDummy writer(signal->getTreeItemScopePath());
    if (!writer.connectOutput(signal)) {
        critical(QStringLiteral("SCRIPT: Can't connect to signal for line '%1'").arg(line));
        return;
    }
    // Logged before the write, so that messages from whatever the write sets off follow it. After
    // setValue() the signal pointer may dangle and must not be used.
    info(QStringLiteral("[2]SCRIPT execute: '%1'").arg(line));
    // The write reaches every port bound to the signal before it returns;
    // what they set off may delete the signal, which the port then forgets.
    writer.outPort()->setValue(ScriptLine::signalValue(assignment.value));
    writer.disconnectOutput(nullptr);
}
