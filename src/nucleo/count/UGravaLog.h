#pragma once
// The one-line log: the given text becomes the whole content of "log.txt" in the folder, ended by
// CR LF, in the system's code page, and only when the folder already exists (it is never created).
// A failure to write throws EZelvo.

#include <QString>

void GravaLinhaLog(const QString& pasta, const QString& texto);
