/*
 * Builds the replies of the simulator: a JSON envelope for success or failure, or raw file bytes.
 */
#include "http/envelope.h"

namespace kvsim {

SimReply SimReply::ok(const QJsonValue& data, int code)
{
    return SimReply{200, QJsonObject{{"code", code}, {"msg", "ok"}, {"data", data}}};
}

SimReply SimReply::file(const QByteArray& bytes, const QByteArray& contentType)
{
    // The body stays empty and the status 200. contentType must not be empty, since it marks the
    // reply as a file.
    SimReply reply;
    reply.fileBytes = bytes;
    reply.fileType = contentType;
    return reply;
}

SimReply SimReply::fail(int code, const QString& msg, int httpStatus)
{
    return SimReply{httpStatus, QJsonObject{{"code", code}, {"msg", msg}, {"success", false}}};
}

SimReply& SimReply::with(const QString& key, const QJsonValue& value)
{
    // insert replaces a member of the same name, so with("msg", ...) after ok overwrites "ok". The
    // returned reference allows chaining.
    body.insert(key, value);
    return *this;
}

SimReply notLoggedIn()
{
    return SimReply::fail(Code::NotLoggedIn, QStringLiteral("未登录或登录已过期"));
}

}  // namespace kvsim
