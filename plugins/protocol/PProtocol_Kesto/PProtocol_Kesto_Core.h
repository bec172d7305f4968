#ifndef PPROTOCOL_KESTO_CORE_H
#define PPROTOCOL_KESTO_CORE_H

#include "PProtocol_Generic_Core.h"

#include <QByteArray>
#include <QStringList>

#include <deque>

// The protocol kind "kesto": the Generic text protocol with register access
// through SPI frames. Register and bitfield signals are read and written by
// text requests that carry SPI frames as hexadecimal text; the target answers
// each frame with an echo line and an SPI-frame line (target data whose
// "info" is "echo" or "spi-frame"). A read takes two frames: the answer to
// the first carries the register's value in the SPI-frame line of the
// second. One register request is outstanding at a time; later requests
// wait in a bounded queue, and the answer timer ("get-timeout") frees the
// link from a silent target.
class PProtocol_Kesto_Core : public PProtocol_Generic_Core
{
    Q_OBJECT

public:
    enum State
    {
        State_idle = 0,
        State_readSent = 1,
        State_readEchoed = 2,
        State_readResent = 3,
        State_readResentEchoed = 4,
        State_writeSent = 5,
        State_writeEchoed = 6
    };
    enum RequestKind
    {
        Request_plain = 0,
        Request_write = 1,
        Request_read = 2
    };
    // Requests that may wait behind the outstanding one. A silent target
    // holds each register request for a whole get-timeout while a signal may
    // be written many times a second; beyond this, requests are dropped.
    static constexpr int maxQueuedRequests = 1024;

    PProtocol_Kesto_Core(PluginInterface_Protocol* plugin, ProtocolEngine* engine);
    ~PProtocol_Kesto_Core() override;

    // --- Hooks of the Generic core ----------------------------------------------------
    // No register request outstanding.
    bool isIdle() override;
    // A register port for a register, a bitfield port for a bitfield, else
    // a plain port; send-parent-value does not apply.
    Plugin_Protocol_PortIn* createPortIn(Signal_PortIn* port, bool sendParentValue) override;
    // A line nobody decoded ends the cycle.
    void handleUndecodedData() override;
    // The answer cycle of the outstanding request.
    bool processMatch(QRegularExpressionMatch& match, PProtocol_Generic_TargetData* data) override;

    // --- Tree item -----------------------------------------------------------------
    QVariant getKavrioProperty(QString name) const override;
    AbstractTreeItem* createInstance() override;
    // ":/PProtocol_Basic/kesto".
    QString getDocPath() const override;
    AbstractTreeItemExportFilter* createExportFilter() override;

    // --- What the Kesto ports use ----------------------------------------------------
    // The template with "{:value}" replaced by the value (the value alone
    // without a template): out at once while idle, else queued.
    void sendPlain(const QByteArray& sendTemplate, const QByteArray& value);
    // The template with "[mosiRx]" replaced by the address frame. False,
    // with an error logged, when the address does not fit the frame or the
    // queue is full.
    bool sendRead(const QByteArray& sendTemplate, quint64 address);
    // The template with "[mosiTx]" replaced by the write frame, "[mosiRx]"
    // by the address frame and "[misoRx]" by the data frame. False, with an
    // error logged, when the address does not fit a write frame or the queue
    // is full.
    bool sendWrite(const QByteArray& sendTemplate, quint64 address, quint64 data);
    // Forgets the last register request, while none is outstanding.
    void clearLastRequest();

    int getCycleState() const { return state; }
    int getQueuedRequestCount() const { return int(queue.size()); }
    const QStringList& getHistory() const { return history; }
    const QByteArray& getLastRequest() const { return lastRequest; }

public slots:
    // The outstanding request had no answer in time.
    void onTimeout() override;

private:
    struct Request
    {
        int kind;
        QByteArray text;
    };

    // Queues a request; false (and an error logged) when the queue is full.
    bool enqueue(int kind, QByteArray text);
    // Sends a register request and waits for its answer.
    void startRequest(int kind, const QByteArray& text);
    // State 0, answer timer stopped, next queued request out.
    void endCycle();
    // endCycle with the history and the last request forgotten, once per
    // received line.
    void resetCycle();
    // Sends queued requests from the front until one waits for an answer.
    void sendNextRequest();
    // Writes the register that the read answer names, when the answer is
    // sound.
    bool writeReadAnswer(QRegularExpressionMatch& match, PProtocol_Generic_TargetData* data);

    // Texts of the echo lines of the current request, at most 2.
    QStringList history;
    QByteArray lastRequest;
    std::deque<Request> queue;
    int state = State_idle;
    // Set while the line being decoded has ended the cycle without being
    // consumed: the undecoded report of the same line (or a further data
    // child it matches) must not reset the request that has just gone out.
    bool lineResetCycle = false;
};

#endif // PPROTOCOL_KESTO_CORE_H
