/*
 * Turns an action name into a backend command by looking it up in one fixed table.
 * resolveDeviceCommand finds the row, and the row's Extra decides which of text and arg is read,
 * whether it may be empty and which field carries it. deviceCommandPath and deviceTargetFields
 * then fit the endpoint and the ids to the role. No state is kept between calls, so an action that
 * needs no new field rule takes just one more table row.
 */
#include "devices/device_commands.h"

#include "app/form_fields.h"

#include <array>

namespace {

// Each value has its own case in resolveDeviceCommand, and a new one needs a case there too. The
// two Bundle values read arg; the others, apart from None, read text, and InstallKey also looks at
// arg for a hint.
enum class Extra { None, PasteText, InstallUrl, InstallKey, PluginUrl, BundleRequired, BundleOptional, ScanUrl };

struct ActionRow {
    // Keys and aliases must be in lower case, because the action is lowered before it is compared.
    const char* key;
    // Slots left out are null, and findAction skips them. A third alias would need a larger array.
    std::array<const char*, 2> aliases;
    const char* label;
    // May differ from the key: "control_center" is sent to "control_center_show".
    const char* endpoint;
    Extra extra;
};

// Matched in this order; the first row whose key or alias equals the action wins.
constexpr ActionRow kActions[] = {
    {"home", {}, "主页", "home", Extra::None},
    {"two_home", {"tasks", "clear_bg"}, "多任务", "two_home", Extra::None},
    {"reconnect", {}, "重连", "reconnect", Extra::None},
    {"reboot", {"restart"}, "重启", "reboot", Extra::None},
    {"init", {}, "初始化", "init", Extra::None},
    {"volume_up", {"volume+"}, "声音+", "volume_up", Extra::None},
    {"volume_down", {"volume-"}, "声音-", "volume_down", Extra::None},
    {"lock_orientation", {}, "锁定竖屏", "lock_orientation", Extra::None},
    {"unlock_orientation", {}, "解锁竖屏", "unlock_orientation", Extra::None},
    {"control_center", {"control_center_show"}, "控制中心", "control_center_show", Extra::None},
    {"control_center_hide", {}, "关控制中心", "control_center_hide", Extra::None},
    {"power", {"lock"}, "锁屏", "power", Extra::None},
    {"copy", {}, "复制", "copy", Extra::None},
    {"paste", {}, "粘贴", "paste", Extra::PasteText},
    {"install", {"install_app"}, "安装", "install_app", Extra::InstallUrl},
    {"install_key", {}, "安装", "install_app", Extra::InstallKey},
    {"install_plugin", {}, "装插件", "install_plugin", Extra::PluginUrl},
    {"run_app", {"run"}, "启动", "run_app", Extra::BundleRequired},
    {"kill_app", {"kill"}, "关闭应用", "kill_app", Extra::BundleRequired},
    {"uninstall_app", {"uninstall"}, "卸载", "uninstall_app", Extra::BundleRequired},
    {"hide_apps", {}, "隐藏应用", "hide_apps", Extra::BundleOptional},
    {"show_apps", {}, "显示应用", "show_apps", Extra::BundleOptional},
    {"apply_hide", {}, "应用隐藏生效", "apply_hide", Extra::None},
    {"hide_assistive", {}, "隐藏小白点", "hide_assistive", Extra::None},
    {"clear_storage", {"storage_clean"}, "清存储", "clear_storage", Extra::None},
    {"clear_screen", {}, "清屏", "clear_screen", Extra::None},
    {"scan_qr", {}, "扫码", "scan_qr", Extra::ScanUrl},
    {"ensure_machine", {"machine"}, "一键机况", "ensure_machine", Extra::None},
    {"ensure_prefs", {"prefs"}, "机况恢复", "ensure_prefs", Extra::None},
    {"install_ini_debs", {"ini"}, "装依赖", "install_ini_debs", Extra::None},
    {"ensure_anjian", {"anjian"}, "按键装/升", "ensure_anjian", Extra::None},
};

// Expects a trimmed, lower-case action. "restart" passes home, two_home and reconnect and then
// matches the alias of reboot. The pointer returned leads into the static table, so it stays valid
// and must not be freed.
const ActionRow* findAction(const QString& normalised)
{
    for (const ActionRow& row : kActions) {
        if (normalised == QLatin1String(row.key))
            return &row;
        for (const char* alias : row.aliases)
            if (alias && normalised == QLatin1String(alias))
                return &row;
    }
    return nullptr;
}

}  // namespace

