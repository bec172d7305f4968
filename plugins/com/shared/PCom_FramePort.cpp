/*
 * Answers the byte operations that carry no identifier with a constant 0, leaving the caller's
 * buffer untouched, and marks the port as identifier-based.
 */
#include "PCom_FramePort.h"

PCom_FramePort::PCom_FramePort(Plugin_Com_Device* device, const QString& kind)
    : PCom_Port(device, kind)
{
}

int PCom_FramePort::writeRawData(const char*, int)
{
    return 0;
}

int PCom_FramePort::writeByteStream(const char*, int)
{
    return 0;
}

int PCom_FramePort::readRawData(char*, int)
{
    return 0;
}

int PCom_FramePort::readByteStream(char*, int)
{
    return 0;
}

bool PCom_FramePort::isIdBased()
{
    return true;
}
