#pragma once
// Which HTTP version a thumbnail request asks for. Plain-http gateways are addressed with HTTP/2 prior
// knowledge, so that one connection carries every tile's stream. A host that refuses it (an HTTP/1.x
// answer to the preface, or the connection closed before any answer) is fetched over HTTP/1.1 from
// then on, for the life of the process. GUI thread only.

class QNetworkReply;
class QNetworkRequest;

// Sets the request's HTTP/2 attributes for its URL's scheme and host.
void chooseThumbTransport(QNetworkRequest& request);

// Called for a reply that ended or stalled. When it asked with prior knowledge and got no response at
// all, the host is probed once with the HTTP/2 preface (Qt retries such a request on its own without
// ever finishing it); a host that does not answer as HTTP/2 is remembered as HTTP/1.1-only and logged.
void checkPriorKnowledge(QNetworkReply* reply);
