#ifndef DATAITEMDEVICE_H
#define DATAITEMDEVICE_H

#include "DataItemContainer.h"
#include "qvkavrio_export.h"

// A target device: a folder of signals whose offset is an absolute address,
// wherever the device sits in the tree.
class QVKAVRIO_EXPORT DataItemDevice : public DataItemContainer
{
    Q_OBJECT

public:
    static const QString TYPE_NAME;

    DataItemDevice();
    ~DataItemDevice() override;

    // The offset alone: a device's address is absolute.
    quint64 address() override;
    DataItemDevice* createInstance() override;
};

#endif // DATAITEMDEVICE_H
