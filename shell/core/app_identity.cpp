/*
 * Sets Qt's process-wide defaults in one call, which needs a constructed QApplication because it
 * queries the font database.
 */
#include "core/app_identity.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QQuickStyle>

void applyApplicationIdentity(QApplication& app)
{
    QCoreApplication::setOrganizationName(QStringLiteral("olvamo-kv"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantorin"));
    // Qt accepts a style only before Quick Controls is first loaded, so this must run ahead of any
    // QML.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    const bool yahei = QFontDatabase::families().contains(QStringLiteral("Microsoft YaHei UI"));
    QFont font(yahei ? QStringLiteral("Microsoft YaHei UI") : QStringLiteral("Segoe UI"));
    font.setPixelSize(13);
    font.setHintingPreference(QFont::PreferFullHinting);
    QApplication::setFont(font);
    app.setWindowIcon(QIcon(QStringLiteral(":/KvPc/icons/app.ico")));
}
