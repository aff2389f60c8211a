/*
 * Maps Windows font names to installed CJK fonts and turns the layer's Font into a QFont. The
 * substitutions need a QGuiApplication and should be in place before text is measured or drawn.
 */
#include "platform/win/fonts.h"

#include <QFontDatabase>

#include <QString>
#include <QStringList>
#include <algorithm>

namespace kv::win::detail {

void setUpFontFamilies()
{
    // fontconfig knows the installed CJK families; Qt then resolves the Windows names through them.
    const QStringList cjk = {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                             QStringLiteral("Source Han Sans SC"), QStringLiteral("Droid Sans Fallback")};
    const QStringList installed = QFontDatabase::families();
    // Keeps the order of the list above, so the first installed family is preferred.
    QStringList available;
    for (const QString& family : cjk)
        if (installed.contains(family, Qt::CaseInsensitive))
            available << family;
    if (available.isEmpty())
        return;
    for (const char* windowsName : {"Microsoft YaHei UI", "Microsoft YaHei"})
        QFont::insertSubstitutions(QString::fromLatin1(windowsName), available);
}

QFont toQFont(const Font& font)
{
    QFont f(QString::fromStdString(font.family));
    // Heights may be negative, as in Windows font descriptions: -12 and 12 both give 12 pixels. 0
    // becomes 1, because Qt rejects a pixel size of 0.
    f.setPixelSize(std::max(1, font.pixelHeight > 0 ? font.pixelHeight : -font.pixelHeight));
    f.setWeight(static_cast<QFont::Weight>(font.weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

}  // namespace kv::win::detail
