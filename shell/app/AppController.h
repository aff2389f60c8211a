#pragma once
// The one object the shell's QML talks to (`app`). Its declaration is grouped by subsystem; each
// subsystem's method bodies live in that subsystem's folder.

#include "devices/device_list_model.h"
#include "devices/thumb_signing.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QUrlQuery>
#include <QVariantList>

#include <functional>
#include <memory>
#include <utility>

struct ApiResult;
class QNetworkAccessManager;
class ShellCastFilter;
class QNetworkReply;
class QTimer;

class AppController : public QObject {
    Q_OBJECT
    // Application core
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY loggedInChanged)
    Q_PROPERTY(QString role READ role NOTIFY roleChanged)
    Q_PROPERTY(QString apiBase READ apiBase WRITE setApiBase NOTIFY apiBaseChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(QString groupInfo READ groupInfo NOTIFY groupInfoChanged)
    Q_PROPERTY(int openCastCount READ openCastCount NOTIFY openCastCountChanged)
    Q_PROPERTY(int maxCasts READ maxCasts CONSTANT)
    Q_PROPERTY(DeviceListModel* devices READ deviceModel CONSTANT)
    Q_PROPERTY(QString castExe READ castExe WRITE setCastExe NOTIFY castExeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool advancedOpen READ advancedOpen WRITE setAdvancedOpen NOTIFY advancedOpenChanged)
    Q_PROPERTY(QString roleLabel READ roleLabel NOTIFY roleChanged)
    Q_PROPERTY(QString dataDir READ dataDir NOTIFY dataDirChanged)
    Q_PROPERTY(bool rememberPassword READ rememberPassword WRITE setRememberPassword NOTIFY rememberPasswordChanged)
    Q_PROPERTY(QString savedPassword READ savedPassword NOTIFY savedPasswordChanged)
    Q_PROPERTY(QString currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(QString toast READ toast NOTIFY toastChanged)
    Q_PROPERTY(QString commerceUrl READ commerceUrl NOTIFY roleChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(bool forceUpdate READ forceUpdate NOTIFY forceUpdateChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)
    Q_PROPERTY(QString updateNotes READ updateNotes NOTIFY forceUpdateChanged)
    Q_PROPERTY(QString updateUrl READ updateUrl NOTIFY forceUpdateChanged)
    Q_PROPERTY(QString updateMinVersion READ updateMinVersion NOTIFY forceUpdateChanged)
    Q_PROPERTY(QString updateLatestVersion READ updateLatestVersion NOTIFY updateAvailableChanged)
    Q_PROPERTY(QString updateError READ updateError NOTIFY updateBusyChanged)
    Q_PROPERTY(bool updateBusy READ updateBusy NOTIFY updateBusyChanged)
    Q_PROPERTY(double updateProgress READ updateProgress NOTIFY updateBusyChanged)
    // A verified package waits for the quit that installs it: the download buttons stay off.
    Q_PROPERTY(bool updateInstallPending READ updateInstallPending NOTIFY updateBusyChanged)
    Q_PROPERTY(bool demoMode READ demoMode NOTIFY demoModeChanged)
    // Commerce
    Q_PROPERTY(QVariantList catalog READ catalog NOTIFY catalogChanged)
    Q_PROPERTY(QString commerceKind READ commerceKind NOTIFY commerceKindChanged)
    Q_PROPERTY(QString commerceHint READ commerceHint NOTIFY commerceHintChanged)
    Q_PROPERTY(bool payQrOpen READ payQrOpen NOTIFY payQrChanged)
    Q_PROPERTY(QString payQrImage READ payQrImage NOTIFY payQrChanged)
    Q_PROPERTY(QString payQrHint READ payQrHint NOTIFY payQrChanged)
    Q_PROPERTY(QString payOrderId READ payOrderId NOTIFY payQrChanged)
    Q_PROPERTY(double quoteAmount READ quoteAmount NOTIFY quoteChanged)
    Q_PROPERTY(double quoteUnit READ quoteUnit NOTIFY quoteChanged)
    Q_PROPERTY(bool canBuyDevice READ canBuyDevice NOTIFY capabilitiesChanged)
    // Device fleet and cast link
    Q_PROPERTY(int thumbRev READ thumbRev NOTIFY thumbConfigChanged)
    Q_PROPERTY(QString castMode READ castMode WRITE setCastMode NOTIFY castModeChanged)
    Q_PROPERTY(bool syncOn READ syncOn NOTIFY syncOnChanged)
    Q_PROPERTY(QVariantList redeemCards READ redeemCards NOTIFY redeemCardsChanged)
    Q_PROPERTY(QVariantList deviceGroups READ deviceGroups NOTIFY deviceGroupsChanged)
    Q_PROPERTY(QVariantList pkgRows READ pkgRows NOTIFY pkgRowsChanged)
    Q_PROPERTY(QVariantList appRows READ appRows NOTIFY appRowsChanged)
    Q_PROPERTY(QString pkgShelf READ pkgShelf NOTIFY pkgRowsChanged)
    Q_PROPERTY(bool pkgJbMixed READ pkgJbMixed NOTIFY pkgJbChanged)
    Q_PROPERTY(QString pkgJbHint READ pkgJbHint NOTIFY pkgJbChanged)
    Q_PROPERTY(int pkgJbType READ pkgJbType NOTIFY pkgJbChanged)
    // Customer service
    Q_PROPERTY(bool csOpen READ csOpen NOTIFY csOpenChanged)
    Q_PROPERTY(QString csLink READ csLink NOTIFY csLinkChanged)
    Q_PROPERTY(QVariantList csMessages READ csMessages NOTIFY csMessagesChanged)
    Q_PROPERTY(bool csBusy READ csBusy NOTIFY csBusyChanged)
    // Profile
    Q_PROPERTY(QString displayName READ displayName NOTIFY profileChanged)
    Q_PROPERTY(QString avatarSource READ avatarSource NOTIFY profileChanged)
    Q_PROPERTY(QString nickname READ nickname NOTIFY profileChanged)
    Q_PROPERTY(QString mobile READ mobile NOTIFY profileChanged)
    Q_PROPERTY(QVariantList opsGroups READ opsGroups NOTIFY opsGroupsChanged)

public:
    explicit AppController(QObject* parent = nullptr);
    ~AppController() override;

    // ---- Application core: frame, feedback and navigation ----
    bool loggedIn() const { return !token.isEmpty(); }
    QString role() const { return m_role; }
    QString apiBase() const { return m_apiBase; }
    QString username() const { return m_username; }
    QString statusText() const { return m_statusText; }
    bool busy() const { return m_busy; }
    bool advancedOpen() const { return m_advancedOpen; }
    QString dataDir() const;
    bool rememberPassword() const { return m_rememberPassword; }
    QString savedPassword() const { return m_savedPassword; }
    QString currentPage() const { return m_currentPage; }
    QString toast() const { return m_toast; }
    QString versionText() const;
    bool demoMode() const { return m_demoMode; }
    bool forceUpdate() const { return m_forceUpdate; }
    bool updateAvailable() const { return m_updateAvailable && !m_forceUpdate; }
    QString updateNotes() const { return m_updateNotes; }
    QString updateUrl() const { return m_updateUrl; }
    QString updateMinVersion() const { return m_updateMinVersion; }
    QString updateLatestVersion() const { return m_updateLatestVersion; }
    QString updateError() const { return m_updateError; }
    bool updateBusy() const { return m_updateBusy; }
    double updateProgress() const { return m_updateProgress; }
    bool updateInstallPending() const { return applyUpdateOnQuit; }

    void setUsername(const QString& name);
    void setAdvancedOpen(bool on);
    void setStatusText(const QString& text);
    void setBusy(bool on);

    Q_INVOKABLE void navigate(const QString& page);
    Q_INVOKABLE void clearToast();
    Q_INVOKABLE void showToast(const QString& msg);
    Q_INVOKABLE void copyText(const QString& text);

    // ---- Application core: backend bases, role and request helpers ----
    void setApiBase(const QString& value);
    QString staffBase() const;
    QString userBase() const;
    void setRole(const QString& role, bool applyBackend);
    QString resolveBackendUrl(const QString& path) const;
    QNetworkReply* getJson(const QString& path, const QUrlQuery& query, bool auth);
    QNetworkReply* postForm(const QString& base, const QString& path, const QUrlQuery& query, bool auth);
    QNetworkReply* putForm(const QString& path, const QUrlQuery& query, bool auth);
    // A GET with no client headers and no token; accept, when given, is its only "Accept".
    QNetworkReply* getBare(const QString& url, const QByteArray& accept = {});
    // POSTs one form-data part "file" to apiBase + path (path begins with "/"), with the query item
    // token first, then query's items, the client and both authorisation headers.
    QNetworkReply* postMultipart(const QString& path, const QUrlQuery& query, const QString& fileName,
                                 const QString& mimeType, const QByteArray& content);
    Q_INVOKABLE void setRoleForSmoke(const QString& role);
    // The one way a signed-in session takes a reply: handler runs when the reply has finished, only while
    // the session that sent it lasts and, given newest (the serial of a kind of which only the latest
    // request counts, moved by each request of it before this call), while no newer one of that kind was
    // sent. Otherwise the reply changes nothing. The reply is deleted in every case. Requests tied to no
    // session (the update manifest and package, the sign-ins and the requests made while signed out) and
    // the thumbnail streams take their replies themselves.
    void onSessionReply(QNetworkReply* reply, std::function<void()> handler);
    void onSessionReply(QNetworkReply* reply, const quint64& newest, std::function<void()> handler);
    // A follow-up a reply schedules (a renewal, a retry): it runs after delayMs only if the session that
    // scheduled it still lasts.
    void afterInSession(int delayMs, std::function<void()> followUp);

    // ---- Application core: password login and session ----
    Q_INVOKABLE void login(const QString& password);
    // Ends any session: timers, viewers, the session's data; back to the login page. Sends nothing.
    Q_INVOKABLE void logout();
    // The offline demo session: a personal account "demo", six devices and the demo catalogue.
    Q_INVOKABLE void demoEnter();
    void setRememberPassword(bool on);
    void applyLoginSession(const QString& role, const QString& base, const QString& sessionToken);
    void saveLoginSettings();

    // ---- Application core: SMS code, SMS login, registration and password reset ----
    Q_INVOKABLE void requestSmsCode(const QString& tel, const QString& type);
    Q_INVOKABLE void loginWithSms(const QString& tel, const QString& telCode);
    Q_INVOKABLE void registerAccount(const QString& tel, const QString& password, const QString& telCode);
    Q_INVOKABLE void resetPassword(const QString& tel, const QString& password, const QString& telCode);
    void sendSmsCodeRequest(const QString& tel, const QString& type, const QString& captchaId, const QString& base,
                            bool fallbackAllowed);

    // ---- Application core: update check and forced update ----
    void checkForUpdate();
    void handleForceUpdateReply(const QJsonObject& reply);
    void enterForcedUpdate(const QString& minVersion, const QString& latestVersion, const QString& url,
                           const QString& notes, const QString& digest);
    Q_INVOKABLE void dismissUpdateDialog();

    // ---- Application core: update package and apply on exit ----
    Q_INVOKABLE void startForcedUpdate();
    void verifyUpdatePackage(const QString& path);
    void applyUpdateOnExit();

    // ---- Application core: profile ----
    QString roleLabel() const;
    QString displayName() const;
    QString avatarSource() const;
    QString nickname() const { return m_nickname; }
    QString mobile() const { return m_mobile; }
    bool canBuyDevice() const { return m_canBuyDevice; }
    Q_INVOKABLE void refreshProfile();
    Q_INVOKABLE void setNickname(const QString& nick);
    Q_INVOKABLE void changePassword(const QString& oldPass, const QString& newPass);
    Q_INVOKABLE void pickAvatar();
    // The profile and purchase capability of the session: loaded for personal accounts only.
    void refreshCapabilities();
    void applyProfile(const QJsonObject& data);
    // Arms profileTimer to reload the profile a minute before the avatar address expires.
    void scheduleProfileRefresh(const QString& url);
    // Checks and uploads the picture at path as the new avatar (pickAvatar after its chooser).
    void uploadAvatar(const QString& path);

    // ---- Device fleet ----
    Q_INVOKABLE void refreshDevices();
    QStringList targetIds(const QString& sbid, bool includeSync) const;
    void runCtrl(const QString& action, const QStringList& ids, const QString& text, const QString& arg);
    Q_INVOKABLE void runCtrlSelected(const QString& action, const QString& sbid = QString());
    Q_INVOKABLE void homeDevice(const QString& sbid);
    Q_INVOKABLE void homeSelected();
    Q_INVOKABLE void runAppSelected(const QString& bundle);
    Q_INVOKABLE void uninstallAppSelected(const QString& bundle);
    Q_INVOKABLE void refreshDeviceApps(const QString& sbid);
    Q_INVOKABLE void promptRunAppSelected();
    Q_INVOKABLE void promptUninstallAppSelected();
    Q_INVOKABLE void refreshPkgShelf(const QString& shelf);
    Q_INVOKABLE void refreshPkgAudit();
    Q_INVOKABLE void refreshPkgJb();
    Q_INVOKABLE void uploadPkgFile(const QString& shelf, const QString& profile);
    Q_INVOKABLE void deletePkgKey(const QString& objectKey);
    Q_INVOKABLE void installPkgKey(const QString& objectKey, bool ipa);
    Q_INVOKABLE void installAuditMd5(const QString& md5);
    Q_INVOKABLE void installAppSelected(const QString& url);
    Q_INVOKABLE void promptInstallSelected();
    Q_INVOKABLE void promptMyAppsSelected();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void selectAllDevices();
    Q_INVOKABLE void toggleSelect(const QString& sbid);
    Q_INVOKABLE QString ownedSelectedIds() const;
    // ownedSelectedIds() is not empty; asked on every selection change, so it builds no text.
    Q_INVOKABLE bool hasOwnedSelection() const;
    // How many devices a batch command of the selection reaches now: the size of targetIds("", false).
    Q_INVOKABLE int ctrlTargetCount() const;
    DeviceListModel* deviceModel() { return &devices; }
    int thumbRev() const { return m_thumbRev; }
    Q_INVOKABLE QString thumbUrl(const QString& sbid);
    Q_INVOKABLE QString thumbStillUrl(const QString& sbid);
    Q_INVOKABLE bool privacyHeld(const QString& sbid) const;
    Q_INVOKABLE void refreshThumbs();
    void refreshStreamConfig();
    QString streamConfigPath() const;  // by role; the tiles ask without the token, snapshots with it

    // ---- Device fleet: snapshots ----
    // A full-size still of the device saved as 截图/<id>-<time>.jpg beside the program, then shown in
    // the file manager; asks for the gateway's configuration first when none is known.
    Q_INVOKABLE void snapshotDevice(const QString& sbid);
    QVariantList deviceGroups() const { return m_deviceGroups; }
    QVariantList opsGroups() const { return m_opsGroups; }

    // ---- Device fleet: folders and work groups ----
    Q_INVOKABLE void refreshDeviceGroups();
    Q_INVOKABLE void createDeviceGroup(const QString& name);
    Q_INVOKABLE void renameDeviceGroup(int groupId, const QString& name);
    Q_INVOKABLE void deleteDeviceGroup(int groupId);
    Q_INVOKABLE void moveDeviceGroup(const QString& sbid, int groupId);
    Q_INVOKABLE void refreshOpsGroups();
    Q_INVOKABLE void createOpsGroup(const QString& name);
    Q_INVOKABLE void moveSelectedOpsGroup(int groupId);
    // A new session starts without the last one's folders and work groups.
    void forgetGroupLists();

    // ---- Device fleet: remarks, sharing and transfer ----
    Q_INVOKABLE void setDeviceRemark(const QString& sbid, const QString& remark);
    Q_INVOKABLE void authorizeDevice(const QString& sbid, const QString& peer, int hours);
    Q_INVOKABLE void revokeDeviceAuth(const QString& sbid, bool asSharee);
    Q_INVOKABLE void revokeDeviceAuth(const QString& sbid);
    Q_INVOKABLE void moveDevice(const QString& sbid, const QString& peer);
    Q_INVOKABLE QString authPeerOf(const QString& sbid) const;
    Q_INVOKABLE bool isSharedOf(const QString& sbid) const;
    QVariantList pkgRows() const { return m_pkgRows; }
    QVariantList appRows() const { return m_appRows; }
    QString pkgShelf() const { return m_pkgShelf; }
    bool pkgJbMixed() const { return m_pkgJbMixed; }
    QString pkgJbHint() const { return m_pkgJbHint; }
    int pkgJbType() const { return m_pkgJbType; }

    // ---- Device fleet: staff device operations ----
    Q_INVOKABLE void adminSwitch(bool randomSame, const QString& incomingId);
    Q_INVOKABLE void probeRecheckSelected();
    Q_INVOKABLE void queryNetworkSelected();
    Q_INVOKABLE void setOpsStateSelected(int state);

    // ---- Cast link and group sync ----
    QString groupInfo() const { return m_groupInfo; }
    int openCastCount() const { return castProcesses.size(); }
    static constexpr int kMaxCasts = 30;  // viewers open at once
    int maxCasts() const { return kMaxCasts; }
    QString castExe() const { return m_castExe; }
    void setCastExe(const QString& path);
    QString castMode() const { return m_castMode; }
    void setCastMode(const QString& mode);
    bool syncOn() const { return m_syncOn; }
    Q_INVOKABLE void openCast(const QString& sbid);
    Q_INVOKABLE void openSelectedCasts();
    QString resolveCastExe() const;
    void reapCastProcesses();
    bool raiseCastWindow(const QString& id);
    // The process is a viewer this shell started and that still runs.
    bool isStartedCastProcess(qint64 pid) const;
    // A viewer's command, queued by the ShellCastFilter.
    void handleCastCommand(const QJsonObject& command);
    Q_INVOKABLE void toggleSync();
    Q_INVOKABLE void groupSelected();
    void broadcastRelayToCastWindows(const QString& url, const QString& id, bool on);
    QStringList selectedWithoutCastWindow() const;

    // ---- Commerce ----
    QVariantList catalog() const { return m_catalog; }
    QString commerceKind() const { return m_commerceKind; }
    QString commerceHint() const { return m_commerceHint; }
    QString commerceUrl() const;
    bool payQrOpen() const { return m_payQrOpen; }
    QString payQrImage() const { return m_payQrImage; }
    QString payQrHint() const { return m_payQrHint; }
    QString payOrderId() const { return m_payOrderId; }
    double quoteAmount() const { return m_quoteAmount; }
    double quoteUnit() const { return m_quoteUnit; }
    QVariantList redeemCards() const { return m_redeemCards; }
    Q_INVOKABLE void loadCatalog();
    Q_INVOKABLE void refreshQuote(const QString& pid, int nums);
    Q_INVOKABLE void placeOrder(const QString& pid, int nums, const QString& payType, const QString& sbids);
    Q_INVOKABLE void cancelPayQr();
    Q_INVOKABLE void prepareRenew(const QString& sbid);
    Q_INVOKABLE void prepareSwitch();
    Q_INVOKABLE void openCommerceInBrowser();
    Q_INVOKABLE void loadRedeemCards(const QString& stateFilter = QStringLiteral("1"));
    Q_INVOKABLE QStringList parseRedeemCards(const QString& raw) const;
    Q_INVOKABLE void checkRedeemCode(const QString& card);
    Q_INVOKABLE void redeemCode(const QString& card, const QString& sbids = QString());
    void loadDemoCatalog();

    // ---- Customer service ----
    bool csOpen() const { return m_csOpen; }
    QString csLink() const { return m_csLink; }
    QVariantList csMessages() const { return m_csMessages; }
    bool csBusy() const { return m_csBusy; }
    Q_INVOKABLE void openCsDesk();
    Q_INVOKABLE void closeCsDesk();
    Q_INVOKABLE void sendCsText(const QString& text);
    Q_INVOKABLE void pickCsFile();
    Q_INVOKABLE void sendCsFile(const QString& path);
    Q_INVOKABLE bool pasteCsAttachment();
    Q_INVOKABLE QString csFileUrl(qint64 msgId) const;
    Q_INVOKABLE void downloadCsFile(qint64 msgId, const QString& fileName);

signals:
    void loggedInChanged();
    void roleChanged();
    void apiBaseChanged();
    void usernameChanged();
    void statusTextChanged();
    void groupInfoChanged();
    void openCastCountChanged();
    void castExeChanged();
    void busyChanged();
    void advancedOpenChanged();
    void dataDirChanged();
    void rememberPasswordChanged();
    void savedPasswordChanged();
    void currentPageChanged();
    void toastChanged();
    void demoModeChanged();
    void catalogChanged();
    void commerceKindChanged();
    void commerceHintChanged();
    void payQrChanged();
    void quoteChanged();
    void capabilitiesChanged();
    void thumbConfigChanged();
    void castModeChanged();
    void syncOnChanged();
    void redeemCardsChanged();
    void deviceGroupsChanged();
    void opsGroupsChanged();
    void pkgRowsChanged();
    void pkgJbChanged();
    void pkgPickRequested();
    void appRowsChanged();
    void appPickRequested(QString purpose, QString sbid);
    void csOpenChanged();
    void csLinkChanged();
    void csMessagesChanged();
    void csBusyChanged();
    void profileChanged();
    void forceUpdateChanged();
    void updateAvailableChanged();
    void updateBusyChanged();

private:
    QNetworkReply* sendForm(const QByteArray& verb, const QString& base, const QString& path, const QUrlQuery& query,
                            bool auth);
    void addClientHeaders(class QNetworkRequest& request, bool auth) const;
    void sendLoginRequest(const QString& password, bool asUser);
    // The forced-update check that comes first in a login reply; true when it ended the login.
    bool loginStoppedForUpdate(const QJsonObject& reply);
    // A refused or failed login: busy ends and the status line says why.
    void showLoginFailure(bool transferFailed, const QString& error);
    // Fetches the manifest and hands its entry for this client's distribution to chosen (null when the
    // fetch failed or no entry matches).
    void fetchManifestEntry(std::function<void(const QJsonObject* entry)> chosen);
    void downloadUpdatePackage();
    void setUpdateFailure(const QString& error);
    void requestCaptchaId(const QString& tel, const QString& type, const QString& base, bool fallbackAllowed);
    void setUsernameNotifying(const QString& name);
    bool isDemoSession() const;
    void bumpThumbRev();
    void forgetCast(const QString& id);
    void watchCastLaunch(const QString& id, QProcess* process);
    void castProcessError(const QString& id, const QPointer<QProcess>& process, QProcess::ProcessError error);
    void castProcessFinished(const QString& id, const QPointer<QProcess>& process, int exitCode);
    // How a failed fleet change is told: `msg`; `msg` with " · " and `data`; or apiErrorText.
    enum class ChangeFailure { Msg, MsgAndData, ErrorText };
    // Sends a fleet change (busy from before it is sent until its reply, where asked) and answers the
    // reply by the reply rule: on success the success toast and then done, on failure the failure text
    // or the fallback.
    void sendFleetChange(bool busy, const std::function<QNetworkReply*()>& send, const QString& success,
                         const QString& fallback, ChangeFailure failure, std::function<void()> done);
    // The same, with the reply's object handed to succeeded in place of the success toast.
    void sendFleetChange(bool busy, const std::function<QNetworkReply*()>& send, const QString& fallback,
                         ChangeFailure failure, std::function<void(const QJsonObject& reply)> succeeded);
    void selectForCastCommand(const QString& id);
    void startWindowSync();
    // Sync off: the room and the group text go with it.
    void endSync();
    void handleRoomReply(QNetworkReply* reply, const QString& master, int followers);
    void setGroupInfo(const QString& text);
    QNetworkReply* fetchDevicePage();
    void readDevicePageReply(QNetworkReply* reply, int page);
    void failDeviceLoad();
    void dropDevicePageAhead();
    void parseDeviceList(QList<DeviceRow> rows);
    // "client/<action>" for personal accounts, "screen/<action>" otherwise: the signing routes.
    QString signPath(const QString& action) const;
    // Asks for a signed picture URL, one request per key at a time: posts sbid and field to
    // "client/<action>" for personal accounts, "screen/<action>" otherwise. done gets the reply's
    // object and the signed URL, empty when the signing failed.
    void requestSign(const QString& key, const QString& action, const QString& sbid,
                     const std::pair<QString, QString>& field,
                     std::function<void(const QJsonObject& json, const QString& url)> done);
    void requestThumbSign(const QString& sbid);
    void requestSnapshotSign(const QString& sbid, const QString& width);
    QString signedThumbPath(const QString& sbid);
    QString signedSnapshotUrl(const QString& sbid, const QString& width);
    QString tileUrl(const QString& sbid, bool stream);
    // Signs the device's still at scale 100, past the tiles' cache, and fetches it.
    void startSnapshotCapture(const QString& sbid);
    void fetchSnapshotPicture(const QString& sbid, const QString& url);
    bool isPersonalSession() const;
    void setCommerceHint(const QString& text);
    void setCanBuyDevice(bool on);
    void parseCatalog(const ApiResult& reply);
    void setQuote(double amount, double unit);
    void clearQuote();
    void quoteFromCatalog(const QString& pid, int nums);
    void settleOrder(const QString& orderId, const QString& sbids, const QString& payload);
    void showPayQr(const QString& orderId, const QString& payload);
    void clearPayQr();
    void pollOrderStatus();
    void orderPaid(const QString& orderId);
    void signAppIcons(const QString& sbid);
    void promptAppPick(const QString& purpose);
    void fillPkgRows(QNetworkReply* reply, const QString& fallback, QVariantMap (*rowFrom)(const QJsonObject&));
    void pollCs(bool reset);
    void appendCsMessage(const QJsonObject& obj);
    void appendCsEcho(const QString& kind, const QString& body, const QString& fileName, bool hasFile);
    void setCsLink(const QString& link);
    void finishCsSend(QNetworkReply* reply, const QString& fallback);

    // Members in declaration order; those without m_ are named as their owners call them.
    QList<DeviceRow> devicePageRows;  // the rows of the pages of one load read so far
    qsizetype m_devicePageElements = 0;  // the elements of those pages, objects or not
    qint64 m_devicePageCount = 0;  // "count" of the newest page
    QPointer<QNetworkReply> m_devicePageAhead;  // the next page, asked for before the last one was read
    int devicePage = 1;
    quint64 deviceLoadSerial = 0;  // only the newest load may fill devicePageRows
    quint64 m_sessionSerial = 0;  // moved when a session begins or ends: older replies change nothing
    QNetworkAccessManager* networkManager = nullptr;
    DeviceListModel devices;
    QString m_role = QStringLiteral("staff");
    QString m_apiBase;
    QString m_username;
    QString token;
    QString m_statusText;
    QString m_groupInfo;
    QString m_castExe;
    bool m_busy = false;
    bool m_advancedOpen = false;
    bool customApi = false;
    bool m_rememberPassword = false;
    QString m_savedPassword;
    QString m_currentPage = QStringLiteral("home");
    QString m_toast;
    bool m_demoMode = false;
    QVariantList m_catalog;
    QString m_commerceKind;
    QString m_commerceHint;
    bool m_payQrOpen = false;
    QString m_payQrImage, m_payQrHint, m_payOrderId;
    QTimer* payPollTimer = nullptr;
    double m_quoteAmount = 0, m_quoteUnit = 0;
    quint64 m_quoteSerial = 0;  // only the latest quote choice may set the quote
    QSet<QString> m_paidOrderIds;  // orders already reported paid, so a second "paid" reports nothing
    bool m_canBuyDevice = true;
    QString thumbGatewayBase;
    QString thumbScale = QStringLiteral("15");
    int m_thumbRev = 0;
    QTimer* thumbTimer = nullptr;
    QString m_castMode = QStringLiteral("ws");
    bool m_syncOn = false;
    QString relayUrl, relayId;
    quint64 m_roomSerial = 0;  // only the newest room request may start sync
    QVariantList m_redeemCards;
    quint64 m_redeemListSerial = 0;  // only the latest card-list request may fill redeemCards
    QVariantList m_deviceGroups, m_opsGroups;
    quint64 m_deviceGroupsSerial = 0, m_opsGroupsSerial = 0;  // only the newest refresh fills its list
    QVariantList m_pkgRows;
    QVariantList m_appRows;
    QString appPickSbid;
    quint64 m_appListSerial = 0;  // only the newest app list fills appRows
    quint64 m_pkgListSerial = 0;  // only the newest shelf or review list fills pkgRows
    quint64 m_pkgJbSerial = 0;  // only the newest jailbreak reply sets the kind
    QString m_pkgShelf = QStringLiteral("public");
    bool m_pkgJbMixed = false;
    QString m_pkgJbHint;
    int m_pkgJbType = -1;
    QHash<QString, QPointer<QProcess>> castProcesses;
    QSet<QString> startingCasts, seenCastWindows;
    QString smsTelUuid, smsBase;
    bool m_csOpen = false;
    QString m_csLink = QStringLiteral("idle");
    QVariantList m_csMessages;
    qint64 csLastId = 0;  // the highest message id shown
    qint64 m_csPollAfter = 0;  // after_id of the next poll: moves only with poll replies
    bool m_csBusy = false;
    bool csPollInFlight = false;
    QTimer* csPollTimer = nullptr;
    QString m_nickname, m_mobile;
    QString avatarUrl;
    QTimer* profileTimer = nullptr;
    QHash<QString, SignedUrlEntry> thumbUrlCache;
    QSet<QString> pendingSignKeys, privacyHeldIds;
    bool m_forceUpdate = false, m_updateAvailable = false;
    bool m_updateBusy = false;
    double m_updateProgress = -1.0;
    QString m_updateNotes, m_updateUrl, m_updateMinVersion, m_updateLatestVersion;
    QString updateSha256;
    QString m_updateError;
    QString updatePackagePath;
    bool applyUpdateOnQuit = false;
    std::unique_ptr<ShellCastFilter> m_castFilter;  // when this controller installed the process's one
};
