/*
 * Decides between the dark and the light look and carries that decision to the widgets and to QML.
 * Three inputs feed it: the stored mode, the clock when it is followed, and the forced-dark
 * override. The setters change an input and then call apply(), which compares the outcome with the
 * look last applied. The colour and image getters keep no copy but work the decision out again on
 * every call.
 */
#include "core/ThemeManager.h"

#include "core/data_paths.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTimer>

namespace {

// Minutes since midnight that bound the day look when following the clock.
constexpr int kDayStart = 7 * 60;
constexpr int kNightStart = 19 * 60;

// QML needs the qrc: scheme here, whereas styleSheetFor() opens its resource through QFile with
// the ":/" form.
QString assetUrl(const char* name)
{
    return QStringLiteral("qrc:/KvPc/assets/") + QLatin1String(name);
}

}  // namespace

// The clock must be set before loadSettings(), whose apply() already calls it when the stored
// settings follow the clock.
ThemeManager::ThemeManager(QObject* parent)
    : QObject(parent)
    , now([] { return QTime::currentTime(); })
{
    loadSettings();
}

ThemeManager::~ThemeManager() = default;

// Restyles nothing by itself; the next apply() uses the new clock. An empty function must not be
// passed, since calling it throws std::bad_function_call.
void ThemeManager::setClock(Clock clock)
{
    now = std::move(clock);
}

bool ThemeManager::isNightAt(const QTime& time)
{
    // 06:59 is 419 and still night, 07:00 is 420 and day, 18:59 is 1139 and day, 19:00 is 1140 and
    // night. An invalid time has hour and minute -1, which gives -61 and so night.
    const int minutes = time.hour() * 60 + time.minute();
    return minutes < kDayStart || minutes >= kNightStart;
}

bool ThemeManager::chosenDark() const
{
    // While the clock is followed the stored mode is ignored but kept, ready for when following
    // ends.
    if (m_followSystem)
        return isNightAt(now());
    return m_mode != QLatin1String("light");
}

bool ThemeManager::effectiveDark() const
{
    return m_forcedDark || chosenDark();
}

void ThemeManager::loadSettings()
{
    {
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        m_mode = settings.value(QStringLiteral("theme/mode"), QStringLiteral("dark")).toString();
        m_followSystem = settings.value(QStringLiteral("theme/followSystem"), false).toBool();
    }
    // The match is exact, so a missing, unknown or differently cased value such as "Light" becomes
    // dark.
    if (m_mode != QLatin1String("light") && m_mode != QLatin1String("dark"))
        m_mode = QStringLiteral("dark");
    updateClockTimer();
    apply();
}

void ThemeManager::saveSettings() const
{
    // The forced-dark override is not written, so a restart comes back to the chosen look.
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("theme/mode"), m_mode);
    settings.setValue(QStringLiteral("theme/followSystem"), m_followSystem);
}

void ThemeManager::updateClockTimer()
{
    if (!clockTimer) {
        clockTimer = new QTimer(this);
        // Checking every 30 seconds lets the look change about half a minute after 07:00 or 19:00
        // at the latest, without computing the next boundary.
        clockTimer->setInterval(30000);
        connect(clockTimer, &QTimer::timeout, this, &ThemeManager::onClockTick);
    }
    if (m_followSystem)
        clockTimer->start();
    else
        clockTimer->stop();
}

void ThemeManager::onClockTick()
{
    if (m_followSystem)
        apply();
}

