#ifndef PPROTOCOL_BB_CORE_H
#define PPROTOCOL_BB_CORE_H

#include "BbLink.h"
#include "PProtocol_Core.h"
#include "PProtocol_TargetList.h"

#include <QList>
#include <QString>
#include <QTimer>

class PProtocol_Bb_Target;

// The protocol kind "bb": typed values and byte streams travel as messages
// of the Bb link (framed, acknowledged, segmented) between the project's
// byte-stream pair data-in/data-out and a target. Each target (a child of
// the core) binds one link client to an input and an output signal. A 1 ms
// process timer drives the link: queued values go out, one link step runs,
// the bytes it wrote leave through data-out, and received messages are
// delivered to the targets' output signals. While the link and the send
// queues have nothing to do the timer rests (an idle core costs no CPU);
// arriving bytes, values to send and new bindings wake it.
class PProtocol_Bb_Core : public PProtocol_Core
{
    Q_OBJECT

public:
    PProtocol_Bb_Core(PluginInterface_Protocol* plugin, ProtocolEngine* engine);
    ~PProtocol_Bb_Core() override;

    // --- Protocol ------------------------------------------------------------------
    bool connectEncoderInput(DataItem* signal) override;
    bool connectDecoderOutput(DataItem* signal) override;
    void removeEncoderInputPort(Signal_PortIn* port) override;
    void removeDecoderOutputPort(Signal_PortOut* port) override;
    // Puts the bytes into the link's receive ring; what does not fit is lost.
    void decode(QByteArray& bytes) override;

    // The input handler for an encoder input port of the target: the
    // send-parent-value form for a bitfield whose target asks for it.
    Plugin_Protocol_PortIn* createPortIn(Signal_PortIn* port, bool sendParentValue, PProtocol_Bb_Target* target);

    // --- Tree item -----------------------------------------------------------------
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    int getTreeItemChildCount() const override;
    AbstractTreeItem* getTreeItemChildAt(int index) const override;
    int indexOfTreeItemChild(AbstractTreeItem* child) const override;
    void deleteTreeItem(AbstractTreeItem* item) const override;
    // "target"; anything else is refused with a critical message.
    AbstractTreeItem* createTreeItem(QDomNode node) override;
    AbstractTreeItem* createInstance() override;
    QString getChildPropertyDoc(const Version& version) override;
    void configureTreeItem(AbstractTreeItem* item) override;

    // --- What targets and ports use ----------------------------------------------------
    BbLink* getLink() { return &link; }
    // Starts the process timer again when it rests: bytes arrived, a value
    // is to be sent, or a target was bound or registered.
    void wakeProcess();
    const QList<PProtocol_Bb_Target*>& getTargets() const { return targets; }
    QTimer* getProcessTimer() const { return processTimer; }
    int getGetTimeoutInterval() const { return getTimeout.interval(); }

public slots:
    // One tick of the link: send queues, one link step, bytes out, delivery.
    void onProcessTimer();

protected:
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override;
    void removeOneTreeItemChild(AbstractTreeItem* child) override;

private:
    bool autoGet = false;
    QTimer* processTimer = nullptr;
    QList<Signal_PortIn*> encoderPorts;
    BbLink link;
    PProtocol_TargetList<PProtocol_Bb_Target> targets;
    QList<AbstractTreeItem*> childTemplates;
};

#endif // PPROTOCOL_BB_CORE_H
