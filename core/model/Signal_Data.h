#ifndef SIGNAL_DATA_H
#define SIGNAL_DATA_H

#include "qvkavrio_export.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QMetaType>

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
    Signal_Data(const Signal_Data& other);
    Signal_Data& operator=(const Signal_Data& other);
    ~Signal_Data();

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
    // Gives this handle a record of its own before a change.
    void detach();
    void detachShared();
    static void release(Signal_DataPrivate* record);
    // Records are made and dropped at the rate of writes; their memory is
    // recycled per thread (see Signal_Data.cpp).
    static Signal_DataPrivate* makeRecord(const Signal_DataPrivate& from);
    static void freeRecord(Signal_DataPrivate* record);

    // Never null.
    Signal_DataPrivate* d;
};

class Signal_DataPrivate
{
public:
    Signal_DataPrivate() = default;
    // A copy is a new record: held by nobody yet.
    Signal_DataPrivate(const Signal_DataPrivate& other)
        : bytes(other.bytes)
        , time(other.time)
        , value(other.value)
        , kind(other.kind)
    {
    }
    Signal_DataPrivate& operator=(const Signal_DataPrivate&) = delete;

    // How many handles hold the record.
    QAtomicInt ref;
    QByteArray bytes;
    qint32 time = 0;
    quint64 value = 0;
    qint32 kind = Signal_Data::Kind_byteArray;
};

// Every value on the data road passes these; inline, they cost no call.
inline Signal_Data::Signal_Data(const Signal_Data& other)
    : d(other.d)
{
    d->ref.ref();
}

inline Signal_Data& Signal_Data::operator=(const Signal_Data& other)
{
    if (other.d != d) {
        other.d->ref.ref();
        release(d);
        d = other.d;
    }
    return *this;
}

inline Signal_Data::~Signal_Data()
{
    release(d);
}

inline void Signal_Data::release(Signal_DataPrivate* record)
{
    // The last holder frees the record without an atomic step: nobody else
    // holds it, so nobody can take it up again meanwhile. The acquiring load
    // sees everything the other holders did before they let go.
    if (record->ref.loadAcquire() == 1 || !record->ref.deref())
        freeRecord(record);
}

inline void Signal_Data::detach()
{
    if (d->ref.loadAcquire() != 1)
        detachShared();
}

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
    detach();
    d->bytes = bytes;
}

inline void Signal_Data::setTime(qint32 time)
{
    detach();
    d->time = time;
}

inline void Signal_Data::setValue(quint64 value)
{
    detach();
    d->value = value;
}

inline void Signal_Data::setKind(qint32 kind)
{
    detach();
    d->kind = kind;
}

Q_DECLARE_METATYPE(Signal_Data)

#endif // SIGNAL_DATA_H
