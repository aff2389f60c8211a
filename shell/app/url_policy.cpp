/*
 * Classifies URLs by scheme and host, with the loopback test shared by both rules.
 */
#include "app/url_policy.h"

namespace {

bool isHttp(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
}

bool isLoopbackHost(const QUrl& url)
{
    return url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost");
}

}  // namespace

bool isRemotePlainHttp(const QUrl& url)
{
    return isHttp(url) && !isLoopbackHost(url);
}

bool isHttpsOrLoopbackHttp(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        || (isHttp(url) && isLoopbackHost(url));
}
