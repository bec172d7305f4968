#ifndef SIGNAL_DATA_H
#define SIGNAL_DATA_H

#include "qvkavrio_export.h"

#include <QByteArray>
#include <QMetaType>
#include <QSharedData>
#include <QSharedDataPointer>

class Signal_DataPrivate;

// The value record that travels between ports: a byte array or a 64-bit
// scalar, with the time it was made (milliseconds since local midnight). It is
// implicitly shared: copies cost a reference count, a write detaches first, so
// one write hands the same record to every consumer.
class QVKAVRIO_EXPORT Signal_Data
{
public:
    enum Kind : qint32
    {
        Kind_scalar = 0,
        Kind_byteArray = 1
    };

    // A new record: empty bytes, stamped now, value 0, byte-array kind.
    Signal_Data();
    // The same with a given time stamp, for records derived from another.
    explicit Signal_Data(qint32 time);
    Signal_Data(const Signal_Data& other) = default;
    Signal_Data& operator=(const Signal_Data& other) = default;
    ~Signal_Data() = default;

    const QByteArray& bytes() const;
    qint32 time() const;
    // Integer types keep their value in the low bytes of their width, the
    // float type an IEEE single in the low 4 bytes.
    quint64 value() const;
    // 0: scalar (`value` is the payload); anything else: byte array.
    qint32 kind() const;
    bool isScalar() const { return kind() == Kind_scalar; }

    void setBytes(const QByteArray& bytes);
    void setTime(qint32 time);
    void setValue(quint64 value);
    void setKind(qint32 kind);

    // True when both share one record (no copy was made between them).
    bool isSharedWith(const Signal_Data& other) const { return d == other.d; }

    // Milliseconds since local midnight now; never negative. Cheap enough
    // for every write: the offset from UTC is looked up at most once a
    // second per thread, not on every call as QTime::currentTime() does.
    static qint32 currentTime();

private:
    QSharedDataPointer<Signal_DataPrivate> d;
};

class Signal_DataPrivate : public QSharedData
{
public:
    QByteArray bytes;
    qint32 time = 0;
    quint64 value = 0;
    qint32 kind = Signal_Data::Kind_byteArray;
};

// Every value on the data road passes these; inline, they cost no call.
inline const QByteArray& Signal_Data::bytes() const
{
    return d->bytes;
}

inline qint32 Signal_Data::time() const
{
    return d->time;
}

inline quint64 Signal_Data::value() const
{
    return d->value;
}

inline qint32 Signal_Data::kind() const
{
    return d->kind;
}

inline void Signal_Data::setBytes(const QByteArray& bytes)
{
    d->bytes = bytes;
}

inline void Signal_Data::setTime(qint32 time)
{
    d->time = time;
}

inline void Signal_Data::setValue(quint64 value)
{
    d->value = value;
}

inline void Signal_Data::setKind(qint32 kind)
{
    d->kind = kind;
}

Q_DECLARE_METATYPE(Signal_Data)

#endif // SIGNAL_DATA_H