QString ThemeManager::styleSheetFor(bool dark)
{
    QFile file(dark ? QStringLiteral(":/KvPc/theme/dark.qss") : QStringLiteral(":/KvPc/theme/light.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The one place that restyles the application and tells QML; silent unless the darkness changed.
void ThemeManager::apply()
{
    const bool dark = effectiveDark();
    // lastDark starts as true, so without the applied flag a first dark look would be taken as
    // unchanged and its style sheet never set.
    if (applied && dark == lastDark)
        return;
    applied = true;
    // Stored before the signal goes out, so a handler that leads back into apply() finds the new
    // state and returns.
    lastDark = dark;
    // Without a QApplication the cast gives null, and only the signal is sent.
    if (auto* widgets = qobject_cast<QApplication*>(QCoreApplication::instance()))
        widgets->setStyleSheet(styleSheetFor(dark));
    emit themeChanged();
}

void ThemeManager::applyToApp()
{
    apply();
}

void ThemeManager::setMode(const QString& mode)
{
    // Case and outer spaces do not matter: " Day " selects light. A word that is not listed
    // selects dark.
    const QString m = mode.trimmed().toLower();
    const bool light = m == QLatin1String("light") || m == QLatin1String("day") || m == QLatin1String("dawn")
        || m == QStringLiteral("白昼");
    m_followSystem = false;
    // Announced once the mode is set: a binding on followSystem and mode must not see the old mode
    // without the clock, when the look in force does not change and no themeChanged follows.
    m_mode = light ? QStringLiteral("light") : QStringLiteral("dark");
    emit followSystemChanged();
    saveSettings();
    updateClockTimer();
    // On a forced-dark page the choice is saved, but the look stays dark until the page is left.
    apply();
}

void ThemeManager::toggle()
{
    // Flips the stored mode, not the look in force, and by way of setMode() also ends clock
    // following.
    setMode(m_mode == QLatin1String("light") ? QStringLiteral("dark") : QStringLiteral("light"));
}

void ThemeManager::setFollowSystem(bool on)
{
    // Returning on an equal value avoids a needless save and signal.
    if (on == m_followSystem)
        return;
    m_followSystem = on;
    saveSettings();
    emit followSystemChanged();
    updateClockTimer();
    apply();
}

void ThemeManager::enterForcedDarkPage(const QString& reason)
{
    if (m_forcedDark)
        return;
    // The message is only due when the page really changes the look; a user already in the dark
    // sees none.
    if (!chosenDark()) {
        m_toast = reason.isEmpty() ? QStringLiteral("为保证画面清晰度，已自动切至暗夜。") : reason;
        emit toastChanged();
    }
    m_forcedDark = true;
    apply();
}

void ThemeManager::leaveForcedDarkPage()
{
    if (!m_forcedDark)
        return;
    m_forcedDark = false;
    // Restores what the mode or clock says now, which may differ from the look before the page if
    // 19:00 passed meanwhile.
    apply();
}

void ThemeManager::clearToast()
{
    if (m_toast.isEmpty())
        return;
    m_toast.clear();
    emit toastChanged();
}

QString ThemeManager::mode() const
{
    // Reports the look in force, so it can be "dark" while the stored mode is "light".
    return effectiveDark() ? QStringLiteral("dark") : QStringLiteral("light");
}
QString ThemeManager::packName() const
{
    return effectiveDark() ? QStringLiteral("沙漠暗夜") : QStringLiteral("暖沙白昼");
}

QColor ThemeManager::pageBg() const
{
    return pick(QColor(0x26, 0x34, 0x45), QColor(0xF5, 0xF2, 0xEB));
}
QColor ThemeManager::cardBg() const
{
    return pick(QColor(0x1E, 0x25, 0x30), QColor(0xFF, 0xFF, 0xFF));
}
QColor ThemeManager::surface2() const
{
    return pick(QColor(0x26, 0x2E, 0x3C), QColor(0xFF, 0xF7, 0xED));
}
QColor ThemeManager::border() const
{
    // White at alpha 15 of 255, about 6 percent, so the dark border lightens whatever lies beneath
    // it.
    return pick(QColor(255, 255, 255, 15), QColor(0xE8, 0xE3, 0xDA));
}
QColor ThemeManager::primary() const
{
    return pick(QColor(0xE8, 0xA3, 0x3D), QColor(0xE8, 0x87, 0x1E));
}
QColor ThemeManager::primaryDeep() const
{
    return pick(QColor(0xC2, 0x78, 0x2A), QColor(0xD9, 0x77, 0x06));
}
QColor ThemeManager::success() const
{
    return pick(QColor(0x00, 0xE5, 0xC8), QColor(0x2F, 0x6B, 0x4F));
}
QColor ThemeManager::danger() const
{
    return pick(QColor(0xFF, 0x47, 0x57), QColor(0xDC, 0x26, 0x26));
}
QColor ThemeManager::textPrimary() const
{
    return pick(QColor(0xFF, 0xFF, 0xFF), QColor(0x1C, 0x19, 0x17));
}
QColor ThemeManager::textSecondary() const
{
    return pick(QColor(0x8B, 0x94, 0xA3), QColor(0x8B, 0x7E, 0x6A));
}
QColor ThemeManager::decor() const
{
    return pick(QColor(0xF0, 0xD7, 0x8C), QColor(0xF2, 0xEC, 0xE4));
}
QColor ThemeManager::dune() const
{
    return pick(QColor(0x3A, 0x2E, 0x22), QColor(0xE8, 0xE3, 0xDA));
}
QColor ThemeManager::onPrimary() const
{
    return pick(QColor(0x1A, 0x12, 0x0B), QColor(0xFF, 0xFF, 0xFF));
}
QColor ThemeManager::loginGradTop() const
{
    return pick(QColor(0x26, 0x34, 0x45), QColor(0xF5, 0xF2, 0xEB));
}
QColor ThemeManager::loginGradBottom() const
{
    // The dark stop equals the top one, which makes the dark login background flat; only the light
    // look shows a gradient.
    return pick(QColor(0x26, 0x34, 0x45), QColor(0xF2, 0xEC, 0xE4));
}
QColor ThemeManager::btnGradTop() const
{
    return pick(QColor(0xFF, 0xE9, 0x8A), QColor(0xFF, 0xAD, 0x33));
}
QColor ThemeManager::btnGradBottom() const
{
    return pick(QColor(0xC2, 0x78, 0x2A), QColor(0xE6, 0x73, 0x00));
}
QColor ThemeManager::videoBg() const
{
    return pick(QColor(0x0B, 0x0E, 0x14), QColor(0xF3, 0xEB, 0xE0));
}
QColor ThemeManager::previewBg() const
{
    // Dark in both looks, unlike the other backgrounds.
    return pick(QColor(0x12, 0x16, 0x1E), QColor(0x2C, 0x26, 0x20));
}
QColor ThemeManager::cardInk() const
{
    return pick(QColor(0xE8, 0xEE, 0xF6), QColor(0x1C, 0x19, 0x17));
}
QColor ThemeManager::cardShadow() const
{
    // Black at about half opacity in the dark look, but only about 3 percent in the light one.
    return pick(QColor(0, 0, 0, 128), QColor(0, 0, 0, 8));
}

QString ThemeManager::iconSet() const
{
    return effectiveDark() ? QStringLiteral("dark") : QStringLiteral("light");
}

QString ThemeManager::logoSource() const
{
    return effectiveDark() ? assetUrl("logo-vantorin-gold.png") : assetUrl("logo-vantorin-day.png");
}

QString ThemeManager::loginBgSource() const
{
    return effectiveDark() ? assetUrl("bg-login-dark.jpg") : assetUrl("bg-login-light.jpg");
}

QString ThemeManager::phoneScreenSource() const
{
    return effectiveDark() ? assetUrl("phone-screen-dark.jpg") : assetUrl("phone-screen-light.jpg");
}
