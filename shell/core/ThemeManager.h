/*
 * Gives QML a set of tokens to bind to and the calls that change the look behind them. Tokens that
 * depend on the look are worked out on each read from effectiveDark() and share the themeChanged
 * signal, while fixed ones are CONSTANT. The private state splits in two: what was chosen or
 * forced, and what apply() last put in force. Whatever changes the first part must end in apply(),
 * or QML and the widgets keep the old look.
 */
#pragma once
// The shell's two looks, "沙漠暗夜" (dark) and "暖沙白昼" (light): which one is in force, the widget style
// sheet that goes with it, and every colour, size and image token QML binds to as `Theme.<token>`.

#include <QColor>
#include <QObject>
#include <QString>
#include <QTime>

#include <functional>

class QTimer;

// A new token that differs between the looks needs NOTIFY themeChanged, or its bindings keep the
// old value after a switch. The mode property has no WRITE; QML changes it through setMode() or
// toggle().
class ThemeManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString mode READ mode NOTIFY themeChanged)
    Q_PROPERTY(bool isDark READ isDark NOTIFY themeChanged)
    Q_PROPERTY(bool followSystem READ followSystem WRITE setFollowSystem NOTIFY followSystemChanged)
    Q_PROPERTY(QString followWindow READ followWindow CONSTANT)
    Q_PROPERTY(bool forcedDark READ forcedDark NOTIFY themeChanged)
    Q_PROPERTY(QString toast READ toast NOTIFY toastChanged)
    Q_PROPERTY(QString packName READ packName NOTIFY themeChanged)
    Q_PROPERTY(QColor pageBg READ pageBg NOTIFY themeChanged)
    Q_PROPERTY(QColor cardBg READ cardBg NOTIFY themeChanged)
    Q_PROPERTY(QColor surface2 READ surface2 NOTIFY themeChanged)
    Q_PROPERTY(QColor border READ border NOTIFY themeChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY themeChanged)
    Q_PROPERTY(QColor primaryDeep READ primaryDeep NOTIFY themeChanged)
    Q_PROPERTY(QColor success READ success NOTIFY themeChanged)
    Q_PROPERTY(QColor danger READ danger NOTIFY themeChanged)
    Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY themeChanged)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY themeChanged)
    Q_PROPERTY(QColor decor READ decor NOTIFY themeChanged)
    Q_PROPERTY(QColor dune READ dune NOTIFY themeChanged)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY themeChanged)
    Q_PROPERTY(QColor loginGradTop READ loginGradTop NOTIFY themeChanged)
    Q_PROPERTY(QColor loginGradBottom READ loginGradBottom NOTIFY themeChanged)
    Q_PROPERTY(QColor btnGradTop READ btnGradTop NOTIFY themeChanged)
    Q_PROPERTY(QColor btnGradBottom READ btnGradBottom NOTIFY themeChanged)
    Q_PROPERTY(QColor videoBg READ videoBg NOTIFY themeChanged)
    Q_PROPERTY(QColor previewBg READ previewBg NOTIFY themeChanged)
    Q_PROPERTY(QColor cardInk READ cardInk NOTIFY themeChanged)
    Q_PROPERTY(QColor cardShadow READ cardShadow NOTIFY themeChanged)
    Q_PROPERTY(QColor wechat READ wechat CONSTANT)
    Q_PROPERTY(QColor alipay READ alipay CONSTANT)
    Q_PROPERTY(QString iconSet READ iconSet NOTIFY themeChanged)
    Q_PROPERTY(QString logoSource READ logoSource NOTIFY themeChanged)
    Q_PROPERTY(QString loginBgSource READ loginBgSource NOTIFY themeChanged)
    Q_PROPERTY(QString phoneScreenSource READ phoneScreenSource NOTIFY themeChanged)
    Q_PROPERTY(int fontTitle READ fontTitle CONSTANT)
    Q_PROPERTY(int fontSection READ fontSection CONSTANT)
    Q_PROPERTY(int fontBody READ fontBody CONSTANT)
    Q_PROPERTY(int fontCaption READ fontCaption CONSTANT)
    Q_PROPERTY(int fontMini READ fontMini CONSTANT)
    Q_PROPERTY(int radiusCard READ radiusCard CONSTANT)
    Q_PROPERTY(int radiusControl READ radiusControl CONSTANT)
    Q_PROPERTY(int radiusPill READ radiusPill CONSTANT)
    Q_PROPERTY(int hControl READ hControl CONSTANT)
    Q_PROPERTY(int hBar READ hBar CONSTANT)
    Q_PROPERTY(int hNav READ hNav CONSTANT)
    Q_PROPERTY(int pagePad READ pagePad CONSTANT)
    Q_PROPERTY(int pageGap READ pageGap CONSTANT)
    Q_PROPERTY(int cardPad READ cardPad CONSTANT)

