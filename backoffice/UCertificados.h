#pragma once
// The stand-in's own certificate authority and server certificate, made once per folder with the
// openssl command line and shared by every start that uses the folder (a lock file keeps parallel
// starts from making them twice). Clients trust ca.pem; the server presents servidor.pem, valid
// for localhost and 127.0.0.1.

#include <QSslConfiguration>
#include <QString>

struct TCertificados
{
    QString ArquivoCA; // absolute path of ca.pem
    QSslConfiguration Tls; // server side: certificate chain, key, TLS 1.2 or later, no ALPN
};

// Makes what is missing in the folder and loads it. Throws EBackoffice with the reason.
TCertificados PreparaCertificados(const QString& pasta);
