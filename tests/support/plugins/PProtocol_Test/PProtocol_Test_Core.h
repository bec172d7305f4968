#ifndef PPROTOCOL_TEST_CORE_H
#define PPROTOCOL_TEST_CORE_H

#include "Plugin_Protocol_Core.h"

#include <QByteArray>
#include <QString>

// The protocol kind "test": one uint16 signal (property "value-signal",
// "x" by default) travels as the text line "x=<n>\n". The encoder writes the
// lines into the char signal named by "encoder-output"; the decoder reads
// lines from the char signal "decoder-input", writes the value of each
// "x=<n>" line into the signal and every other line into the char signal
// "decoder-default-output". A get request sends "x?\n". Signals of the wrong
// type are refused with an error line in the protocol log. The read-only
// property "plugin" gives "PProtocol_Test::test", as a real core's does.
//
// The hooks count their calls in the properties "afterLoadCalls" and
// "beforeCloseCalls" of the QObject.
class PProtocol_Test_Core : public Plugin_Protocol_Core
{
    Q_OBJECT

public:
    PProtocol_Test_Core(PluginInterface_Protocol* plugin, ProtocolEngine* engine);
    ~PProtocol_Test_Core() override;

    // --- Protocol ------------------------------------------------------------------
    void deleteProtocolPort(Plugin_Protocol_PortIn* port) override;
    bool connectEncoderInput(DataItem* signal) override;
    bool connectEncoderOutput(DataItem* signal) override;
    bool connectDecoderInput(DataItem* signal) override;
    bool connectDecoderOutput(DataItem* signal) override;
    Signal_PortIn* getInputPort(DataItem* signal) override;
    void removeEncoderInputPort(Signal_PortIn* port) override;
    void removeDecoderOutputPort(Signal_PortOut* port) override;
    void decode(QByteArray& bytes) override;
    QString getProtocolName() override;
    void executeAfterConfigurationLoad() override;
    void executeBeforeConfigurationClose() override;

    // --- Tree item -----------------------------------------------------------------
    AbstractTreeItem* createInstance() override;
    void connectToAll() override;
    void disconnectFromAll() override;
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;

private:
    bool isOfType(DataItem* signal, const char* typeName);

    QString valueSignal = QStringLiteral("x");
    QString encoderOutput = QStringLiteral("txStream");
    QString decoderInput = QStringLiteral("rxStream");
    QString decoderDefaultOutput = QStringLiteral("rxOther");

    // The engine's ports for the value signal; the engine owns them and says
    // when they go.
    Signal_PortIn* valueInput = nullptr;
    Signal_PortOut* valueOutput = nullptr;
    // Bytes of an unfinished line.
    QByteArray pending;
};

#endif // PPROTOCOL_TEST_CORE_H
