#pragma once
// Text-message codes: nothing is texted anywhere. A code request keeps the last code per number,
// with the credential (tel_uuid) the later login, registration or reset must carry; tests read them
// on an inspection route. Also the answer the picture captcha expects and the reply forms chosen by
// tests.

#include "http/sim_request.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <unordered_map>

namespace kvsim {

struct SmsCode {
    QString tel;
    QString type;  // "login" (also for "sms"), "register" or "forget"
    QString code;  // six digits
    QString telUuid;  // decimal digits, so that every reply form can carry it
    Backend backend = Backend::User;
    QJsonObject toJson() const;
};

// How the send-code reply carries the credential in `data`.
enum class CredentialForm { String, Object, Number, None };

class SmsCodes {
public:
    // A fresh code for the number, replacing its last one.
    const SmsCode& issue(const QString& tel, const QString& type, Backend backend);
    // The number's code when code and credential match one of the given type issued by that
    // backend; it is used up then.
    std::optional<SmsCode> take(const QString& tel, const QString& type, Backend backend, const QString& code,
                                const QString& telUuid);
    QJsonArray toJson() const;  // the last code of each number

    QString captchaAnswer = QStringLiteral("7351");
    CredentialForm credentialForm = CredentialForm::String;
    bool registerGivesToken = true;

    // Tests' settings: credentialForm ("string", "object", "number", "none"), registerToken (bool).
    bool configure(const QJsonObject& settings, QString* error);
    void resetSettings();

private:
    std::unordered_map<QString, SmsCode> m_byTel;
};

}  // namespace kvsim
