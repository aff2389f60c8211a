// The one way a session takes its replies: a handler runs only while the session, and where a kind is
// given the request, that sent the reply is still the newest; the reply is deleted either way.
#include "app/AppController.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTest>

class TestSessionReply : public QObject {
    Q_OBJECT

private slots:
    void takenOnlyWhileCurrent_data()
    {
        QTest::addColumn<bool>("ofAKind");
        QTest::addColumn<bool>("sessionEnds");
        QTest::addColumn<bool>("newerOfKind");
        QTest::addColumn<bool>("handled");
        QTest::newRow("session current") << false << false << false << true;
        QTest::newRow("session ended") << false << true << false << false;
        QTest::newRow("newest of its kind") << true << false << false << true;
        QTest::newRow("a newer one of its kind") << true << false << true << false;
        QTest::newRow("newest of its kind, session ended") << true << true << false << false;
    }

    void takenOnlyWhileCurrent()
    {
        QFETCH(bool, ofAKind);
        QFETCH(bool, sessionEnds);
        QFETCH(bool, newerOfKind);
        QFETCH(bool, handled);
        AppController app;
        quint64 kind = 1;
        bool ran = false;
        // A data URL: a real reply of the controller's network manager that finishes without a server.
        QNetworkReply* reply = app.getBare(QStringLiteral("data:,ok"));
        const QPointer<QNetworkReply> alive(reply);
        const auto handler = [&ran, reply] { ran = reply->readAll() == "ok"; };
        if (ofAKind)
            app.onSessionReply(reply, kind, handler);
        else
            app.onSessionReply(reply, handler);
        if (sessionEnds)
            app.logout();
        if (newerOfKind)
            ++kind;
        QTRY_VERIFY(!alive);
        QCOMPARE(ran, handled);
    }
};

QTEST_MAIN(TestSessionReply)
#include "tst_session_reply.moc"
