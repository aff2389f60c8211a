// Certificates for TLS tests, made with the openssl command in the test's scratch folder: a CA
// that nobody trusts unless told to, a server certificate it signed for localhost and 127.0.0.1,
// and one for another name.
#pragma once

#include <QString>

#include <string>

namespace kvtest {

struct TestPki {
    // Makes everything under dir; false with the reason on failure.
    bool make(const QString& dir, QString& error);

    std::string caFile;
    std::string serverCertificate;  // DNS:localhost, IP:127.0.0.1
    std::string serverKey;
    std::string otherCertificate;  // DNS:other.test only
    std::string otherKey;
};

// $KV_TEST_SCRATCH, or the system temporary folder outside the hermetic runner.
QString scratchDir();

}  // namespace kvtest
