#include "app/AppController.h"

#include "app/file_chooser.h"
#include "app/form_fields.h"
#include "app/reply_rule.h"
#include "app/upload_file.h"
#include "devices/pkg_rows.h"

#include <QFileInfo>
#include <QNetworkReply>

namespace {

constexpr qint64 kPackageLimit = 83886080;  // 80 MiB

bool isPersonal(const QString& role)
{
    return role == QLatin1String("user");
}

}  // namespace

void AppController::uploadPkgFile(const QString& shelf, const QString& profile)
{
    if (isPersonal(m_role) && shelf != QLatin1String("mine")) {
        showToast(QStringLiteral("个人文件请上传到我的"));
        return;
    }
    if (shelf == QLatin1String("base")) {
        showToast(QStringLiteral("平台基础包请到平台台上传"));
        return;
    }
    const QString path = chooseOpenFile(QStringLiteral("选择安装包"), QStringLiteral("安装包 (*.deb *.ipa *.plug)"));
    if (path.isEmpty())
        return;
    const UploadFile file = readUploadFile(path, kPackageLimit);
    if (file.status == UploadFile::Status::CannotOpen) {
        showToast(QStringLiteral("无法读取文件"));
        return;
    }
    if (file.status == UploadFile::Status::EmptyOrTooLarge) {
        showToast(QStringLiteral("文件空或超过 80MB"));
        return;
    }
    const QString name = QFileInfo(path).fileName();
    QUrlQuery query;
    addFormField(query, QStringLiteral("shelf"),
                 shelf.trimmed().isEmpty() ? QStringLiteral("public") : shelf.trimmed());
    addFormField(query, QStringLiteral("installProfile"), uploadInstallProfile(profile, name, m_pkgJbType));
    setBusy(true);
    QNetworkReply* reply =
        postMultipart(isPersonal(m_role) ? QStringLiteral("/client/pkgs_upload") : QStringLiteral("/pkgs/upload.json"),
                      query, name, uploadMimeType(path), file.bytes);
    onSessionReply(reply, [this, reply, shelf] {
        setBusy(false);
        const ApiResult result = judgeReply(reply, QStringLiteral("上传失败"));
        handleForceUpdateReply(result.json);
        if (!result.ok) {
            showToast(result.error);
            return;
        }
        showToast(QStringLiteral("已上传"));
        refreshPkgShelf(shelf);
    });
}

void AppController::deletePkgKey(const QString& objectKey)
{
    const QString key = objectKey.trimmed();
    if (key.isEmpty())
        return;
    setBusy(true);
    QUrlQuery query;
    addFormField(query, QStringLiteral("Key"), key);
    addFormField(query, QStringLiteral("objectKey"), key);
    QNetworkReply* reply = postForm(
        m_apiBase, isPersonal(m_role) ? QStringLiteral("client/pkgs_delete") : QStringLiteral("pkgs/delete.json"),
        query, true);
    onSessionReply(reply, [this, reply] {
        setBusy(false);
        const ApiResult result = judgeReply(reply, QStringLiteral("删除失败"));
        if (!result.ok) {
            showToast(result.error);
            return;
        }
        showToast(QStringLiteral("已从货架删除"));
        refreshPkgShelf(m_pkgShelf);
    });
}

void AppController::installPkgKey(const QString& objectKey, bool ipa)
{
    runCtrl(QStringLiteral("install_key"), targetIds(QString(), false), objectKey,
            ipa ? QStringLiteral("ipa") : QStringLiteral("plugin"));
}

void AppController::installAppSelected(const QString& url)
{
    runCtrl(QStringLiteral("install"), targetIds(QString(), false), url, QString());
}

void AppController::installAuditMd5(const QString& md5)
{
    const QString sum = md5.trimmed();
    const QStringList targets = targetIds(QString(), false);
    if (sum.isEmpty()) {
        showToast(QStringLiteral("缺少 md5"));
        return;
    }
    if (targets.isEmpty()) {
        showToast(QStringLiteral("先勾选设备"));
        return;
    }
    if (targets.size() > 100) {
        showToast(QStringLiteral("一次最多群控 100 台"));
        return;
    }
    if (token.isEmpty()) {
        setStatusText(QStringLiteral("未登录"));
        return;
    }
    setBusy(true);
    const QString ids = targets.join(QLatin1Char(','));
    QUrlQuery query;
    addFormField(query, QStringLiteral("md5"), sum);
    addFormField(query, QStringLiteral("ids"), ids);
    addFormField(query, QStringLiteral("sbids"), ids);
    if (targets.size() == 1) {
        addFormField(query, QStringLiteral("id"), targets.first());
        addFormField(query, QStringLiteral("sbid"), targets.first());
    }
    QNetworkReply* reply = postForm(m_apiBase, QStringLiteral("client/pkg_audit_install"), query, true);
    const qsizetype count = targets.size();
    onSessionReply(reply, [this, reply, count] {
        setBusy(false);
        const ApiResult result = judgeReply(reply, QStringLiteral("安装失败"));
        showToast(result.ok ? QStringLiteral("安装已受理（%1 台）").arg(count) : result.error);
    });
}
