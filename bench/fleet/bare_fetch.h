#pragma once
// The peer of the shell's fleet load: the same staff page requests (POST "ops.device.list.json",
// form page/pagesize/limit, the client and session headers) sent one after another on a
// QNetworkAccessManager of its own, each reply parsed with QJsonDocument and nothing more. The pages
// end by the shell's rule: a short page, the reported count reached, or page 50.

#include <QJsonDocument>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

class QNetworkReply;

class BareFetch : public QObject {
    Q_OBJECT

public:
    BareFetch(QString apiBase, QString token);

    // Starts a fetch of every page; finished() follows once the last page is parsed or one failed.
    void start();
    bool running() const { return m_running; }
    QString errorString() const { return m_error; }
    int pages() const { return int(m_documents.size()); }
    qsizetype elements() const { return m_elements; }

signals:
    void finished();

private:
    void fetchPage();
    void pageArrived(QNetworkReply* reply);
    void fail(const QString& error);

    QNetworkAccessManager m_network;
    QString m_apiBase;
    QByteArray m_token;
    QList<QJsonDocument> m_documents;  // the parsed pages, held as a consumer of the parse would
    qsizetype m_elements = 0;
    int m_page = 1;
    bool m_running = false;
    QString m_error;
};
