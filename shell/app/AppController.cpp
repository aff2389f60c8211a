/*
 * Sets up and tears down the shell's controller and holds its simple state: settings, status,
 * toast, clipboard and page navigation. The constructor prepares the timers without starting them,
 * restores the saved settings and installs the cast filter, then leaves the update check to the
 * event loop. Setters signal only real changes, and navigate also triggers the loading that the
 * commerce pages need.
 */
#include "app/AppController.h"

#include "app/backend_bases.h"
#include "castlink/shell_cast_filter.h"
#include "core/data_paths.h"
#include "core/saved_password.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSettings>
#include <QTimer>

AppController::AppController(QObject* parent)
    : QObject(parent)
    , networkManager(new QNetworkAccessManager(this))
    , m_apiBase(builtInAdminBase())
    , payPollTimer(new QTimer(this))
    , thumbTimer(new QTimer(this))
    , csPollTimer(new QTimer(this))
{
    ensureDataDirs();
    m_castExe = resolveCastExe();
    thumbTimer->setInterval(8000);
    connect(thumbTimer, &QTimer::timeout, this, &AppController::refreshThumbs);
    csPollTimer->setInterval(4000);
    connect(csPollTimer, &QTimer::timeout, this, [this] { pollCs(false); });
    payPollTimer->setInterval(3000);
    connect(payPollTimer, &QTimer::timeout, this, &AppController::pollOrderStatus);

    {
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        devices.setSortKey(settings.value(QStringLiteral("wall/sort"), QStringLiteral("name")).toString());
    }
    // Connected after the restore so that restoring is not written back.
    connect(&devices, &DeviceListModel::sortChanged, this, [this] {
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("wall/sort"), devices.sortKey());
    });

    // The stored password is read only when remembering is on. A remembered API address replaces
    // the built-in one and sets customApi.
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    m_username = settings.value(QStringLiteral("login/username")).toString();
    if (!m_username.isEmpty())
        emit usernameChanged();
    m_rememberPassword = settings.value(QStringLiteral("login/rememberPassword"), false).toBool();
    emit rememberPasswordChanged();
    if (m_rememberPassword) {
        m_savedPassword = readSavedPassword(settings.value(QStringLiteral("login/password")).toString());
        emit savedPasswordChanged();
    }
    const QString rememberedApi = settings.value(QStringLiteral("login/api")).toString();
    if (!rememberedApi.isEmpty()) {
        m_apiBase = rememberedApi;
        customApi = true;
        emit apiBaseChanged();
    }
    emit dataDirChanged();
    // One filter serves the whole process. A controller that finds one installed leaves
    // m_castFilter null, and its destructor then removes nothing.
    if (!ShellCastFilter::installed()) {
        m_castFilter = std::make_unique<ShellCastFilter>(this);
        ShellCastFilter::install(m_castFilter.get());
    }

    if (QCoreApplication* application = QCoreApplication::instance()) {
        // The flag is tested at quit time, so an update made ready at any point of the session
        // counts.
        connect(application, &QCoreApplication::aboutToQuit, this, [this] {
            if (applyUpdateOnQuit)
                applyUpdateOnExit();
        });
    }
    // A zero timer runs the check from the event loop, after the constructor has returned.
    QTimer::singleShot(0, this, &AppController::checkForUpdate);
}

// The filter goes first, so that no viewer command arrives during the waits below. Each wait is
// limited to 1.5 seconds, so a viewer that does not end cannot block the exit for good.
AppController::~AppController()
{
    if (m_castFilter)
        ShellCastFilter::remove(m_castFilter.get());
    m_castFilter.reset();
    // Over a copy: each viewer's finished handler, run during its wait, removes it from castProcesses.
    const QList<QPointer<QProcess>> viewers = castProcesses.values();
    for (const QPointer<QProcess>& process : viewers) {
        if (!process)
            continue;
        process->kill();
        process->waitForFinished(1500);
    }
}

QString AppController::dataDir() const
{
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::dataDir();
}

QString AppController::versionText() const
{
    // Joins adjacent literals at compile time, so KV_CLIENT_VERSION must be defined as a string
    // literal.
    return QStringLiteral("V" KV_CLIENT_VERSION);
}

void AppController::setUsername(const QString& name)
{
    if (name == m_username)
        return;
    m_username = name;
    emit usernameChanged();
}

void AppController::setAdvancedOpen(bool on)
{
    if (on == m_advancedOpen)
        return;
    m_advancedOpen = on;
    emit advancedOpenChanged();
}

void AppController::setStatusText(const QString& text)
{
    if (text == m_statusText)
        return;
    m_statusText = text;
    emit statusTextChanged();
}

void AppController::setBusy(bool on)
{
    if (on == m_busy)
        return;
    m_busy = on;
    emit busyChanged();
}

// Signals even when the text is unchanged, unlike the setters above, so that the same message can
// be announced twice in a row.
void AppController::showToast(const QString& msg)
{
    m_toast = msg;
    emit toastChanged();
}

void AppController::clearToast()
{
    if (m_toast.isEmpty())
        return;
    m_toast.clear();
    emit toastChanged();
}

// Text that is empty after trimming leaves the clipboard alone and shows no toast.
void AppController::copyText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(trimmed, QClipboard::Clipboard);
    showToast(QStringLiteral("已复制"));
}

// Page names are trimmed and lowercased, and three aliases lead to the device page: " Cast "
// becomes "devices". Unknown names change nothing.
void AppController::navigate(const QString& page)
{
    static const QSet<QString> pages = {
        QStringLiteral("home"), QStringLiteral("devices"), QStringLiteral("settings"), QStringLiteral("commerce"),
        QStringLiteral("buy"),  QStringLiteral("renew"),   QStringLiteral("redeem")};
    QString p = page.trimmed().toLower();
    if (p == QLatin1String("immersive") || p == QLatin1String("cast") || p == QLatin1String("group"))
        p = QStringLiteral("devices");
    if (!pages.contains(p))
        return;
    // Comes before the same-page test, so that a leftover purchase kind is cleared even when the
    // page stays the same.
    if (p != QLatin1String("buy") && !m_commerceKind.isEmpty()) {
        m_commerceKind.clear();
        emit commerceKindChanged();
    }
    // Navigating to the page already shown therefore loads no catalogue or card list again.
    if (p == m_currentPage)
        return;
    m_currentPage = p;
    emit currentPageChanged();
    if (p == QLatin1String("buy") || p == QLatin1String("renew") || p == QLatin1String("redeem")
        || p == QLatin1String("commerce")) {
        // Runs after currentPageChanged, so the new page is already announced when loading begins.
        loadCatalog();
        if (p == QLatin1String("redeem"))
            loadRedeemCards(QStringLiteral("1"));
    }
}
