#pragma once
// The program's settings in one place: on Windows the registry key HKEY_CURRENT_USER\Software\ZelvoPDV,
// elsewhere the file ZelvoPDV.conf in the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config), values in its [General] group. Holds "URLBase", "CertificadoCA" and the saved sign-in
// ("Usuario", "Senha", "SalvaSenha", "Entrar").

#include <QSettings>
#include <memory>

std::unique_ptr<QSettings> AbreRegistro();