std::optional<DeviceCommand> resolveDeviceCommand(const QString& action, const QString& text, const QString& arg,
                                                  QString* refusal)
{
    const ActionRow* row = findAction(action.trimmed().toLower());
    // Sets the toast and returns nothing in one step. refusal must not be null; it is written only
    // on failure, so on success it keeps its old content.
    auto refuse = [refusal](const char* toast) {
        *refusal = QString::fromUtf8(toast);
        return std::nullopt;
    };
    if (!row)
        return refuse("未知操作");
    // The labels hold Chinese text and need UTF-8 decoding, while the endpoints are plain ASCII.
    DeviceCommand command{QString::fromUtf8(row->label), QString::fromLatin1(row->endpoint), {}};
    const QString t = text.trimmed();
    const QString a = arg.trimmed();
    switch (row->extra) {
    case Extra::None:
        break;
    case Extra::PasteText:
        if (t.isEmpty())
            return refuse("粘贴文本不能空");
        command.extraFields.append({QStringLiteral("text"), t});
        break;
    case Extra::InstallUrl:
        if (t.isEmpty())
            return refuse("安装包 URL 不能空");
        command.extraFields.append({QStringLiteral("url"), t});
        break;
    case Extra::InstallKey: {
        if (t.isEmpty())
            return refuse("缺少对象键");
        // An arg of "ipa" or a text such as "apps/Demo.IPA" selects install_app; anything else
        // goes to install_plugin, in place of the table's endpoint. The lowering is for this test
        // only, so the key is sent with its case intact.
        const bool app = a.toLower() == QLatin1String("ipa") || t.toLower().endsWith(QLatin1String(".ipa"));
        command.endpoint = app ? QStringLiteral("install_app") : QStringLiteral("install_plugin");
        for (const char* key : {"objectKey", "object_key", "Key"})
            command.extraFields.append({QString::fromLatin1(key), t});
        break;
    }
    case Extra::PluginUrl:
        if (t.isEmpty())
            return refuse("插件 URL 不能空");
        command.extraFields.append({QStringLiteral("url"), t});
        break;
    case Extra::BundleRequired:
        if (a.isEmpty())
            return refuse("包名不能空");
        command.extraFields.append({QStringLiteral("bundleid"), a});
        break;
    case Extra::BundleOptional:
        // With no bundle the field is left off altogether and the command still goes out, unlike
        // the required case above.
        if (!a.isEmpty())
            command.extraFields.append({QStringLiteral("bundleid"), a});
        break;
    case Extra::ScanUrl:
        // The URL is optional here too, so an empty text is not refused.
        if (!t.isEmpty())
            command.extraFields.append({QStringLiteral("url"), t});
        break;
    }
    return command;
}

// For a user "reboot" becomes "client/reboot", while "home" and "two_home" stay without a prefix;
// for any other role it becomes "device.reboot.json".
QString deviceCommandPath(const QString& endpoint, const QString& role)
{
    if (role == QLatin1String("user"))
        return endpoint == QLatin1String("home") || endpoint == QLatin1String("two_home")
            ? endpoint
            : QStringLiteral("client/") + endpoint;
    return QStringLiteral("device.") + endpoint + QStringLiteral(".json");
}

QUrlQuery deviceTargetFields(const QStringList& ids, const QString& role)
{
    QUrlQuery form;
    const QString joined = ids.join(QLatin1Char(','));
    addFormField(form, QStringLiteral("ids"), joined);
    // "id" and "sbid" can name one device only, so a batch of a and b carries just the joined
    // lists.
    if (ids.size() == 1) {
        addFormField(form, QStringLiteral("id"), ids.first());
        addFormField(form, QStringLiteral("sbid"), ids.first());
    }
    if (role == QLatin1String("user"))
        addFormField(form, QStringLiteral("sbids"), joined);
    return form;
}