public:
    using Clock = std::function<QTime()>;

    // Loads theme/mode and theme/followSystem and applies the first style sheet.
    explicit ThemeManager(QObject* parent = nullptr);
    // The clock timer is a child object, so QObject's own destructor deletes it.
    ~ThemeManager() override;

    // Where "now" comes from when following the clock; the local time unless replaced.
    void setClock(Clock clock);
    // The clock rule alone: dark before 07:00 and from 19:00 on.
    static bool isNightAt(const QTime& time);

    // The look in force, not the stored m_mode.
    QString mode() const;
    bool isDark() const { return effectiveDark(); }
    bool followSystem() const { return m_followSystem; }
    void setFollowSystem(bool on);
    // Text for display only. The rule itself uses the minute bounds in the source file, so both
    // must be changed together.
    QString followWindow() const { return QStringLiteral("07:00–19:00"); }
    bool forcedDark() const { return m_forcedDark; }
    // Stays set until clearToast() empties it or a later forced-dark page replaces it.
    QString toast() const { return m_toast; }
    QString packName() const;

    QColor pageBg() const;
    QColor cardBg() const;
    QColor surface2() const;
    QColor border() const;
    QColor primary() const;
    QColor primaryDeep() const;
    QColor success() const;
    QColor danger() const;
    QColor textPrimary() const;
    QColor textSecondary() const;
    QColor decor() const;
    QColor dune() const;
    QColor onPrimary() const;
    QColor loginGradTop() const;
    QColor loginGradBottom() const;
    QColor btnGradTop() const;
    QColor btnGradBottom() const;
    QColor videoBg() const;
    QColor previewBg() const;
    QColor cardInk() const;
    QColor cardShadow() const;
    // This colour and the next do not vary with the look, which is why their properties are
    // CONSTANT.
    QColor wechat() const { return QColor(0x07, 0xC1, 0x60); }
    QColor alipay() const { return QColor(0x16, 0x77, 0xFF); }
    QString iconSet() const;
    QString logoSource() const;
    QString loginBgSource() const;
    QString phoneScreenSource() const;

    // The sizes from here on are the same in both looks. Making one depend on the look would also
    // mean replacing CONSTANT with a notify signal in its property.
    int fontTitle() const { return 20; }
    int fontSection() const { return 16; }
    int fontBody() const { return 14; }
    int fontCaption() const { return 12; }
    int fontMini() const { return 12; }
    int radiusCard() const { return 12; }
    int radiusControl() const { return 8; }
    int radiusPill() const { return 16; }
    int hControl() const { return 32; }
    int hBar() const { return 56; }
    int hNav() const { return 40; }
    int pagePad() const { return 18; }
    int pageGap() const { return 12; }
    int cardPad() const { return 17; }

    // Takes "light", "day", "dawn" or "白昼" for light and everything else for dark. Also switches
    // clock following off and saves both settings.
    Q_INVOKABLE void setMode(const QString& mode);
    Q_INVOKABLE void toggle();
    // Forces the dark look until leaveForcedDarkPage(). An empty reason gives the default message,
    // shown only if the chosen look was light.
    Q_INVOKABLE void enterForcedDarkPage(const QString& reason);
    Q_INVOKABLE void leaveForcedDarkPage();
    Q_INVOKABLE void clearToast();
    // Goes through the same check as every other change, so it does nothing while the look is
    // unchanged.
    Q_INVOKABLE void applyToApp();

    // The widget style sheet of a look, read from the resource; empty when it cannot be read.
    static QString styleSheetFor(bool dark);

signals:
    // Sent by apply() alone, after the new style sheet is set; one emission refreshes every
    // binding that depends on the look.
    void themeChanged();
    // Sent by setMode() too, since choosing a mode ends clock following, and even if following was
    // already off.
    void followSystemChanged();
    void toastChanged();

private slots:
    // Runs apply(), which stays silent until the clock crosses a boundary.
    void onClockTick();

private:
    void loadSettings();
    void saveSettings() const;
    // Creates the timer on first use, then starts or stops it to match m_followSystem; call it
    // after each change of that flag.
    void updateClockTimer();
    void apply();
    // The final decision: dark if forced, otherwise whatever chosenDark() says.
    bool effectiveDark() const;
    // Darkness from the stored mode and the clock, leaving the forced-dark override aside.
    bool chosenDark() const;
    // The dark value comes first. Both parameters have the same type, so swapped arguments would
    // compile without complaint.
    QColor pick(QColor dark, QColor light) const { return effectiveDark() ? dark : light; }

    // Holds only "light" or "dark", because loadSettings() and setMode() both normalise it. It
    // survives clock following and counts again once that is turned off.
    QString m_mode = QStringLiteral("dark");
    bool m_followSystem = false;
    // A flag and not a counter: after several enter calls a single leave ends the override.
    bool m_forcedDark = false;
    // False until the first apply(); before that lastDark says nothing about the application.
    bool applied = false;
    bool lastDark = true;
    QString m_toast;
    QTimer* clockTimer = nullptr;
    // Has no default here; the constructor fills it before the settings are loaded.
    Clock now;
};
