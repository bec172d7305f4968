#ifndef PPROTOCOL_GENERIC_PORTIN_H
#define PPROTOCOL_GENERIC_PORTIN_H

#include "Plugin_Protocol_PortIn.h"

#include <QByteArray>
#include <QString>

class PProtocol_Generic_Core;

// The input handler of a signal that a Generic core sends: a new value
// becomes text, goes into the set template in place of "{:value}" (the
// signal's "user-data" in place of "{:user-data}") and the line leaves
// through the core's data-out. A get request sends the get template. Both
// templates are expanded for the signal when the core wires it.
class PProtocol_Generic_PortIn : public Plugin_Protocol_PortIn
{
public:
    PProtocol_Generic_PortIn(PProtocol_Generic_Core* core, Signal_PortIn* port);
    ~PProtocol_Generic_PortIn() override;

    void setValue(quint64 value) override;
    void setValue(qint64 value) override;
    // Six significant digits: 0.1 is "0.1", 10 000 000 is "1e+07".
    void setValue(float value) override;
    void setValue(QByteArray& bytes) override;
    void sendGetRequest() override;
    // The set-template step with the text's UTF-8 bytes.
    virtual void writeText(const QString& text);

    void setSetTemplate(const QByteArray& bytes) { setTemplate = bytes; }
    const QByteArray& getSetTemplate() const { return setTemplate; }
    void setGetTemplate(const QByteArray& bytes) { getTemplate = bytes; }
    const QByteArray& getGetTemplate() const { return getTemplate; }
    PProtocol_Generic_Core* getGenericCore() const { return core; }

private:
    void writeBytes(const QByteArray& value);

    QByteArray setTemplate;
    QByteArray getTemplate;
    PProtocol_Generic_Core* core;
};

#endif // PPROTOCOL_GENERIC_PORTIN_H
