#ifndef PCOM_FRAMEPORT_H
#define PCOM_FRAMEPORT_H

#include "PCom_Port.h"

// A port whose bytes travel as frames with identifiers (CAN): the data road
// reads and writes it through the identifier operations, so the byte
// operations without one do nothing and return 0.
class PCom_FramePort : public PCom_Port
{
    Q_OBJECT

public:
    using PCom_Port::readByteStream;
    using PCom_Port::readRawData;
    using PCom_Port::writeByteStream;
    using PCom_Port::writeRawData;
    int writeRawData(const char* data, int length) override;
    int writeByteStream(const char* data, int length) override;
    int readRawData(char* data, int maxLength) override;
    int readByteStream(char* data, int maxLength) override;
    bool isIdBased() override;

protected:
    PCom_FramePort(Plugin_Com_Device* device, const QString& kind);
};

#endif // PCOM_FRAMEPORT_H
