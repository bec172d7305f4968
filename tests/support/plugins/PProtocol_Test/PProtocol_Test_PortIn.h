#ifndef PPROTOCOL_TEST_PORTIN_H
#define PPROTOCOL_TEST_PORTIN_H

#include "Plugin_Protocol_PortIn.h"

// Encodes each value of its signal as the line "<name>=<value>\n".
class PProtocol_Test_PortIn : public Plugin_Protocol_PortIn
{
public:
    using Plugin_Protocol_PortIn::Plugin_Protocol_PortIn;

    void setValue(quint64 value) override;
    void setValue(qint64 value) override;
    void setValue(float value) override;
    void setValue(QByteArray& bytes) override;
    void sendGetRequest() override;

private:
    void send(const QString& text);
};

#endif // PPROTOCOL_TEST_PORTIN_H
