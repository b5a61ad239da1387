/*
 * Opens the per-user settings: the registry on Windows, a native settings file elsewhere; the
 * caller owns it.
 */
#include "common/URegistro.h"

std::unique_ptr<QSettings> AbreRegistro()
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\ZelvoPDV"), QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ZelvoPDV"));
#endif
}
