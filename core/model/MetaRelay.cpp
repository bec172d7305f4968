#include "MetaRelay.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>

#include <map>
#include <tuple>

namespace {

// The method of that SIGNAL() or SLOT() text in the class, or an invalid one.
QMetaMethod methodOf(const QMetaObject* type, const char* text)
{
    // The texts carry Qt's code digit before the signature: a slot or a
    // signal, which is all that a connection by the text would accept.
    const QByteArray signature = QMetaObject::normalizedSignature(text + 1);
    const QMetaMethod method = type->method(type->indexOfMethod(signature.constData()));
    const QMetaMethod::MethodType wanted = text[0] == '0' + QSIGNAL_CODE ? QMetaMethod::Signal : QMetaMethod::Slot;
    return method.isValid() && method.methodType() == wanted ? method : QMetaMethod();
}

} // namespace

MetaRelay::Methods MetaRelay::methods(const QMetaObject* senderType, const char* signal,
                                      const QMetaObject* receiverType, const char* member)
{
    // Keyed by the texts' addresses: callers name them from tables of their
    // own, and the classes wired are few.
    using Key = std::tuple<const QMetaObject*, const char*, const QMetaObject*, const char*>;
    static std::map<Key, Methods> known;
    const Key key{senderType, signal, receiverType, member};
    auto found = known.find(key);
    if (found == known.end()) {
        Methods indexes;
        const QMetaMethod signalMethod = methodOf(senderType, signal);
        const QMetaMethod memberMethod = methodOf(receiverType, member);
        if (signalMethod.isValid() && memberMethod.isValid()
            && QMetaObject::checkConnectArgs(signalMethod, memberMethod)) {
            indexes.signal = signalMethod.methodIndex();
            indexes.member = memberMethod.methodIndex();
        }
        found = known.emplace(key, indexes).first;
    }
    return found->second;
}

bool MetaRelay::connect(QObject* sender, const char* signal, QObject* receiver, const char* member,
                        Qt::ConnectionType type)
{
    const Methods indexes = methods(sender->metaObject(), signal, receiver->metaObject(), member);
    if (indexes.signal < 0)
        return bool(QObject::connect(sender, signal, receiver, member, type));
    return bool(QMetaObject::connect(sender, indexes.signal, receiver, indexes.member, type));
}

void MetaRelay::reconnect(QObject* sender, const char* signal, QObject* receiver, const char* member)
{
    const Methods indexes = methods(sender->metaObject(), signal, receiver->metaObject(), member);
    if (indexes.signal < 0) {
        QObject::disconnect(sender, signal, receiver, member);
        QObject::connect(sender, signal, receiver, member, Qt::DirectConnection);
        return;
    }
    // A signal that nothing receives yet, as with every object new to its
    // receiver, has nothing to remove: the disconnect returns at once.
    QMetaObject::disconnect(sender, indexes.signal, receiver, indexes.member);
    QMetaObject::connect(sender, indexes.signal, receiver, indexes.member, Qt::DirectConnection);
}
