#pragma once
// The program's settings in one place: on Windows the registry key HKEY_CURRENT_USER\Software\ZelvoPDV,
// elsewhere the file ZelvoPDV.conf in the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config), values in its [General] group. Holds "URLBase", "CertificadoCA" and the saved sign-in
// ("Usuario", "Senha", "SalvaSenha", "Entrar").
//
// Outside Windows the file holds the saved password, so other users of the computer must not read it:
// the folder, when the program makes it, is 0700, and the file is 0600 from the program's first write
// on (a file found more open, left by an older version, is narrowed whenever the program opens it).

#include <QSettings>
#include <memory>

// The settings, to read and to write. A value set on it is written at the latest when it goes, with
// the same protection as GravaRegistro gives.
std::unique_ptr<QSettings> AbreRegistro();

// Writes registro's pending changes now, the file readable and writable by its owner only. Every
// writer ends with it; a failure shows in registro.status(), never as an exception.
void GravaRegistro(QSettings& registro);
