/*
 * Runs a callback once the network may be used: immediately where the platform needs no session,
 * otherwise when a newly made session reports that it has opened. One session is held at a time,
 * and release drops it.
 */
#include "PCom_NetworkSession.h"

// Qt 5.15 deprecates the bearer management without a replacement for the
// platforms that still need a session; the warnings stop at this file.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

#include <QNetworkConfiguration>
#include <QNetworkConfigurationManager>
#include <QNetworkSession>

PCom_NetworkSession::~PCom_NetworkSession()
{
    release();
}

void PCom_NetworkSession::release()
{
    if (!session)
        return;
    // Disconnecting first keeps a late opened signal from reaching the callback; deleteLater
    // allows a release from within one of the session's own signals.
    session->disconnect();
    session->deleteLater();
    session = nullptr;
}

void PCom_NetworkSession::start(QObject* context, const QString& kind,
                                const std::function<void(const QString&)>& announce,
                                const std::function<void()>& opened)
{
    QNetworkConfigurationManager manager;
    if (!(manager.capabilities() & QNetworkConfigurationManager::NetworkSessionRequired)) {
        // Runs before start returns, with no announcement.
        opened();
        return;
    }
    QNetworkConfiguration configuration =
        manager.configurationFromIdentifier(QStringLiteral("DefaultNetworkConfiguration"));
    // Discovered spans several bits, so the whole mask is compared; a configuration that is merely
    // defined falls back to the default.
    if ((configuration.state() & QNetworkConfiguration::Discovered) != QNetworkConfiguration::Discovered)
        configuration = manager.defaultConfiguration();
    release();
    auto* networkSession = new QNetworkSession(configuration);
    session = networkSession;
    // Connected before open, so the signal cannot be missed; the link ends with context.
    QObject::connect(networkSession, &QNetworkSession::opened, context, opened);
    announce(QStringLiteral("%1: Opening network session").arg(kind));
    networkSession->open();
}

QT_WARNING_POP
