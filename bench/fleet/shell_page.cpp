/*
 * Brings a signed-in shell to its devices page and drains the work a call leaves behind in the
 * event loop. open() loads the window, signs in, then navigates, and stops at the first failure
 * with *error set; window() is null until the load.
 */
#include "shell_page.h"

#include "app/qml_setup.h"
#include "shell_scene.h"

void runPostedWork()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();  // what the first round posted (Qt.callLater)
    // processEvents does not carry out deleteLater() requests, so they are delivered explicitly
    // here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ShellPage::ShellPage(const QString& apiBase, const QString& user)
    : m_load(apiBase, user)
{
    registerShellQmlTypes();
}

bool ShellPage::open(const QString& password, QString* error)
{
    m_window = kvtest::loadShellScene(m_engine, &m_load.app(), &m_theme, QUrl(QStringLiteral("qrc:/KvPc/Main.qml")));
    if (!m_window) {
        *error = QStringLiteral("the shell window did not load");
        return false;
    }
    if (!m_load.signIn(password)) {
        *error = m_load.errorString();
        return false;
    }
    m_load.app().navigate(QStringLiteral("devices"));
    QObject* stack = m_window->findChild<QObject*>(QStringLiteral("pageStack"));
    if (!stack || !spinUntil([&] { return !stack->property("busy").toBool(); }, 10000)) {
        *error = QStringLiteral("the shell page did not come up");
        return false;
    }
    return true;
}
