/*
 * Serves a simulated client update and lets tests inspect or replace its settings. The test routes
 * and the host replies draw on the same updates object in SimState. The manifest names the package
 * by a URL made from the request it answers, and a GET on that path starts a download driven by a
 * timer. That download outlives the call that began it, so the responder moves into the timer's
 * callback.
 */
#include "routes/update_routes.h"

#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace kvsim {

namespace {

// The port comes from the request, so the manifest and the test report point back to whichever
// port the request names.
QString packageUrl(const SimRequest& request)
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(request.port).arg(UpdateHost::kPackagePath);
}

SimReply inspect(const RouteContext& ctx)
{
    return SimReply::ok(ctx.state.updates.toJson(packageUrl(ctx.request)));
}

// Malformed JSON parses to a null document and is refused by the same isObject test as an array.
// Success answers with inspect's report, so the caller sees the settings as they now stand.
SimReply configure(const RouteContext& ctx)
{
    const QJsonDocument doc = QJsonDocument::fromJson(ctx.request.body);
    QString error;
    if (!doc.isObject())
        return SimReply::fail(Code::BadRequest, QStringLiteral("update settings must be a JSON object"), 400);
    if (!ctx.state.updates.configure(doc.object(), &error))
        return SimReply::fail(Code::BadRequest, error, 400);
    return inspect(ctx);
}

}  // namespace

void addUpdateRoutes(Router& router)
{
    router.add("GET", "/__sim/update", Access::Open, inspect);
    router.add("POST", "/__sim/update", Access::Open, configure);
}

// A false return leaves the responder unmoved, so the caller can still answer with it. That covers
// methods other than GET too, even on the two known paths.
bool answerUpdateHost(const SimRequest& request, const SimState& state, QHttpServerResponder& responder,
                      QTcpSocket* socket)
{
    if (request.method != QLatin1String("GET"))
        return false;
    if (request.path == UpdateHost::kManifestPath) {
        responder.write(state.updates.manifest(packageUrl(request)), {{"Content-Type", "application/json"}},
                        QHttpServerResponder::StatusCode::Ok);
        return true;
    }
    if (request.path != UpdateHost::kPackagePath)
        return false;
    // Sent in pieces 40 ms apart, as a download over a network arrives, so that the client sees its
    // progress (Qt reports it at most every 100 ms). Without a length the body ends where the
    // connection does.
    const QByteArray package = state.updates.package();
    const bool withLength = state.updates.sendsLength();
    // The callback is copyable only if what it captures is, and a responder can only be moved,
    // hence the shared pointer. It also keeps the responder alive until the last piece is written.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    held->writeStatusLine(QHttpServerResponder::StatusCode::Ok);
    held->writeHeader("Content-Type", "application/zip");
    if (withLength)
        held->writeHeader("Content-Length", QByteArray::number(package.size()));
    else
        held->writeHeader("Connection", "close");
    constexpr qsizetype kPiece = 128 * 1024;
    // The socket is both parent of the timer and context of the connection, so a client that drops
    // the download ends it: no tick runs on a destroyed socket.
    auto* timer = new QTimer(socket);
    timer->setInterval(40);
    QObject::connect(timer, &QTimer::timeout, socket,
                     [held, package, withLength, socket, timer, sent = qsizetype(0)]() mutable {
                         // mid() clips the last piece. A package of 300000 bytes goes out as
                         // 131072, 131072 and 37856 bytes on three ticks; an empty one ends on the
                         // first tick.
                         held->writeBody(package.mid(sent, kPiece));
                         sent += kPiece;
                         if (sent < package.size())
                             return;
                         timer->deleteLater();
                         if (!withLength)
                             socket->disconnectFromHost();
                     });
    timer->start();
    return true;
}

}  // namespace kvsim
