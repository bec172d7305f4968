#ifndef PCOM_CONVENTIONS_H
#define PCOM_CONVENTIONS_H

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class Plugin_Com_Port;

// What every device and port kind of the plug-in does the same way: where
// its resources lie, its "plugin" value, the property write with its debug
// line and which rows may be edited while the port is open.
class PCom_Conventions
{
public:
    // The kind's resource folder, ":/PCom_Basic/<kind>", holding
    // "help/main.html", "help/brief.html" and "images/toolIcon.png".
    static QString docPath(const QString& kind);
    // The "plugin" value of a port of the kind: "PCom_Basic::<kind>".
    static QString pluginValue(const QString& kind);

    // The property write of a port: an unchanged value returns at once with
    // nothing logged; otherwise the debug line naming the connection, then
    // apply(name, value), then raiseDataChanged; returns the value as it now
    // reads, so a change that did not take shows in the result.
    static QVariant writeProperty(Plugin_Com_Port& port, const QString& connectionName, const QString& name,
                                  const QVariant& value,
                                  const std::function<void(const QString&, const QVariant&)>& apply);

    // Rows are writable while the port is closed and read-only while it is
    // open, except the ones in alwaysWritable.
    static void updatePropertiesState(Plugin_Com_Port& port, bool open, const QStringList& alwaysWritable);
};

#endif // PCOM_CONVENTIONS_H
