#include "app/AppController.h"
#include "app/file_chooser.h"
#include "app/form_fields.h"
#include "app/reply_rule.h"
#include "app/upload_file.h"

#include <QFileInfo>
#include <QNetworkReply>
#include <QUrlQuery>

namespace {

// Bounds in bytes: a 31-byte file is refused and a 32-byte one passes this limit. The upper bound
// is 5 * 1024 * 1024, the 5MB named in the toast.
constexpr qint64 kAvatarMin = 32;
constexpr qint64 kAvatarMax = 5242880;

}  // namespace

void AppController::setNickname(const QString& nick)
{
    if (m_role != QLatin1String("user")) {
        showToast(QStringLiteral("员工账号请用合作商后台改资料"));
        return;
    }
    const QString trimmed = nick.trimmed();
    if (isDemoSession()) {
        m_nickname = trimmed;
        emit profileChanged();
        showToast(QStringLiteral("演示：昵称已更新"));
        return;
    }
    QUrlQuery form;
    addFormField(form, QStringLiteral("nickname"), trimmed);
    QNetworkReply* reply = postForm(m_apiBase, QStringLiteral("user/nickname.json"), form, true);
    onSessionReply(reply, [this, reply, trimmed] {
        const ApiResult result = judgeReply(reply, QStringLiteral("保存失败"));
        if (!result.ok) {
            showToast(result.error);
            return;
        }
        const QJsonValue saved = result.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("nickname"));
        m_nickname = saved.isString() ? saved.toString() : trimmed;
        emit profileChanged();
        showToast(QStringLiteral("昵称已保存"));
    });
}

void AppController::changePassword(const QString& oldPass, const QString& newPass)
{
    if (m_role != QLatin1String("user")) {
        showToast(QStringLiteral("员工账号请用合作商后台改密"));
        return;
    }
    const QString trimmed = newPass.trimmed();
    if (trimmed.size() < 6) {
        showToast(QStringLiteral("新密码至少 6 位"));
        return;
    }
    if (isDemoSession()) {
        showToast(QStringLiteral("演示：请重新登录"));
        logout();
        return;
    }
    QUrlQuery form;
    addFormField(form, QStringLiteral("oldpass"), oldPass);
    addFormField(form, QStringLiteral("newpass"), trimmed);
    QNetworkReply* reply = postForm(m_apiBase, QStringLiteral("user/pass.json"), form, true);
    onSessionReply(reply, [this, reply] {
        const ApiResult result = judgeReply(reply, QStringLiteral("修改失败"));
        if (!result.ok) {
            showToast(result.error);
            return;
        }
        showToast(QStringLiteral("密码已修改，请重新登录"));
        logout();
    });
}

void AppController::pickAvatar()
{
    if (m_role != QLatin1String("user")) {
        showToast(QStringLiteral("员工账号请用合作商后台改头像"));
        return;
    }
    if (isDemoSession()) {
        showToast(QStringLiteral("演示模式不支持上传头像"));
        return;
    }
    const QString path =
        chooseOpenFile(QStringLiteral("选择头像"), QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp *.gif)"));
    if (!path.isEmpty())
        uploadAvatar(path);
}

void AppController::uploadAvatar(const QString& path)
{
    const UploadFile file = readUploadFile(path, kAvatarMax);
    if (file.status == UploadFile::Status::CannotOpen) {
        showToast(QStringLiteral("无法读取图片"));
        return;
    }
    if (file.status == UploadFile::Status::EmptyOrTooLarge || file.bytes.size() < kAvatarMin) {
        showToast(QStringLiteral("图片大小需在 5MB 以内"));
        return;
    }
    QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        name = QStringLiteral("avatar.png");
    // A type the MIME database does not know goes up as a picture: the chooser offers only pictures.
    QString type = uploadMimeType(path);
    if (type == QLatin1String("application/octet-stream"))
        type = QStringLiteral("image/png");
    QNetworkReply* reply =
        postMultipart(QStringLiteral("/user/profile.avatar.json"), QUrlQuery(), name, type, file.bytes);
    onSessionReply(reply, [this, reply] {
        const ApiResult result = judgeReply(reply, QStringLiteral("上传失败"));
        handleForceUpdateReply(result.json);
        if (!result.ok) {
            showToast(result.error);
            return;
        }
        applyProfile(result.json.value(QStringLiteral("data")).toObject());
        showToast(QStringLiteral("头像已更新"));
    });
}
