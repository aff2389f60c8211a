#include "app/AppController.h"

// Entry points of the device wall: a renewal of one device, a switch of the ticked own devices.

void AppController::prepareRenew(const QString& sbid)
{
    if (m_role != QLatin1String("user")) {
        showToast(QStringLiteral("续费请用个人账号"));
        return;
    }
    const QString id = sbid.trimmed();
    if (id.isEmpty())
        return;
    devices.clearSelection();
    toggleSelect(id);
    navigate(QStringLiteral("renew"));
    showToast(QStringLiteral("已带入该机 · 请选续费套餐"));
}

void AppController::prepareSwitch()
{
    if (m_role != QLatin1String("user")) {
        showToast(QStringLiteral("换机请用个人账号购买套餐"));
        return;
    }
    bool anyOwned = false;
    for (const QString& id : devices.selectedIds()) {
        const int row = devices.indexOfId(id);
        if (row >= 0 && !devices.isSharedAt(row)) {
            anyOwned = true;
            break;
        }
    }
    if (!anyOwned) {
        showToast(QStringLiteral("请先勾选自己的设备"));
        return;
    }
    if (m_commerceKind != QLatin1String("switch")) {
        m_commerceKind = QStringLiteral("switch");
        emit commerceKindChanged();
    }
    // navigate does not reload a page that is already shown.
    if (m_currentPage == QLatin1String("buy"))
        loadCatalog();
    else
        navigate(QStringLiteral("buy"));
    showToast(QStringLiteral("已带入勾选设备 · 请选换机套餐"));
}

void AppController::openCommerceInBrowser()
{
    navigate(QStringLiteral("buy"));
}
