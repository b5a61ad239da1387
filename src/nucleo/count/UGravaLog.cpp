/*
 * Overwrites log.txt in an existing folder with one line of text, or throws EZelvo naming the file
 * and the error.
 */
#include "count/UGravaLog.h"

#include "common/UErros.h"

#include <QDir>
#include <QSaveFile>
#include <QStringEncoder>

void GravaLinhaLog(const QString& pasta, const QString& texto)
{
    const QDir dir(pasta);
    if (!dir.exists())
        return;
    // QSaveFile writes to a temporary file and replaces log.txt only on commit, so a failed write
    // leaves the old content.
    QSaveFile arquivo(dir.filePath(QStringLiteral("log.txt")));
    QStringEncoder codificador(QStringConverter::System);
    const QByteArray bytes = codificador.encode(texto + QStringLiteral("\r\n"));
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size() || !arquivo.commit())
        throw EZelvo(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                         .arg(QDir::toNativeSeparators(arquivo.fileName()), arquivo.errorString()));
}
