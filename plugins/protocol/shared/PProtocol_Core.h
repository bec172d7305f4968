#ifndef PPROTOCOL_CORE_H
#define PPROTOCOL_CORE_H

#include "KavrioProperty.h"
#include "Plugin_Protocol_Core.h"

#include <QList>
#include <QString>
#include <QTimer>

class AbstractTreeItemQObject;

// What the protocol kinds of PProtocol_Basic share: the name and the
// byte-stream pair data-in/data-out (char signals only), the auto-get round
// robin over the bound encoder ports, the get-timeout timer, and the tree
// plumbing that does not depend on the kind's targets. A kind's core derives
// from it and adds its properties, its targets and its codec.
class PProtocol_Core : public Plugin_Protocol_Core
{
    Q_OBJECT

public:
    // className names the core in its messages ("<className>::connect..."),
    // kindName is the kind in the "plugin" row and the doc path.
    PProtocol_Core(PluginInterface_Protocol* plugin, ProtocolEngine* engine, QString identifier, const char* className,
                   const char* kindName);
    ~PProtocol_Core() override;

    // --- Protocol ------------------------------------------------------------------
    void deleteProtocolPort(Plugin_Protocol_PortIn* port) override;
    // Binds the data-out signal; any type but char is refused.
    bool connectEncoderOutput(DataItem* signal) override;
    // Binds the data-in signal; any type but char is refused.
    bool connectDecoderInput(DataItem* signal) override;
    // The first auto-get port bound to the signal, or null.
    Signal_PortIn* getInputPort(DataItem* signal) override;
    // The "name" property.
    QString getProtocolName() override;
    // The auto-get timer sends only while this is true (always, here).
    virtual bool isIdle();

    // --- Tree item -----------------------------------------------------------------
    bool hasTreeItemChilds() const override;
    bool containsTreeItemChild(AbstractTreeItem* child) const override;
    // ":/PProtocol_Basic/<kind>".
    QString getDocPath() const override;
    void unconfigureTreeItem(AbstractTreeItem* item) override;
    void connectToAll() override;
    void disconnectFromAll() override;

    // --- Auto-get --------------------------------------------------------------------
    // Runs the auto-get timer while there are ports to poll and an interval.
    void updateAutoGetTimer();
    const QList<Signal_PortIn*>& getAutoGetPorts() const { return autoGetPorts; }
    // Milliseconds between two auto-get requests; 0 when auto-get is off.
    int getAutoGetInterval() const { return autoGetTimer->interval(); }

public slots:
    virtual void onTimeout();
    // One auto-get request, to the next port whose auto-get flag is set.
    void onTimer();

protected:
    // A property row that is written to the file only when it differs from
    // its default.
    static KavrioProperty* makeProperty(const char* name, KavrioProperty::InputType input, const QString& initial,
                                        bool required, const QString& doc);
    // Seconds as given in a property, to whole milliseconds for a timer.
    // NaN and negative values mean 0; values beyond what a timer holds
    // saturate.
    static int secondsToMilliseconds(double seconds, bool round);
    // The "plugin" property's value: "PProtocol_Basic::<kind>".
    QString getPluginText() const;
    // A child's start and stop of a property edit are the core's.
    void forwardEditProperty(AbstractTreeItemQObject* child);

    QTimer getTimeout;
    QString name;
    QString dataIn;
    QString dataOut;
    QTimer* autoGetTimer = nullptr;
    int autoGetCursor = 0;
    QList<Signal_PortIn*> autoGetPorts;

private:
    const char* const coreClassName;
    const char* const coreKindName;
};

#endif // PPROTOCOL_CORE_H
