#pragma once
// Regional formats: every date, time and number that the program shows, sends or reads as text
// goes through here, so that it follows the computer's settings (LANG/LC_* on Linux, the user's
// regional settings on Windows). Tests may replace the settings with DefineFormatoRegional.

#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QString>

struct TFormatoRegional {
    QLocale Locale;
    QString ShortDateFormat; // QDate format text, four-digit years, e.g. "dd/MM/yyyy"
    QString LongTimeFormat;  // QTime format text, hours:minutes:seconds, no time zone, e.g. "HH:mm:ss"
    QChar DecimalSeparator;
    QChar ThousandSeparator;

    static TFormatoRegional DoLocale(const QLocale& locale);
};

// The settings in force: those of the system unless a test defined others.
const TFormatoRegional& FormatoRegional();
void DefineFormatoRegional(const TFormatoRegional& formato);
void RestauraFormatoRegional(); // back to the system's settings

// --- dates and times -------------------------------------------------------------------------

// Short date, a blank, long time; only the date when the time is exactly midnight. The value's own
// date() and time() are written, whatever its time zone setting; an invalid value gives empty text.
QString DataHoraTexto(const QDateTime& valor);
QString DataTexto(const QDate& valor);  // short date
QString HoraTexto(const QTime& valor);  // long time
// Reads text written by DataHoraTexto (date alone, or date and time) with the same settings, as a
// person would type it: blanks at both ends, one-digit day, month and hour, no seconds.
// The result is the wall-clock value as written, carried with Qt::UTC so that no daylight-saving
// rule of the computer can move or void it; compare it through date() and time() or with values
// read the same way. Throws EConversao("'<texto>' não é uma data e hora válida") when it does not read.
QDateTime LeDataHoraTexto(const QString& texto);
QDate LeDataTexto(const QString& texto); // throws EConversao("'<texto>' não é uma data válida")

// --- numbers -----------------------------------------------------------------------------------

// JSON number: general format, up to 15 significant digits, "." always, no grouping, no trailing
// zeros, exponent form for very large or small magnitudes (5, 10.5, 0.25, 1E20, 1E-10).
// Throws EConversao for a value that is not finite (JSON has no text for it).
QString NumeroJSON(double valor);
// The same general format with the regional decimal separator (what the user sees and types).
QString FloatToStr(double valor);
// Format with a picture such as "###,##0.00", "###,##0" or "R$ ###,##0.00": '0' a digit always
// shown, '#' a digit shown when significant, ',' among the digit places turns grouping on, '.'
// marks the decimal point; other characters are copied. Regional separators are used; rounding
// is half away from zero on the decimal value; a negative value gets "-" in front of everything.
QString FormatFloat(const QString& formato, double valor);

// Regional reading of a number typed by a person: regional decimal separator, optional
// thousands separators in the regional places, optional sign and exponent, blanks at both
// ends ignored. Throws EConversao("'<texto>' não é um valor numérico válido").
double StrToFloat(const QString& texto);
bool TryStrToFloat(const QString& texto, double& valor);
bool TryStrToFloat(QStringView texto, double& valor); // the same on a piece of a longer text
double StrToFloatDef(const QString& texto, double padrao);
// Decimal integer, optional sign, blanks at both ends ignored; 32-bit range.
// Throws EConversao("'<texto>' não é um valor inteiro válido").
int StrToInt(const QString& texto);
bool TryStrToInt(const QString& texto, int& valor);
bool TryStrToInt(QStringView texto, int& valor);
int StrToIntDef(const QString& texto, int padrao);
