/*
 * Keeps at most one outstanding code per phone number: issuing overwrites the number's entry, and
 * taking hands that entry out once and erases it. The test settings live beside the codes;
 * changing or resetting them leaves issued codes alone.
 */
#include "state/sms_codes.h"

#include <QRandomGenerator>

namespace kvsim {

namespace {

// Draws the digits one by one from the system generator; a first 0 becomes 1, so "042917" comes
// out as "142917".
QString digits(int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QChar(u'0' + QRandomGenerator::system()->bounded(10));
    // A leading zero would not survive the number form.
    if (out.startsWith(u'0'))
        out[0] = u'1';
    return out;
}

}  // namespace

QJsonObject SmsCode::toJson() const
{
    return QJsonObject{
        {"tel", tel}, {"type", type}, {"code", code}, {"tel_uuid", telUuid}, {"backend", backendName(backend)}};
}

// An earlier code for the number stops working even if it was of another type or for another
// backend. The reference leads into the map: the next issue for this number overwrites what it
// shows, and take erases it.
const SmsCode& SmsCodes::issue(const QString& tel, const QString& type, Backend backend)
{
    SmsCode& slot = m_byTel[tel];
    slot = SmsCode{tel, type, digits(6), digits(9), backend};
    return slot;
}

std::optional<SmsCode> SmsCodes::take(const QString& tel, const QString& type, Backend backend, const QString& code,
                                      const QString& telUuid)
{
    // A mismatch in any field leaves the entry in place, so the right code still works after a
    // wrong one.
    const auto it = m_byTel.find(tel);
    if (it == m_byTel.end() || it->second.type != type || it->second.backend != backend || it->second.code != code
        || it->second.telUuid != telUuid)
        return std::nullopt;
    // Copied before the erase, which destroys the entry.
    const SmsCode used = it->second;
    m_byTel.erase(it);
    return used;
}

QJsonArray SmsCodes::toJson() const
{
    QJsonArray out;
    for (const auto& [tel, entry] : m_byTel)
        out.append(entry.toJson());
    return out;
}

bool SmsCodes::configure(const QJsonObject& settings, QString* error)
{
    static const QHash<QString, CredentialForm> forms{{"string", CredentialForm::String},
                                                      {"object", CredentialForm::Object},
                                                      {"number", CredentialForm::Number},
                                                      {"none", CredentialForm::None}};
    // Collected in locals first, so that a bad key leaves both settings as they were, even when a
    // good key came before it.
    CredentialForm form = credentialForm;
    bool token = registerGivesToken;
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        if (it.key() == QLatin1String("credentialForm") && forms.contains(it.value().toString())) {
            form = forms.value(it.value().toString());
        } else if (it.key() == QLatin1String("registerToken") && it.value().isBool()) {
            token = it.value().toBool();
        } else {
            *error = QStringLiteral("unknown SMS setting \"%1\": credentialForm (string, object, number, none), "
                                    "registerToken (true, false)")
                         .arg(it.key());
            return false;
        }
    }
    credentialForm = form;
    registerGivesToken = token;
    return true;
}

void SmsCodes::resetSettings()
{
    credentialForm = CredentialForm::String;
    registerGivesToken = true;
}

}  // namespace kvsim
