#pragma once
// Which URLs the shell talks to in clear: plain http only to the machine itself.

#include <QUrl>

// An http URL to a host other than 127.0.0.1 or localhost.
bool isRemotePlainHttp(const QUrl& url);

// https, or http to the machine itself: what a fetch that vouches for code (the update manifest) uses.
bool isHttpsOrLoopbackHttp(const QUrl& url);
