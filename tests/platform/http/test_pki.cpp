/*
 * Builds a throwaway certificate authority and two leaf certificates by running the openssl
 * command, then hands their paths to the TLS tests. TestPki::make() creates the CA first, because
 * makeLeaf() signs with ca.pem and ca.key from the same folder. The first step to fail stops the
 * rest and leaves its reason in the shared error string, and the path members are filled in only
 * after every step has succeeded.
 */
#include "test_pki.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace kvtest {

namespace {

bool openssl(const QStringList& arguments, QString& error)
{
    QProcess process;
    // Without merging, readAll() below would return standard output alone and the error text would
    // miss what openssl prints to standard error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("openssl", arguments);
    // waitForFinished() is also false when openssl could not be started; errorString() then gives
    // the cause.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error =
            "openssl " + arguments.join(' ') + ": " + QString::fromLocal8Bit(process.readAll()) + process.errorString();
        return false;
    }
    return true;
}

bool writeFile(const QString& path, const QByteArray& text, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// A key and a certificate for names, signed by the CA.
bool makeLeaf(const QString& dir, const QString& name, const QByteArray& altNames, QString& error)
{
    const QString key = dir + "/" + name + ".key";
    const QString csr = dir + "/" + name + ".csr";
    const QString ext = dir + "/" + name + ".ext";
    // The names go through an extension file because x509 -req does not by default copy extensions
    // from the request.
    if (!writeFile(ext, "subjectAltName=" + altNames + "\nbasicConstraints=CA:FALSE\n", error))
        return false;
    // The request step writes the key and the CSR that the signing step reads; -nodes leaves the
    // key unencrypted, so nothing asks for a passphrase.
    return openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key,
                    "-out", csr, "-subj", "/CN=" + name},
                   error)
        && openssl({"x509", "-req", "-in", csr, "-CA", dir + "/ca.pem", "-CAkey", dir + "/ca.key", "-CAcreateserial",
                    "-days", "2", "-extfile", ext, "-out", dir + "/" + name + ".pem"},
                   error);
}

}  // namespace

QString scratchDir()
{
    const QString scratch = qEnvironmentVariable("KV_TEST_SCRATCH");
    return scratch.isEmpty() ? QDir::tempPath() : scratch;
}

bool TestPki::make(const QString& dir, QString& error)
{
    if (!QDir().mkpath(dir)) {
        error = "cannot create " + dir;
        return false;
    }
    if (!openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                  dir + "/ca.key", "-out", dir + "/ca.pem", "-days", "2", "-subj", "/CN=kv test CA", "-addext",
                  "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                 error))
        return false;
    // Both leaves come from the same CA and differ in their names, so a refusal of "other" can be
    // put down to the name.
    if (!makeLeaf(dir, "server", "DNS:localhost,IP:127.0.0.1", error)
        || !makeLeaf(dir, "other", "DNS:other.test", error))
        return false;
    caFile = (dir + "/ca.pem").toStdString();
    serverCertificate = (dir + "/server.pem").toStdString();
    serverKey = (dir + "/server.key").toStdString();
    otherCertificate = (dir + "/other.pem").toStdString();
    otherKey = (dir + "/other.key").toStdString();
    return true;
}

}  // namespace kvtest
