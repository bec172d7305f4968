#ifndef BENCHBYTERECEIPT_H
#define BENCHBYTERECEIPT_H

#include <QByteArray>

#include <cstring>

// What a byte-stream reader does with what it gets: count it and compare it
// with what the peer sent at that offset.
struct BenchByteReceipt
{
    explicit BenchByteReceipt(const QByteArray& sent)
        : sent(sent)
    {
    }
    void take(const char* data, qint64 length)
    {
        if (received + length > sent.size() || std::memcmp(sent.constData() + received, data, size_t(length)) != 0)
            exact = false;
        received += length;
    }
    const QByteArray& sent;
    qint64 received = 0;
    bool exact = true;
};

#endif // BENCHBYTERECEIPT_H
