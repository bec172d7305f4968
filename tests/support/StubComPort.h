#ifndef STUBCOMPORT_H
#define STUBCOMPORT_H

// A port for tests and benchmarks that reach no device. Header only: the
// program that includes it links qvKavrio.
#include "Plugin_Com_Port.h"

#include <QString>
#include <QVariant>

// Always open, and talks to nothing: every write is taken whole, and a read
// finds nothing waiting (no frame on an identified port, no bytes on a byte
// port). A test or benchmark overrides the calls it drives.
class StubComPort : public Plugin_Com_Port
{
public:
    explicit StubComPort(QString objectType, bool idBased = false)
        : Plugin_Com_Port(nullptr, std::move(objectType))
        , idBased(idBased)
    {
    }

    int writeRawData(const char*, int length, unsigned int) override { return length; }
    int writeByteStream(const char*, int length, unsigned int) override { return length; }
    int readRawData(char*, int, unsigned int*) override { return -1; }
    int readByteStream(char*, int, unsigned int*) override { return -1; }
    int writeRawData(const char*, int length) override { return length; }
    int writeByteStream(const char*, int length) override { return length; }
    int readRawData(char*, int) override { return 0; }
    int readByteStream(char*, int) override { return 0; }
    bool isIdBased() override { return idBased; }
    void close() override {}
    bool open(QFlags<Plugin_Com_Port::OpenModeFlag>) override { return true; }
    bool opened() const override { return true; }
    bool isDataHandlerSupported(QString) override { return true; }
    QVariant setKavrioProperty(QString, QVariant) override { return QVariant(); }
    QVariant getKavrioProperty(QString) const override { return QVariant(); }
    AbstractTreeItem* createInstance() override { return nullptr; }

    const bool idBased;
};

#endif // STUBCOMPORT_H
