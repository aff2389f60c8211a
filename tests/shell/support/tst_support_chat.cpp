// The support chat against kv-sim over real sockets, driven through the controller: history, sends and
// the desk's answers, the link state, attachments by every way in (typed, URL, chooser, paste), their
// checks, downloads into Downloads with the folder opened, and no token in the logs.
#include "app/AppController.h"
#include "core/data_paths.h"
#include "core/startup_log.h"
#include "file_dialog_answer.h"
#include "signed_in_controller.h"
#include "sim_process.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

using kvtest::SimProcess;

namespace {

// The simulator's account list, the sign-ins and the desk's writes share these, so they cannot
// drift apart.
const QString kCustomer = QStringLiteral("alice");
const QString kCustomerPass = QStringLiteral("cust-pw");

// The simulator records a form as an array of [key, value] pairs. The first pair with the key
// wins. A missing key gives an empty string, the same as a key that was sent empty.
QString formValue(const QJsonObject& request, const QString& key)
{
    for (const QJsonValue& pair : request.value(QStringLiteral("form")).toArray())
        if (pair.toArray().at(0).toString() == key)
            return pair.toArray().at(1).toString();
    return {};
}

// Keeps the order of csMessages() and any repeats, so that callers can check sorting and
// duplicates on the result.
QList<qint64> messageIds(const AppController& app)
{
    QList<qint64> ids;
    for (const QVariant& m : app.csMessages())
        ids << m.toMap().value(QStringLiteral("id")).toLongLong();
    return ids;
}

bool hasMessage(const AppController& app, qint64 id)
{
    return messageIds(app).contains(id);
}

// An empty return stands for a failure to open or to write all the bytes. The QFile closes on
// return, so the content is flushed before the caller uses the path.
QString writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

// Encodes a small picture in memory. The buffer has to be open for writing before save() can fill
// png.
QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// An unreadable log gives an empty text, so a check that must find a line in it fails.
QString startupLogText()
{
    QFile file(logsDir() + QStringLiteral("/startup.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// One simulator and one folder last for the whole class, while each case builds its own
// AppController. The usual path is: openDesk() signs the customer in and waits for a live link,
// the case acts on the controller, waitSent() waits for the send to end, and the controller's
// messages and toast are compared with what the simulator recorded. Where only later requests
// count, the case takes a mark with lastSeq() before it acts. init() resets the simulator and the
// desktop record between cases.
class TestSupportChat : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .customers = {{kCustomer, kCustomerPass}},
                    .devices = 4}};
    // Removed with its contents when the test object goes. Until then a file written by one case
    // is still there for the next.
    QTemporaryDir files;

    std::unique_ptr<AppController> signedIn(const QString& user, const QString& pass)
    {
        return kvtest::signedInController(sim, user, pass);
    }

    std::unique_ptr<AppController> customer() { return signedIn(kCustomer, kCustomerPass); }

    // A customer with the desk open and its history loaded.
    std::unique_ptr<AppController> openDesk()
    {
        auto app = customer();
        if (!app)
            return nullptr;
        app->openCsDesk();
        // openCsDesk() returns before the history is there. The link turns live once the first
        // poll has been answered, so callers may read csMessages() straight away.
        if (!QTest::qWaitFor([&] { return app->csLink() == QLatin1String("live"); }, 10000))
            return nullptr;
        return app;
    }

    // The busy state rises inside the call that starts a send, so a wait begun right after it
    // cannot end too soon. A send that was refused leaves it down, and the wait passes at once:
    // true means that no send is running, not that one succeeded.
    bool waitSent(AppController& app)
    {
        return QTest::qWaitFor([&] { return !app.csBusy(); }, 10000);
    }

    // What the desktop was asked to do (platform/sys writes it down in place of doing it).
    QString sysRecordPath() const { return files.filePath(QStringLiteral("sys-record.txt")); }
    // One entry for each recorded line. No file yet means that nothing was asked, and gives an
    // empty list.
    QStringList sysRecord() const
    {
        QFile file(sysRecordPath());
        return file.open(QIODevice::ReadOnly)
            ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            : QStringList();
    }

    QJsonArray uploads(qint64 since) { return sim.requests(QStringLiteral("cs/upload"), since); }
    // The first part of the first upload kv-sim received since the mark.
    QJsonObject firstUploadPart(qint64 since)
    {
        // first() needs an element, so an upload must have been recorded after the mark before
        // this is called.
        return uploads(since).first().toObject().value(QStringLiteral("parts")).toArray().first().toObject();
    }
    // The number of the newest recorded request, used as a mark to ask for later ones. With
    // nothing recorded it is 0.
    qint64 lastSeq()
    {
        const QJsonArray all = sim.requests();
        return all.isEmpty() ? 0 : all.last().toObject().value(QStringLiteral("seq")).toInteger();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(files.isValid());
        // The order matters: the log lies under the data folders, so they are made first, and the
        // message handler goes in once the log is open. Qt's messages pass through that handler
        // from here on, in the token case too.
        ensureDataDirs();
        QVERIFY(openStartupLog());
        qInstallMessageHandler(shellMessageHandler);
    }
    void init()
    {
        sim.reset();
        // The record grows by a line for each request and is compared as a whole, so lines from an
        // earlier case must not remain.
        QFile::remove(sysRecordPath());
        qputenv("KV_SYS_RECORD", sysRecordPath().toUtf8());
    }

    void openingLoadsHistoryAndTheDeskAnswers()
    {
        // Written before the customer opens the desk, so it can only arrive as history, with the
        // first poll. That poll has to ask from after_id 0.
        const QJsonObject early = sim.deskWrite(kCustomer, QStringLiteral("text"));
        QVERIFY(!early.isEmpty());
        auto app = openDesk();
        QVERIFY(app);
        QVERIFY(app->csOpen());
        QVERIFY(hasMessage(*app, early.value(QStringLiteral("id")).toInteger()));
        QCOMPARE(formValue(sim.requests(QStringLiteral("cs/poll")).first().toObject(), QStringLiteral("after_id")),
                 QStringLiteral("0"));

        // The spaces around the text are trimmed before it is sent, so the list and the recorded
        // form must both hold the bare four characters.
        app->sendCsText(QStringLiteral("  屏幕黑了  "));
        QVERIFY(waitSent(*app));
        // The customer's own message is in the list when the send ends; it does not wait for a
        // poll.
        const QVariantMap mine = app->csMessages().last().toMap();
        QCOMPARE(mine.value(QStringLiteral("body")).toString(), QStringLiteral("屏幕黑了"));
        QCOMPARE(mine.value(QStringLiteral("fromRole")).toString(), QStringLiteral("user"));
        QCOMPARE(formValue(sim.requests(QStringLiteral("cs/send")).first().toObject(), QStringLiteral("body")),
                 QStringLiteral("屏幕黑了"));
        // The desk's answer comes with a later tick of the 4 s poll.
        const qint64 mineId = mine.value(QStringLiteral("id")).toLongLong();
        // Ids rise with time, so an id above the customer's own belongs to a later message. 15 s
        // leaves room for three ticks.
        QTRY_VERIFY_WITH_TIMEOUT(app->csMessages().last().toMap().value(QStringLiteral("id")).toLongLong() > mineId,
                                 15000);
        QCOMPARE(app->csMessages().last().toMap().value(QStringLiteral("fromRole")).toString(),
                 QStringLiteral("agent"));

        app->closeCsDesk();
        QVERIFY(!app->csOpen());
        QCOMPARE(app->csLink(), QStringLiteral("idle"));
        // Counted after the close. The 4.5 s that follow are longer than the 4 s between polls, so
        // a timer still running would add at least one.
        const int polls = sim.requests(QStringLiteral("cs/poll")).size();
        QTest::qWait(4500);  // a closed desk does not poll: nothing to wait for but the missing tick
        QCOMPARE(sim.requests(QStringLiteral("cs/poll")).size(), polls);
    }

    void linkFollowsTheBackend()
    {
        auto app = openDesk();
        QVERIFY(app);
        // The fault has no times count, so it holds until reset() lifts it. The desk is not opened
        // again in between: the link can only return to live if polling goes on after a failed
        // poll.
        QVERIFY(sim.addFault({{"route", "cs/poll"}, {"status", 500}}));
        QTRY_COMPARE_WITH_TIMEOUT(app->csLink(), QStringLiteral("drop"), 10000);
        QVERIFY(sim.reset());
        QTRY_COMPARE_WITH_TIMEOUT(app->csLink(), QStringLiteral("live"), 10000);
    }

    // The column how picks the way in, name is the file on disk, and type and kind are what the
    // upload and the chat must show. An empty name marks the pasted image, which has no file until
    // the paste makes one.
    void attachmentsGoUp_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("kind");
        QTest::newRow("typed image path") << "type"
                                          << "shot.png"
                                          << "image/png"
                                          << "image";
        QTest::newRow("typed txt path") << "type"
                                        << "log.txt"
                                        << "text/plain"
                                        << "file";
        // The type is found from the suffix whatever its case, while the name goes up with its
        // capitals kept.
        QTest::newRow("file URL, capital suffix") << "url"
                                                  << "SHOT.PNG"
                                                  << "image/png"
                                                  << "image";
        QTest::newRow("chooser") << "choose"
                                 << "picked.txt"
                                 << "text/plain"
                                 << "file";
        QTest::newRow("pasted file URL") << "pasteUrl"
                                         << "copied.jpg"
                                         << "image/jpeg"
                                         << "image";
        QTest::newRow("pasted path text") << "pasteText"
                                          << "path.txt"
                                          << "text/plain"
                                          << "file";
        QTest::newRow("pasted image") << "pasteImage"
                                      << ""
                                      << "image/png"
                                      << "image";
    }
    void attachmentsGoUp()
    {
        QFETCH(QString, how);
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, kind);
        auto app = openDesk();
        QVERIFY(app);
        // The type follows the suffix and not the bytes: copied.jpg holds PNG data here and is
        // still expected as image/jpeg.
        const QByteArray content = name.endsWith(QLatin1String(".txt")) ? QByteArray("hello desk\n") : pngBytes();
        const QString path = name.isEmpty() ? QString() : writeFile(files.filePath(name), content);
        const qint64 since = lastSeq();
        kvtest::FileDialogAnswer dialog;
        if (how == QLatin1String("type")) {
            app->sendCsText(path);
        } else if (how == QLatin1String("url")) {
            app->sendCsText(QUrl::fromLocalFile(path).toString());
        } else if (how == QLatin1String("choose")) {
            // Armed first, because pickCsFile() does not return until the chooser has its answer.
            dialog.arm(path);
            app->pickCsFile();
            QCOMPARE(dialog.caption, QStringLiteral("选择图片或 txt"));
            QCOMPARE(dialog.filters, QStringList{QStringLiteral("图片/文本 (*.png *.jpg *.jpeg *.gif *.webp *.txt)")});
        } else if (how == QLatin1String("pasteUrl")) {
            auto* mime = new QMimeData;
            // The web address stands first on purpose: the paste has to pass over it and take the
            // local file.
            mime->setUrls({QUrl(QStringLiteral("https://example.com/x.png")), QUrl::fromLocalFile(path)});
            // The clipboard takes ownership of mime, so it is not deleted here.
            QGuiApplication::clipboard()->setMimeData(mime);
            QVERIFY(app->pasteCsAttachment());
        } else if (how == QLatin1String("pasteText")) {
            // The path is padded with spaces, which must be trimmed before the file is looked up.
            QGuiApplication::clipboard()->setText(QStringLiteral("  ") + path + QStringLiteral("  "));
            QVERIFY(app->pasteCsAttachment());
        } else {
            // A bare image has no path, so the paste has to write it to a temporary file and
            // upload that.
            QImage image(16, 16, QImage::Format_RGB32);
            image.fill(Qt::blue);
            QGuiApplication::clipboard()->setImage(image);
            QVERIFY(app->pasteCsAttachment());
        }
        QVERIFY(waitSent(*app));
        const QJsonArray got = uploads(since);
        QCOMPARE(got.size(), 1);
        const QJsonArray parts = got.first().toObject().value(QStringLiteral("parts")).toArray();
        QCOMPARE(parts.size(), 1);
        const QJsonObject part = parts.first().toObject();
        // The form field is called file whatever the attachment is called; the attachment's own
        // name travels as fileName.
        QCOMPARE(part.value(QStringLiteral("name")).toString(), QStringLiteral("file"));
        QCOMPARE(part.value(QStringLiteral("contentType")).toString(), type);
        const QString sentName = part.value(QStringLiteral("fileName")).toString();
        // The digits in a pasted image's name cannot be known beforehand, so the name is matched
        // by pattern. It then serves to find the file in the temporary folder.
        if (name.isEmpty()) {
            QVERIFY2(QRegularExpression(QStringLiteral("^kv-cs-paste-\\d+\\.png$")).match(sentName).hasMatch(),
                     qPrintable(sentName));
            QVERIFY(QFile::exists(QDir::tempPath() + QLatin1Char('/') + sentName));  // kept after the upload
        } else {
            QCOMPARE(sentName, name);
            QCOMPARE(part.value(QStringLiteral("size")).toInteger(), content.size());
        }
        // The upload must carry the token as its first query item, a Bearer authorization and a
        // token header, and the channel beside them. Keys of a QJsonObject are case-sensitive, so
        // the headers are looked up in lower case, as the simulator records them.
        const QJsonObject request = got.first().toObject();
        QCOMPARE(request.value(QStringLiteral("query")).toArray().first().toArray().at(0).toString(),
                 QStringLiteral("token"));
        QVERIFY(request.value(QStringLiteral("headers"))
                    .toObject()
                    .value(QStringLiteral("authorization"))
                    .toString()
                    .startsWith(QLatin1String("Bearer ")));
        QVERIFY(request.value(QStringLiteral("headers")).toObject().contains(QStringLiteral("token")));
        QCOMPARE(request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("x-kv-channel")).toString(),
                 QStringLiteral("pc-win"));
        const QVariantMap shown = app->csMessages().last().toMap();
        QCOMPARE(shown.value(QStringLiteral("kind")).toString(), kind);
        QCOMPARE(shown.value(QStringLiteral("fileName")).toString(), sentName);
        QVERIFY(shown.value(QStringLiteral("hasFile")).toBool());
        QCOMPARE(app->csLink(), QStringLiteral("live"));
    }

    // Whether typed text goes up as a file or as a message.
    void pathTest_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("upload");
        // Written while the rows are built, since the first row only makes sense if the file is
        // there when its case runs.
        const QString existing = writeFile(files.filePath(QStringLiteral("exists.png")), pngBytes());
        QTest::newRow("file URL of an existing file") << QUrl::fromLocalFile(existing).toString() << true;
        QTest::newRow("file URL of a missing file")
            << QUrl::fromLocalFile(files.filePath(QStringLiteral("gone.png"))).toString() << false;
        QTest::newRow("name without a separator") << QStringLiteral("here.txt") << false;
        // The first line alone is the path of an existing file. The text is judged as a whole, so
        // it stays a message.
        QTest::newRow("two-line text") << existing + QStringLiteral("\n看这个") << false;
    }
    void pathTest()
    {
        QFETCH(QString, text);
        QFETCH(bool, upload);
        // "here.txt" exists in the working folder, and is still only a word.
        QVERIFY(QDir::setCurrent(files.path()));
        QVERIFY(!writeFile(QStringLiteral("here.txt"), "x").isEmpty());
        auto app = openDesk();
        QVERIFY(app);
        const qint64 since = lastSeq();
        app->sendCsText(text);
        QVERIFY(waitSent(*app));
        // A text leaves by one route only: one upload and no send, or no upload and one send.
        QCOMPARE(uploads(since).size(), upload ? 1 : 0);
        const QJsonArray sends = sim.requests(QStringLiteral("cs/send"), since);
        QCOMPARE(sends.size(), upload ? 0 : 1);
        // Only the ends are trimmed: the two-line text keeps its inner line break.
        if (!upload)
            QCOMPARE(formValue(sends.first().toObject(), QStringLiteral("body")), text.trimmed());
    }

    void sizeEdges_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sparse");
        QTest::addColumn<QString>("toast");
        // The limit is 5 * 1024 * 1024 = 5242880 bytes and is itself allowed: that size goes up,
        // 5242881 is refused, and 0 gets the same toast as too large.
        QTest::newRow("empty") << qint64(0) << false << QStringLiteral("文件空或超过 5MB");
        QTest::newRow("5 MiB exactly") << qint64(5242880) << false << QString();
        QTest::newRow("one byte more") << qint64(5242881) << false << QStringLiteral("文件空或超过 5MB");
        // 64 * 2^30 is 68719476736 bytes. The cast comes before the shift because the result does
        // not fit an int. Such a file has to be refused by its size, since reading it first would
        // ask for 64 GiB of memory.
        QTest::newRow("sparse 64 GiB") << (qint64(64) << 30) << true << QStringLiteral("文件空或超过 5MB");
    }
    void sizeEdges()
    {
        QFETCH(qint64, size);
        QFETCH(bool, sparse);
        QFETCH(QString, toast);
        auto app = openDesk();
        QVERIFY(app);
        const QString path = files.filePath(QStringLiteral("size-%1.txt").arg(size));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // resize() sets the length without writing the bytes, so a file system with sparse files
        // spends next to no space on it. The other rows write real content.
        if (sparse)
            QVERIFY(file.resize(size));
        else
            QCOMPARE(file.write(QByteArray(size, 'a')), size);
        // Closed before the send, so that the buffered bytes are on disk and the controller sees
        // the full size.
        file.close();
        const qint64 since = lastSeq();
        // The spy is in place before the send, because a refusal is toasted during the call. A
        // refused file must give exactly one toast.
        QSignalSpy toasts(app.get(), &AppController::toastChanged);
        app->sendCsFile(path);
        QVERIFY(waitSent(*app));
        if (toast.isEmpty()) {
            QCOMPARE(uploads(since).size(), 1);
            QCOMPARE(firstUploadPart(since).value(QStringLiteral("size")).toInteger(), size);
        } else {
            QCOMPARE(toasts.size(), 1);
            QCOMPARE(app->toast(), toast);
            QCOMPARE(uploads(since).size(), 0);
        }
        QFile::remove(path);
    }

    // Each file check in its order: the first that fails is the one toasted.
    void fileChecks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("toast");
        QTest::newRow("missing") << QStringLiteral("nope.png") << QStringLiteral("文件不存在");
        QTest::newRow("empty path") << QString() << QStringLiteral("文件不存在");
        // This file fails two checks, being both a pdf and empty. The toast about the type shows
        // that the type is looked at before the size.
        QTest::newRow("wrong type before the size")
            << QStringLiteral("empty.pdf") << QStringLiteral("只允许图片或 txt");
        QTest::newRow("unreadable") << QStringLiteral("locked.txt") << QStringLiteral("无法读取文件");
    }
    void fileChecks()
    {
        QFETCH(QString, file);
        QFETCH(QString, toast);
        writeFile(files.filePath(QStringLiteral("empty.pdf")), {});
        const QString locked = writeFile(files.filePath(QStringLiteral("locked.txt")), "x");
        // With all permissions gone the file still exists and has an allowed type, so only opening
        // it can fail. On later rows it is locked already: writeFile() then returns an empty path
        // and the file stays as it was.
        QFile::setPermissions(locked, {});
        if (file == QLatin1String("locked.txt") && QFile(locked).open(QIODevice::ReadOnly))
            QSKIP("running as root: permissions do not stop reading");
        auto app = openDesk();
        QVERIFY(app);
        const qint64 since = lastSeq();
        // filePath() with an empty name would give the folder's own path, so the empty path is
        // passed on as it is.
        app->sendCsFile(file.isEmpty() ? QString() : files.filePath(file));
        // Read without waiting: the file is refused inside the call, before anything is sent.
        QCOMPARE(app->toast(), toast);
        QVERIFY(!app->csBusy());
        QCOMPARE(uploads(since).size(), 0);
    }

    // These are legal file names on Unix, yet each holds characters with a meaning in a part's
    // header: a quote ends the quoted name, a backslash can be read as an escape, and a line break
    // starts a new header line.
    void partHeaderFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("quote") << QStringLiteral("say \"hi\".txt");
        QTest::newRow("backslash") << QStringLiteral("dir\\shot.png");
        QTest::newRow("line break") << QStringLiteral("a\r\nContent-Type: evil\r\n.txt");
    }
    void partHeaderFileNames()
    {
        QFETCH(QString, name);
        auto app = openDesk();
        QVERIFY(app);
        const QString path =
            writeFile(files.filePath(name), name.endsWith(QLatin1String(".txt")) ? "note" : pngBytes());
        QVERIFY(!path.isEmpty());
        const qint64 since = lastSeq();
        app->sendCsFile(path);
        QVERIFY(waitSent(*app));
        const QJsonArray parts = uploads(since).first().toObject().value(QStringLiteral("parts")).toArray();
        // One part, with its field name intact, shows that the name did not break the structure.
        // The name must then come back unchanged, both from the simulator and in the chat.
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts.first().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("file"));
        QCOMPARE(parts.first().toObject().value(QStringLiteral("fileName")).toString(), name);
        QCOMPARE(app->csMessages().last().toMap().value(QStringLiteral("fileName")).toString(), name);
    }

    void pollReplyDropsIdsBehindANewerOne()
    {
        // Builds a whole poll reply that lists the ids in the order given, which lets a case send
        // them out of order.
        const auto reply = [](std::initializer_list<int> ids) {
            QJsonArray messages;
            for (int id : ids)
                messages.append(
                    QJsonObject{{"id", id}, {"fromRole", "agent"}, {"kind", "text"}, {"body", QString::number(id)}});
            return QString::fromUtf8(
                QJsonDocument(QJsonObject{{"code", 0}, {"data", QJsonObject{{"messages", messages}}}}).toJson());
        };
        // Each fault serves one poll, in the order they were added: the first poll gets 4, the
        // second gets 7, 5, 8.
        QVERIFY(sim.addFault({{"route", "cs/poll"}, {"body", reply({4})}, {"times", 1}}));
        QVERIFY(sim.addFault({{"route", "cs/poll"}, {"body", reply({7, 5, 8})}, {"times", 1}}));
        auto app = openDesk();
        QVERIFY(app);
        QCOMPARE(messageIds(*app), (QList<qint64>{4}));
        // The reply is read from the front: 7 is above 4 and is taken, 5 is below 7 and is
        // dropped, 8 is above 7 and is taken.
        QTRY_COMPARE_WITH_TIMEOUT(messageIds(*app), (QList<qint64>{4, 7, 8}), 10000);
        // The third poll shows where the client now stands: it has to ask after 8, the highest id
        // it took.
        QTRY_COMPARE_WITH_TIMEOUT(sim.requests(QStringLiteral("cs/poll")).size(), 3, 10000);
        QCOMPARE(formValue(sim.requests(QStringLiteral("cs/poll")).last().toObject(), QStringLiteral("after_id")),
                 QStringLiteral("8"));
    }

    void sendBetweenTwoPolls()
    {
        auto app = openDesk();
        QVERIFY(app);
        // The desk writes after the opening poll and the customer sends before the next one, so
        // the send brings in a higher id than a message not yet fetched.
        const qint64 desk = sim.deskWrite(kCustomer, QStringLiteral("text")).value(QStringLiteral("id")).toInteger();
        app->sendCsText(QStringLiteral("在吗"));
        QVERIFY(waitSent(*app));
        const qint64 mine = app->csMessages().last().toMap().value(QStringLiteral("id")).toLongLong();
        QVERIFY(mine > desk);
        // If the send moved the poll position up to its own id, the next poll would ask past the
        // desk's message and it would not come at all. It has to arrive later and still be placed
        // before the customer's own.
        QTRY_VERIFY_WITH_TIMEOUT(hasMessage(*app, desk), 10000);
        const QList<qint64> ids = messageIds(*app);
        QCOMPARE(ids.count(desk), 1);
        QCOMPARE(ids.count(mine), 1);
        // Sorted and without equal neighbours together mean that the ids strictly rise, so no
        // message is shown twice.
        QVERIFY(std::is_sorted(ids.begin(), ids.end()));
        QVERIFY(std::adjacent_find(ids.begin(), ids.end()) == ids.end());
    }

    void pollAndSendOverlap()
    {
        auto app = openDesk();
        QVERIFY(app);
        // Closed and opened again so that the delay falls on a fresh opening poll, at a known
        // moment.
        app->closeCsDesk();
        // The poll is held while the desk writes, the send is answered, and the desk writes again.
        QVERIFY(sim.addFault({{"route", "cs/poll"}, {"delayMs", 1500}, {"times", 1}}));
        app->openCsDesk();
        // The first poll belongs to openDesk(). Once the second is recorded, it is being held for
        // 1.5 s and the overlap can begin.
        QTRY_COMPARE(sim.requests(QStringLiteral("cs/poll")).size(), 2);
        const qint64 first = sim.deskWrite(kCustomer, QStringLiteral("image")).value(QStringLiteral("id")).toInteger();
        app->sendCsText(QStringLiteral("收到了吗"));
        QVERIFY(waitSent(*app));
        const qint64 second = sim.deskWrite(kCustomer, QStringLiteral("file")).value(QStringLiteral("id")).toInteger();
        // Which poll brings the two messages is left open. What counts is that both arrive, once
        // each and in order, around the customer's own.
        QTRY_VERIFY_WITH_TIMEOUT(hasMessage(*app, first) && hasMessage(*app, second), 10000);
        const QList<qint64> ids = messageIds(*app);
        QCOMPARE(ids.count(first), 1);
        QCOMPARE(ids.count(second), 1);
        QVERIFY(std::is_sorted(ids.begin(), ids.end()));
        QVERIFY(std::adjacent_find(ids.begin(), ids.end()) == ids.end());
    }

    void fileUrl_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<qint64>("msgId");
        QTest::addColumn<bool>("empty");
        QTest::newRow("attachment") << true << qint64(12) << false;
        QTest::newRow("msgId 0") << true << qint64(0) << true;
        // An id has to be above zero: 0 and -1 give an empty URL even with a token at hand.
        QTest::newRow("msgId -1") << true << qint64(-1) << true;
        QTest::newRow("no token") << false << qint64(12) << true;
    }
    void fileUrl()
    {
        QFETCH(bool, signedIn);
        QFETCH(qint64, msgId);
        QFETCH(bool, empty);
        // A controller that has not signed in stands for the missing token.
        auto app = signedIn ? customer() : std::make_unique<AppController>();
        QVERIFY(app);
        const QString url = app->csFileUrl(msgId);
        if (empty) {
            QVERIFY(url.isEmpty());
            return;
        }
        const QUrl parsed(url);
        QCOMPARE(parsed.toString(QUrl::RemoveQuery), sim.adminBase() + QStringLiteral("/cs/file"));
        // The query holds id and token and nothing else, in that order. The token's value is not
        // known here, so it only has to be non-empty.
        const QList<QPair<QString, QString>> items = QUrlQuery(parsed).queryItems();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0), (QPair<QString, QString>(QStringLiteral("id"), QStringLiteral("12"))));
        QCOMPARE(items.at(1).first, QStringLiteral("token"));
        QVERIFY(!items.at(1).second.isEmpty());
    }

    void downloadReplies_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QByteArray>("saved");
        // The empty fault marks the row that gets the simulator's own answer, for an id it does
        // not have.
        QTest::newRow("JSON code 404") << QJsonObject() << QStringLiteral("附件不存在") << QByteArray();
        // A JSON body with code 200 is not taken for an error: it is the attachment itself and is
        // saved byte for byte.
        QTest::newRow("JSON code 200") << QJsonObject{{"body", "{\"code\":200,\"msg\":\"ok\"}"}}
                                       << QStringLiteral("已保存到下载：reply.txt")
                                       << QByteArray("{\"code\":200,\"msg\":\"ok\"}");
        QTest::newRow("empty body") << QJsonObject{{"raw", ""}} << QStringLiteral("空文件") << QByteArray();
        QTest::newRow("transport error") << QJsonObject{{"status", 500}} << QStringLiteral("下载失败") << QByteArray();
    }
    void downloadReplies()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, toast);
        QFETCH(QByteArray, saved);
        auto app = customer();
        QVERIFY(app);
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        // Deletes the whole Downloads folder of the home the test runs under, so the download has
        // to create it again.
        QDir(downloads).removeRecursively();
        qint64 id = 999999;  // no such attachment
        if (!fault.isEmpty()) {
            fault.insert("route", "cs/file");
            QVERIFY(sim.addFault(fault));
            id = 1;
        }
        QSignalSpy toasts(app.get(), &AppController::toastChanged);
        app->downloadCsFile(id, QStringLiteral("reply.txt"));
        // wait() needs a signal that comes after it is called. That holds because the toast comes
        // with the network reply, which is handled in the event loop.
        QVERIFY(toasts.wait(10000));
        QCOMPARE(app->toast(), toast);
        QFile file(downloads + QStringLiteral("/reply.txt"));
        // An empty saved column means that no file may appear under the name.
        QCOMPARE(file.exists(), !saved.isEmpty());
        if (!saved.isEmpty()) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), saved);
        }
    }

    void downloadCleansTheNameAndKeepsTheFirstCopy()
    {
        auto app = openDesk();
        QVERIFY(app);
        const QJsonObject desk = sim.deskWrite(kCustomer, QStringLiteral("file"));
        const qint64 id = desk.value(QStringLiteral("id")).toInteger();
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QDir(downloads).removeRecursively();
        QCOMPARE(downloads, QDir::homePath() + QStringLiteral("/Downloads"));

        app->downloadCsFile(id, QStringLiteral("a/b:c.txt"));
        // The slash and the colon each become an underscore: a/b:c.txt is saved as a_b_c.txt,
        // directly in Downloads and not in a subfolder.
        QTRY_COMPARE(app->toast(), QStringLiteral("已保存到下载：a_b_c.txt"));
        QCOMPARE(sysRecord(), QStringList{QStringLiteral("open ") + downloads});

        // Cleared so that the wait below cannot be met by the first download's toast.
        app->clearToast();
        // Taken before the second download. The name is in use by then, so the new copy gets a
        // time in milliseconds before its suffix, and that number cannot be below this one.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        app->downloadCsFile(id, QStringLiteral("a/b:c.txt"));
        QTRY_VERIFY(!app->toast().isEmpty());
        const QRegularExpressionMatch renamed =
            QRegularExpression(QStringLiteral("^已保存到下载：a_b_c-(\\d+)\\.txt$")).match(app->toast());
        QVERIFY2(renamed.hasMatch(), qPrintable(app->toast()));
        QVERIFY(renamed.captured(1).toLongLong() >= before);
        const QStringList saved = QDir(downloads).entryList(QDir::Files, QDir::Name);
        QCOMPARE(saved.size(), 2);
        for (const QString& name : saved) {
            QFile file(downloads + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().startsWith("值班记录"));
        }
        QCOMPARE(sysRecord(), (QStringList{QStringLiteral("open ") + downloads, QStringLiteral("open ") + downloads}));
    }

    // Two downloads under one name, the later reply too large to write: the copy saved first stays
    // whole and nothing partial is left beside it.
    void failedDownloadKeepsTheFileOfThatName()
    {
        auto app = customer();
        QVERIFY(app);
        const qint64 id = sim.deskWrite(kCustomer, QStringLiteral("file")).value(QStringLiteral("id")).toInteger();
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QDir(downloads).removeRecursively();
        // The first reply is held until release(). Its 8192 bytes of x cannot be mistaken for the
        // real attachment that the second download gets.
        QVERIFY(sim.addFault({{"route", "cs/file"}, {"hold", 1}, {"raw", QString(8192, u'x')}, {"times", 1}}));
        app->downloadCsFile(id, QStringLiteral("log.txt"));
        // The first request has to reach the simulator and use up the one-time fault before the
        // second is sent, or the wrong download might be held.
        QTRY_COMPARE(sim.requests(QStringLiteral("cs/file")).size(), 1);
        app->downloadCsFile(id, QStringLiteral("log.txt"));  // nothing holds the name yet either
        // The second download overtakes the held one and takes the name, so log.txt is there when
        // the first reply comes to be written.
        QTRY_COMPARE(app->toast(), QStringLiteral("已保存到下载：log.txt"));
        QFile saved(downloads + QStringLiteral("/log.txt"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray first = saved.readAll();
        saved.close();
        QVERIFY(first.startsWith("值班记录"));

        // A write past the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored the write fails with an error that the client can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit unlimited = limit;
        // Only the soft limit is lowered; the hard one stays, so the process can raise it again
        // without privileges.
        limit.rlim_cur = 4096;  // half the held reply
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        app->clearToast();
        QCOMPARE(sim.release(QStringLiteral("cs/file")), 1);
        // The outcome is kept and the limit put back before it is checked, because a failing
        // QVERIFY returns at once and would leave the limit on the whole process.
        const bool refused = QTest::qWaitFor([&] { return !app->toast().isEmpty(); }, 10000);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
        QVERIFY(refused);
        QCOMPARE(app->toast(), QStringLiteral("无法写入下载目录"));
        // Hidden files are listed too, so a temporary file left by the failed write would show up
        // here.
        QCOMPARE(QDir(downloads).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("log.txt")});
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), first);
    }

    void downloadWithoutAnOpenerIsSavedAndLogged()
    {
        // Without the record file the real opening code runs, and PATH names a folder that does
        // not exist, so xdg-open cannot be found.
        qunsetenv("KV_SYS_RECORD");
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", files.filePath(QStringLiteral("no-such-folder")).toUtf8());
        // Puts both variables back on every way out, including the early return of a failing
        // check.
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            qputenv("KV_SYS_RECORD", sysRecordPath().toUtf8());
        });
        auto app = customer();
        QVERIFY(app);
        const qint64 id = sim.deskWrite(kCustomer, QStringLiteral("image")).value(QStringLiteral("id")).toInteger();
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QDir(downloads).removeRecursively();
        app->downloadCsFile(id, QStringLiteral("pic.png"));
        QTRY_COMPARE(app->toast(), QStringLiteral("已保存到下载：pic.png"));
        QVERIFY(!QImage(downloads + QStringLiteral("/pic.png")).isNull());
        // The missing opener does not change the toast, since the file is saved all the same; only
        // the startup log tells of it.
        QVERIFY(startupLogText().contains(QStringLiteral("cannot open the downloads folder: xdg-open not found")));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("toast");
        QTest::newRow("text, no token") << "none"
                                        << "text" << QStringLiteral("请先登录");
        QTest::newRow("file, no token") << "none"
                                        << "file" << QStringLiteral("请先登录");
        QTest::newRow("open, no token") << "none"
                                        << "open" << QStringLiteral("请先登录");
        QTest::newRow("text, staff") << "staff"
                                     << "text" << QStringLiteral("仅个人账号可发消息");
        QTest::newRow("file, staff") << "staff"
                                     << "file" << QStringLiteral("仅个人账号可发附件");
        QTest::newRow("chooser, staff") << "staff"
                                        << "pick" << QStringLiteral("仅个人账号可发附件");
        // A staff paste is turned down silently, where the chooser gives a toast, so the expected
        // text is empty.
        QTest::newRow("paste, staff") << "staff"
                                      << "paste" << QString();
    }
    void refusals()
    {
        QFETCH(QString, who);
        QFETCH(QString, action);
        QFETCH(QString, toast);
        auto app = who == QLatin1String("staff") ? signedIn(QStringLiteral("ops"), QStringLiteral("staff-pw"))
                                                 : std::make_unique<AppController>();
        QVERIFY(app);
        const QString path = writeFile(files.filePath(QStringLiteral("refused.txt")), "x");
        // The clipboard holds the path of an attachment that would be accepted, so the paste is
        // refused for the account and not for want of a file.
        QGuiApplication::clipboard()->setText(path);
        const qint64 since = lastSeq();
        if (action == QLatin1String("text"))
            app->sendCsText(QStringLiteral("hello"));
        else if (action == QLatin1String("file"))
            app->sendCsFile(path);
        else if (action == QLatin1String("pick"))
            app->pickCsFile();  // no dialog opens: it would block here
        else if (action == QLatin1String("open"))
            app->openCsDesk();
        else
            QVERIFY(!app->pasteCsAttachment());
        QCOMPARE(app->toast(), toast);
        QVERIFY(!app->csBusy());
        QVERIFY(!app->csOpen());
        QTest::qWait(200);  // anything sent would be recorded by now
        // An empty route asks for requests of every kind. Only those under cs/ count, as other
        // traffic of the controller is allowed.
        for (const QJsonValue& r : sim.requests(QString(), since))
            QVERIFY2(!r.toObject().value(QStringLiteral("route")).toString().startsWith(QLatin1String("cs/")),
                     qPrintable(r.toObject().value(QStringLiteral("route")).toString()));
    }

    void staffOpeningTheDeskIsToldWhereToGo()
    {
        auto app = signedIn(QStringLiteral("ops"), QStringLiteral("staff-pw"));
        QVERIFY(app);
        app->openCsDesk();
        // The window does open for staff, unlike for a user without a token. What is left out is
        // the polling, so the link stays idle.
        QVERIFY(app->csOpen());
        QCOMPARE(app->toast(), QStringLiteral("客服窗面向租机用户；员工请用合作商「找总部」"));
        QCOMPARE(app->csLink(), QStringLiteral("idle"));
        QTest::qWait(4500);  // one timer tick: it polls nothing for staff
        QCOMPARE(sim.requests(QStringLiteral("cs/poll")).size(), 0);
        QCOMPARE(app->csLink(), QStringLiteral("idle"));
    }

    void aSendWhileBusyIsDropped()
    {
        auto app = openDesk();
        QVERIFY(app);
        // The delay keeps the first send under way while a text, a file and a paste are tried
        // against it.
        QVERIFY(sim.addFault({{"route", "cs/send"}, {"delayMs", 500}, {"times", 1}}));
        const qint64 since = lastSeq();
        app->sendCsText(QStringLiteral("一"));
        QVERIFY(app->csBusy());
        app->sendCsText(QStringLiteral("二"));
        app->sendCsFile(writeFile(files.filePath(QStringLiteral("busy.txt")), "x"));
        QGuiApplication::clipboard()->setText(files.filePath(QStringLiteral("busy.txt")));
        QVERIFY(!app->pasteCsAttachment());
        QVERIFY(waitSent(*app));
        // Counted after the first send has ended: the others were dropped and not queued, so
        // nothing follows it.
        const QJsonArray sends = sim.requests(QStringLiteral("cs/send"), since);
        QCOMPARE(sends.size(), 1);
        QCOMPARE(formValue(sends.first().toObject(), QStringLiteral("body")), QStringLiteral("一"));
        QCOMPARE(uploads(since).size(), 0);
    }

    // A name planted in the shared temporary folder is never written through: the paste fails.
    void pastedImageNeverWritesThroughAPlantedName()
    {
        QTemporaryDir tmp;
        const QByteArray savedTmp = qgetenv("TMPDIR");
        // QDir::tempPath() follows TMPDIR, so the pasted image is written into this case's own
        // folder.
        qputenv("TMPDIR", tmp.path().toUtf8());
        QTemporaryDir elsewhere;
        const QString victim = writeFile(elsewhere.filePath(QStringLiteral("victim")), "keep");
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The pasted file's name carries the time in milliseconds. A link to victim under each
        // name of the next 3000 ms means that the paste meets a taken name whichever millisecond
        // it falls in.
        for (qint64 ms = now; ms < now + 3000; ++ms)
            QFile::link(victim, tmp.filePath(QStringLiteral("kv-cs-paste-%1.png").arg(ms)));
        auto app = openDesk();
        QVERIFY(app);
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        QGuiApplication::clipboard()->setImage(image);
        const qint64 since = lastSeq();
        const bool sent = app->pasteCsAttachment();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        qputenv("TMPDIR", savedTmp);
        // Signing in and opening the desk use up part of the 3 s. Past the last planted name the
        // paste could succeed properly, and the case would prove nothing.
        if (after >= now + 3000)
            QSKIP("the planted names ran out before the paste");
        QVERIFY(!sent);
        QCOMPARE(uploads(since).size(), 0);
        // On Unix QFile::link() makes symbolic links, so a write through one of them would have
        // changed these four bytes.
        QFile file(victim);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep"));
    }

    void pastedImageIsOwnerOnly()
    {
        auto app = openDesk();
        QVERIFY(app);
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        QGuiApplication::clipboard()->setImage(image);
        const qint64 since = lastSeq();
        QVERIFY(app->pasteCsAttachment());
        QVERIFY(waitSent(*app));
        const QString name = firstUploadPart(since).value(QStringLiteral("fileName")).toString();
        const QFile::Permissions perms = QFile::permissions(QDir::tempPath() + QLatin1Char('/') + name);
        // Masks out the owner's read and write bits, which Qt reports under both User and Owner.
        // Anything left over would be a right for the group or others, or to execute.
        QCOMPARE(perms & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                 QFile::Permissions());
    }

    // An attachment picture that fails to load leaves its URL in a warning: never with the token.
    void noTokenInTheLogsWhenAnImageFails()
    {
        auto app = customer();
        QVERIFY(app);
        // An id without an attachment gives a well-formed URL with the real token in it, whose
        // picture cannot load.
        const QString url = app->csFileUrl(987654);
        const QString secret = QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("token"));
        QVERIFY(!secret.isEmpty());

        QTemporaryFile errFile;
        QVERIFY(errFile.open());
        // The output is caught at descriptor level, so whatever the process writes to stderr lands
        // in the file. The duplicate is kept to bring the old target back.
        const int savedErr = dup(STDERR_FILENO);
        dup2(errFile.handle(), STDERR_FILENO);
        {
            QQmlEngine engine;
            // The engine's warnings go to the startup log through this connection and are printed
            // to stderr by default as well, so both outputs are checked below.
            QObject::connect(&engine, &QQmlEngine::warnings, &appendQmlWarnings);
            QQmlComponent component(&engine);
            component.setData(
                "import QtQuick\nImage { asynchronous: true; cache: true; source: \"" + url.toUtf8() + "\" }", QUrl());
            std::unique_ptr<QObject> image(component.create());
            QVERIFY2(image, qPrintable(component.errorString()));
            QTRY_COMPARE(image->property("status").toInt(), 3);  // Image.Error
            QTest::qWait(100);  // the warning follows the status change
        }
        dup2(savedErr, STDERR_FILENO);
        close(savedErr);
        // The duplicated descriptor shares its position with errFile, which stands at the end
        // after the writes, so reading starts with a seek.
        errFile.seek(0);
        const QString errors = QString::fromLocal8Bit(errFile.readAll());
        const QString log = startupLogText();
        // This check and the next show that the warning did arrive, with the token masked. Without
        // them the two absence checks would also pass on empty output.
        QVERIFY2(log.contains(QStringLiteral("cs/file?id=987654&token=***")), qPrintable(log.right(600)));
        QVERIFY(errors.contains(QStringLiteral("token=***")));
        QVERIFY(!log.contains(secret));
        QVERIFY(!errors.contains(secret));
    }
};

// The chooser and the clipboard need the QApplication that QTEST_MAIN builds when Qt Widgets is
// linked in.
QTEST_MAIN(TestSupportChat)
#include "tst_support_chat.moc"
