#pragma once
// The service's reply envelope: {"code":0,"msg":"ok","data":...} on success, and on failure a non-zero
// code with "success": false and the message for the user.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace kvsim {

// Failure codes the stand-in answers with; HTTP status stays 200 unless a reply says otherwise.
namespace Code {
constexpr int BadRequest = 400;
constexpr int NotLoggedIn = 401;
constexpr int Forbidden = 403;
constexpr int NotFound = 404;
constexpr int MethodNotAllowed = 405;
constexpr int StreamHeld = 500;
constexpr int DeviceRestarting = 503;
constexpr int WrongPassword = 1001;
constexpr int WrongCaptcha = 1002;
constexpr int WrongSmsCode = 1003;
constexpr int UnknownMobile = 1004;
constexpr int AccountExists = 1005;
}  // namespace Code

struct SimReply {
    int httpStatus = 200;
    QJsonObject body;
    QByteArray fileBytes{};  // with fileType set, the reply is these bytes in place of the JSON body
    QByteArray fileType{};

    static SimReply ok(const QJsonValue& data, int code = 0);
    static SimReply file(const QByteArray& bytes, const QByteArray& contentType);
    static SimReply fail(int code, const QString& msg, int httpStatus = 200);
    SimReply& with(const QString& key, const QJsonValue& value);  // one more top-level member
};

SimReply notLoggedIn();

}  // namespace kvsim
