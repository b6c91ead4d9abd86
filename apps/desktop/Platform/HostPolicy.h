#pragma once

#include <QString>
#include <QUrl>

namespace tx::platform {

// "localhost", any 127.0.0.0/8 address or ::1 (as QUrl::host() gives them).
bool isLoopbackHost(const QString& host);

// https anywhere; plain http only to this machine, where nothing travels the network.
bool isSecureOrLoopbackHttp(const QUrl& url);

}  // namespace tx::platform
