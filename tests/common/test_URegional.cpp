// locales: pt_BR.UTF-8 en_US.UTF-8
#include "common/UErros.h"
#include "common/URegional.h"
#include "support/TestAmbiente.h"

#include <QScopeGuard>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// The tables hold the Brazilian and the US expectation side by side; each run checks the one of
// the settings it was started under, so the system's settings are what is being exercised.
class TestURegional : public QObject {
    Q_OBJECT

private:
    // Decides which column of the paired tables applies from the active regional format, not the
    // environment, so it reflects a format defined by a test. Any name other than pt_BR is treated
    // as the US run, and initTestCase allows only en_US besides it.
    static bool Brasil() { return FormatoRegional().Locale.name() == u"pt_BR"; }

    template <typename T>
    static T DoLocal(const T& brasil, const T& eua)
    {
        // Both arguments are evaluated before the choice, so the table values for the other
        // settings are fetched but ignored.
        return Brasil() ? brasil : eua;
    }

private slots:
    void initTestCase()
    {
        // LC_ALL is given as, for example, "pt_BR.UTF-8", and the part before the first dot is
        // "pt_BR". If the variable is unset, the result is empty and the check below fails with
        // the hint.
        const QString pedido = qEnvironmentVariable("LC_ALL").section(u'.', 0, 0);
        QVERIFY2(pedido == u"pt_BR" || pedido == u"en_US", "run through CTest, which sets LC_ALL");
        // Confirms that the program took its regional format from the environment the run was
        // started under, since every paired table depends on it.
        QCOMPARE(FormatoRegional().Locale.name(), pedido);
    }

    // Several cases define their own format, so it is restored after each one. Otherwise the next
    // case would check the wrong column.
    void cleanup() { RestauraFormatoRegional(); }

    void formatoDoLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QChar>("milhar");
        // Every locale is expected with a four-digit yyyy year, so texts with a two-digit year are
        // rejected when read (see leDataHoraTextoInvalido).
        QTest::newRow("pt_BR") << "pt_BR" << "dd/MM/yyyy" << "HH:mm:ss" << QChar(u',') << QChar(u'.');
        QTest::newRow("en_US two-digit year, AM/PM") << "en_US" << "M/d/yyyy" << "h:mm:ss AP" << QChar(u'.')
                                                     << QChar(u',');
        QTest::newRow("de_DE two-digit year") << "de_DE" << "dd.MM.yyyy" << "HH:mm:ss" << QChar(u',') << QChar(u'.');
        QTest::newRow("zh_CN zone in front") << "zh_CN" << "yyyy/M/d" << "HH:mm:ss" << QChar(u'.') << QChar(u',');
        // The Korean time format keeps its literal hour, minute and second words and puts the
        // AM/PM marker first.
        QTest::newRow("ko_KR marker in front") << "ko_KR" << "yyyy. M. d." << "AP h시 m분 s초" << QChar(u'.')
                                               << QChar(u',');
    }

    void formatoDoLocale()
    {
        QFETCH(QString, locale);
        // DoLocale builds the format from the QLocale alone, so each row gives the same result
        // under either run.
        const TFormatoRegional f = TFormatoRegional::DoLocale(QLocale(locale));
        QTEST(f.ShortDateFormat, "data");
        QTEST(f.LongTimeFormat, "hora");
        QTEST(f.DecimalSeparator, "decimal");
        QTEST(f.ThousandSeparator, "milhar");
    }

    void defineERestaura()
    {
        // Stored before the switch so that the restore can be checked against the run's own
        // settings.
        const QString doSistema = FormatoRegional().ShortDateFormat;
        // The other of the two locales is chosen so that defining it visibly changes the output.
        const QString outro = Brasil() ? QStringLiteral("en_US") : QStringLiteral("pt_BR");
        DefineFormatoRegional(TFormatoRegional::DoLocale(QLocale(outro)));
        QCOMPARE(FormatoRegional().Locale.name(), outro);
        // Brasil() is read again here and now reports the defined format. In a pt_BR run, outro is
        // en_US, so the date is expected as "3/5/2024".
        QCOMPARE(DataTexto(QDate(2024, 3, 5)), Brasil() ? u"05/03/2024"_s : u"3/5/2024"_s);
        RestauraFormatoRegional();
        QCOMPARE(FormatoRegional().ShortDateFormat, doSistema);
    }

    void dataHoraTexto_data()
    {
        QTest::addColumn<QDateTime>("valor");
        QTest::addColumn<QString>("brasil");
        QTest::addColumn<QString>("eua");
        // The US text uses a 12-hour clock, so 23:59:59 becomes "11:59:59 PM".
        QTest::newRow("date and time") << QDateTime(QDate(2023, 1, 16), QTime(23, 59, 59)) << "16/01/2023 23:59:59"
                                       << "1/16/2023 11:59:59 PM";
        QTest::newRow("afternoon") << QDateTime(QDate(2024, 3, 5), QTime(14, 30)) << "05/03/2024 14:30:00"
                                   << "3/5/2024 2:30:00 PM";
        // A time of exactly midnight is written as the date alone.
        QTest::newRow("midnight: date alone") << QDateTime(QDate(2024, 4, 10), QTime(0, 0)) << "10/04/2024"
                                              << "4/10/2024";
        // One millisecond past midnight no longer counts as midnight, so the time is written,
        // without the milliseconds.
        QTest::newRow("one millisecond past midnight") << QDateTime(QDate(2024, 4, 10), QTime(0, 0, 0, 1))
                                                       << "10/04/2024 00:00:00" << "4/10/2024 12:00:00 AM";
        QTest::newRow("noon") << QDateTime(QDate(2024, 12, 31), QTime(12, 0)) << "31/12/2024 12:00:00"
                              << "12/31/2024 12:00:00 PM";
        // A UTC value is written with its own clock time, 14:30, with no conversion to the
        // machine's time zone.
        QTest::newRow("UTC value keeps its wall clock")
            << QDateTime(QDate(2024, 3, 5), QTime(14, 30), Qt::UTC) << "05/03/2024 14:30:00" << "3/5/2024 2:30:00 PM";
        // An invalid value gives an empty text instead of an error.
        QTest::newRow("invalid") << QDateTime() << "" << "";
    }

    void dataHoraTexto()
    {
        QFETCH(QDateTime, valor);
        QFETCH(QString, brasil);
        QFETCH(QString, eua);
        QCOMPARE(DataHoraTexto(valor), DoLocal(brasil, eua));
    }

    void leDataHoraTexto_data()
    {
        QTest::addColumn<QString>("brasil");
        QTest::addColumn<QString>("eua");
        QTest::addColumn<QDateTime>("esperado");
        // Expectations are UTC wall-clock values. With the separate date and time checks, the full
        // comparison requires the parsed value to mean this clock time unshifted by the machine's
        // zone.
        const auto dh = [](int a, int m, int d, int h = 0, int min = 0, int s = 0) {
            return QDateTime(QDate(a, m, d), QTime(h, min, s), Qt::UTC);
        };
        QTest::newRow("as written") << "16/01/2023 23:59:59" << "1/16/2023 11:59:59 PM" << dh(2023, 1, 16, 23, 59, 59);
        QTest::newRow("date alone is midnight") << "10/04/2024" << "4/10/2024" << dh(2024, 4, 10);
        // Single-digit day, month and hour are accepted even though the written form pads them.
        QTest::newRow("one digit day, month, hour") << "5/3/2024 9:05:07" << "3/5/2024 9:05:07 AM"
                                                    << dh(2024, 3, 5, 9, 5, 7);
        // In the US run, a zero-padded month and day are accepted although the US format writes
        // them unpadded.
        QTest::newRow("two digit day and month") << "05/03/2024 14:30:00" << "03/05/2024 2:30:00 PM"
                                                 << dh(2024, 3, 5, 14, 30);
        QTest::newRow("without seconds") << "05/03/2024 14:30" << "3/5/2024 2:30 PM" << dh(2024, 3, 5, 14, 30);
        // Blanks at either end are trimmed, and several blanks between the date and the time count
        // as one separator.
        QTest::newRow("blanks at both ends and between") << "  05/03/2024   14:30:00 " << " 3/5/2024  2:30:00 PM  "
                                                         << dh(2024, 3, 5, 14, 30);
        // "12:00:00 AM" reads as hour 0.
        QTest::newRow("12 AM is midnight") << "05/03/2024 00:00:00" << "3/5/2024 12:00:00 AM" << dh(2024, 3, 5);
        // The marker is matched without regard to case, so "am" is accepted.
        QTest::newRow("leap day") << "29/02/2024 08:00:00" << "2/29/2024 8:00:00 am" << dh(2024, 2, 29, 8);
        // A 24-hour time without a marker is accepted in the US run too.
        QTest::newRow("24-hour time without marker") << "05/03/2024 18:15:00" << "3/5/2024 18:15:00"
                                                     << dh(2024, 3, 5, 18, 15);
    }

    void leDataHoraTexto()
    {
        QFETCH(QString, brasil);
        QFETCH(QString, eua);
        QFETCH(QDateTime, esperado);
        const QDateTime lido = LeDataHoraTexto(DoLocal(brasil, eua));
        QCOMPARE(lido.date(), esperado.date());
        QCOMPARE(lido.time(), esperado.time());
        QCOMPARE(lido, esperado);
        // The parsed value must survive being written and read again. For the midnight rows this
        // goes through the date-only form.
        QCOMPARE(LeDataHoraTexto(DataHoraTexto(lido)), lido);
    }

    void leDataHoraTextoInvalido_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("word") << "ontem";
        // Each text here fails under both settings. For example, 32/01/2024 has day 32 in Brazil
        // and month 32 in the US.
        QTest::newRow("day 32") << "32/01/2024";
        QTest::newRow("29 February of a common year") << "29/02/2023 10:00";
        QTest::newRow("two-digit year") << "16/01/23";
        QTest::newRow("ISO date") << "2024-01-16";
        QTest::newRow("hour 25") << "1/1/2024 25:00:00";
        QTest::newRow("minute 60") << "1/1/2024 10:60";
        // An hour needs at least its minutes: "10" alone after the date is not a time.
        QTest::newRow("hour alone") << "1/1/2024 10";
        QTest::newRow("trailing text") << "1/1/2024 10:00:00 x";
        QTest::newRow("date and time joined") << "1/1/202410:00";
        QTest::newRow("four time fields") << "1/1/2024 1:2:3:4";
    }

    void leDataHoraTextoInvalido()
    {
        QFETCH(QString, texto);
        try {
            LeDataHoraTexto(texto);
            QFAIL("no error");
        } catch (const EConversao& e) {
            // The message quotes the input exactly as given, including the blanks of the "blanks"
            // row.
            QCOMPARE(e.Mensagem(), QString(u'\'' + texto + u"' não é uma data e hora válida"));
        }
    }

    // A date-time text is a wall-clock value: a midnight that a daylight-saving change skipped on
    // this computer still reads (and writes) as written.
    void leDataHoraTextoIgnoraHorarioDeVerao()
    {
        // The previous TZ is kept so the guard can put it back when the function ends, including
        // the QSKIP path.
        const QByteArray antes = qgetenv("TZ");
        qputenv("TZ", "America/Sao_Paulo");
        const auto restaura = qScopeGuard([&antes] {
            // If TZ was not set before, it is unset again instead of being set to an empty value.
            if (antes.isEmpty())
                qunsetenv("TZ");
            else
                qputenv("TZ", antes);
        });
        // This is local time under the zone just set. If the zone has a gap at this midnight, the
        // value is invalid or moved off 00:00. A plain midnight means the zone data is missing, so
        // the case is skipped.
        const QDateTime pulado(QDate(2018, 11, 4), QTime(0, 0));
        if (pulado.isValid() && pulado.time() == QTime(0, 0))
            QSKIP("this machine has no rules for America/Sao_Paulo");

        // DataTexto writes the date alone, which reads back as midnight.
        const QString texto = DataTexto(QDate(2018, 11, 4));
        const QDateTime lido = LeDataHoraTexto(texto);
        QCOMPARE(lido.date(), QDate(2018, 11, 4));
        QCOMPARE(lido.time(), QTime(0, 0));
        // Writing the parsed value again gives the date alone, so no shift into the gap was
        // introduced.
        QCOMPARE(DataHoraTexto(lido), texto);
    }

    void leDataTexto()
    {
        // LeDataTexto trims blanks and accepts single-digit day and month, like the date-time
        // reader.
        QCOMPARE(LeDataTexto(DoLocal(u" 5/3/2024 "_s, u"3/5/2024"_s)), QDate(2024, 3, 5));
        QCOMPARE(LeDataTexto(DataTexto(QDate(1999, 12, 31))), QDate(1999, 12, 31));
        // These are rejected under both settings: a date followed by a time, a 31 in both day and
        // month positions, and a null string, whose message quotes it as ''.
        for (const QString& texto : {QStringLiteral("05/03/2024 10:00"), QStringLiteral("31/31/2024"), QString()}) {
            try {
                LeDataTexto(texto);
                QFAIL(qPrintable(texto));
            } catch (const EConversao& e) {
                QCOMPARE(e.Mensagem(), QString(u'\'' + texto + u"' não é uma data válida"));
            }
        }
    }

    void numeroJSON_data()
    {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("integer") << 5.0 << "5";
        QTest::newRow("zero") << 0.0 << "0";
        // Negative zero is written without its sign.
        QTest::newRow("negative zero") << -0.0 << "0";
        // Output uses a point whatever the regional settings, as brasileiroDefinido also checks.
        QTest::newRow("fraction") << 10.5 << "10.5";
        QTest::newRow("below one") << 0.25 << "0.25";
        QTest::newRow("negative") << -31.5 << "-31.5";
        // 0.1 + 0.2 is 0.30000000000000004 as a double. It is written with at most 15 significant
        // digits, so it comes out as "0.3".
        QTest::newRow("binary noise rounded away") << 0.1 + 0.2 << "0.3";
        QTest::newRow("15 digits stay fixed") << 123456789012345.0 << "123456789012345";
        // A 16-digit integer part switches to exponent form with the mantissa rounded to 15
        // significant digits: 1234567890123456 becomes 1.23456789012346E15.
        QTest::newRow("16 digits: exponent form") << 1234567890123456.0 << "1.23456789012346E15";
        // Rounding to 15 digits turns 999999999999999.9 into 1000000000000000, which has 16 digits
        // and so takes exponent form.
        QTest::newRow("rounds up into exponent form") << 999999999999999.9 << "1E15";
        QTest::newRow("large") << 1e20 << "1E20";
        QTest::newRow("large with fraction") << 1.5e20 << "1.5E20";
        QTest::newRow("large, 15 digits") << 123456789012345678901.0 << "1.23456789012346E20";
        QTest::newRow("1E-5 stays fixed") << 0.00001 << "0.00001";
        // Fixed notation goes down to 1E-5. From 1E-6 the exponent form is used, written without a
        // plus sign or padding zeros.
        QTest::newRow("1E-6") << 0.000001 << "1E-6";
        QTest::newRow("small") << 1e-10 << "1E-10";
        QTest::newRow("small negative") << -2.5e-7 << "-2.5E-7";
        QTest::newRow("cost") << 1234.5 << "1234.5";
        // The largest double stays finite and follows the same 15-digit exponent rule.
        QTest::newRow("largest double") << std::numeric_limits<double>::max() << "1.79769313486232E308";
    }

    void numeroJSON()
    {
        QFETCH(double, valor);
        QTEST(NumeroJSON(valor), "texto");
    }

    void numeroJSONNaoFinito_data()
    {
        QTest::addColumn<double>("valor");
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    }

    void numeroJSONNaoFinito()
    {
        QFETCH(double, valor);
        try {
            NumeroJSON(valor);
            QFAIL("no error");
        } catch (const EConversao& e) {
            // Only the start of the message is fixed; the rest depends on the value, so it is
            // printed when the check fails.
            QVERIFY2(e.Mensagem().startsWith(u"Valor numérico inválido: "), qPrintable(e.Mensagem()));
        }
    }

    void floatToStr_data()
    {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("brasil");
        QTest::addColumn<QString>("eua");
        QTest::newRow("integer") << 7.0 << "7" << "7";
        QTest::newRow("fraction") << 2.5 << "2,5" << "2.5";
        // FloatToStr never groups thousands, but it uses the regional decimal separator.
        QTest::newRow("no grouping") << -1234567.25 << "-1234567,25" << "-1234567.25";
        QTest::newRow("exponent form") << 1.5e20 << "1,5E20" << "1.5E20";
        QTest::newRow("small") << 0.0001 << "0,0001" << "0.0001";
    }

    void floatToStr()
    {
        QFETCH(double, valor);
        QFETCH(QString, brasil);
        QFETCH(QString, eua);
        QCOMPARE(FloatToStr(valor), DoLocal(brasil, eua));
        // Reading the text back under the same settings must give exactly the same double.
        QCOMPARE(StrToFloat(FloatToStr(valor)), valor);
    }

    void formatFloat_data()
    {
        QTest::addColumn<QString>("formato");
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("brasil");
        QTest::addColumn<QString>("eua");
        // In the mask, a comma marks grouping and a point marks the decimal places. The output
        // uses the regional separators instead.
        const QString moeda = QStringLiteral("###,##0.00");
        QTest::newRow("grouping, two decimals") << moeda << 1234.5 << "1.234,50" << "1,234.50";
        QTest::newRow("millions") << moeda << 1234567.891 << "1.234.567,89" << "1,234,567.89";
        QTest::newRow("zero") << moeda << 0.0 << "0,00" << "0.00";
        QTest::newRow("below one") << moeda << 0.5 << "0,50" << "0.50";
        // 0.125 is exact in binary, and the half rounds up to 0.13.
        QTest::newRow("half rounds up") << moeda << 0.125 << "0,13" << "0.13";
        // 2.675 and 1.005 are stored slightly below their decimal values, yet they round up. The
        // rounding follows the value as typed, not its binary digits.
        QTest::newRow("2.675 as typed rounds up") << moeda << 2.675 << "2,68" << "2.68";
        QTest::newRow("1.005 as typed rounds up") << moeda << 1.005 << "1,01" << "1.01";
        QTest::newRow("half away from zero") << moeda << -0.125 << "-0,13" << "-0.13";
        // The rounding carries 999.995 up to 1000.00, which adds a group separator.
        QTest::newRow("carry into a new group") << moeda << 999.995 << "1.000,00" << "1,000.00";
        QTest::newRow("negative") << moeda << -1234.5 << "-1.234,50" << "-1,234.50";
        // A negative value that rounds to zero is written without a minus sign.
        QTest::newRow("negative rounding to zero has no sign") << moeda << -0.001 << "0,00" << "0.00";
        QTest::newRow("no decimals") << "###,##0" << 1234.0 << "1.234" << "1,234";
        QTest::newRow("no decimals, rounded") << "###,##0" << 1234.5 << "1.235" << "1,235";
        QTest::newRow("no decimals, zero") << "###,##0" << 0.0 << "0" << "0";
        // A large value still takes the integer mask in full, grouped, with no exponent.
        QTest::newRow("no decimals, large") << "###,##0" << 1e15 << "1.000.000.000.000.000"
                                            << "1,000,000,000,000,000";
        QTest::newRow("currency") << "R$ ###,##0.00" << 1234.5 << "R$ 1.234,50" << "R$ 1,234.50";
        QTest::newRow("currency zero") << "R$ ###,##0.00" << 0.0 << "R$ 0,00" << "R$ 0.00";
        // The minus sign goes in front of the literal prefix, not next to the digits.
        QTest::newRow("currency negative: sign in front") << "R$ ###,##0.00" << -3.0 << "-R$ 3,00" << "-R$ 3.00";
        QTest::newRow("no grouping") << "0.00" << 1234.5 << "1234,50" << "1234.50";
        QTest::newRow("optional decimals") << "0.##" << 1.5 << "1,5" << "1.5";
        QTest::newRow("optional decimals, none left") << "0.##" << 2.0 << "2" << "2";
        QTest::newRow("leading zeros") << "000" << 7.0 << "007" << "007";
        // Text in single quotes is copied without its quotes.
        QTest::newRow("quoted text after") << "0 'un.'" << 3.0 << "3 un." << "3 un.";
    }

    void formatFloat()
    {
        QFETCH(QString, formato);
        QFETCH(double, valor);
        QFETCH(QString, brasil);
        QFETCH(QString, eua);
        QCOMPARE(FormatFloat(formato, valor), DoLocal(brasil, eua));
    }

    // The regional other separator is only a thousands separator in the places of one: "1.5"
    // under Brazilian settings is not one and a half, and neither is it fifteen.
    void strToFloat_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("okBrasil");
        QTest::addColumn<double>("brasil");
        QTest::addColumn<bool>("okEua");
        QTest::addColumn<double>("eua");
        QTest::newRow("integer") << "7" << true << 7.0 << true << 7.0;
        QTest::newRow("blanks at both ends") << "  7 " << true << 7.0 << true << 7.0;
        QTest::newRow("negative") << "-3" << true << -3.0 << true << -3.0;
        QTest::newRow("plus sign") << "+3" << true << 3.0 << true << 3.0;
        QTest::newRow("comma") << "2,5" << true << 2.5 << false << 0.0;
        QTest::newRow("point") << "2.5" << false << 0.0 << true << 2.5;
        QTest::newRow("Brazilian grouping") << "1.234,5" << true << 1234.5 << false << 0.0;
        QTest::newRow("US grouping") << "1,234.5" << false << 0.0 << true << 1234.5;
        // In the Brazilian run the point is a thousands separator followed by exactly three
        // digits, giving 1234. In the US run it is the decimal point, giving 1.234.
        QTest::newRow("point with three digits") << "1.234" << true << 1234.0 << true << 1.234;
        QTest::newRow("comma with three digits") << "1,234" << true << 1.234 << true << 1234.0;
        QTest::newRow("two groups") << "1.234.567,5" << true << 1234567.5 << false << 0.0;
        // A group of one digit after the Brazilian thousands separator makes the text invalid,
        // rather than reading it as 1.5 or 15.
        QTest::newRow("group of one digit") << "1.5" << false << 0.0 << true << 1.5;
        QTest::newRow("group of four digits") << "1.2345" << false << 0.0 << true << 1.2345;
        // A first group longer than three digits before the separator is also rejected.
        QTest::newRow("first group of four digits") << "1234.567" << false << 0.0 << true << 1234.567;
        // Under Brazilian settings a trailing point is a group with no digits and is rejected. In
        // the US run it is a decimal point with no fraction, giving 1.0.
        QTest::newRow("separator at the end") << "1." << false << 0.0 << true << 1.0;
        QTest::newRow("decimal separator first") << ",5" << true << 0.5 << false << 0.0;
        QTest::newRow("exponent") << "1,5E3" << true << 1500.0 << false << 0.0;
        // The exponent marker may be lowercase and may carry a sign.
        QTest::newRow("negative exponent") << "25e-1" << true << 2.5 << true << 2.5;
        QTest::newRow("exponent without digits") << "1E" << false << 0.0 << false << 0.0;
        QTest::newRow("exponent alone") << "E5" << false << 0.0 << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0 << false << 0.0;
        QTest::newRow("sign alone") << "-" << false << 0.0 << false << 0.0;
        QTest::newRow("two signs") << "--1" << false << 0.0 << false << 0.0;
        QTest::newRow("inner blank") << "1 000" << false << 0.0 << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0 << false << 0.0;
        QTest::newRow("trailing letters") << "12abc" << false << 0.0 << false << 0.0;
        // An out-of-range result is rejected instead of becoming infinity.
        QTest::newRow("too large") << "1E400" << false << 0.0 << false << 0.0;
    }

    void strToFloat()
    {
        QFETCH(QString, texto);
        QFETCH(bool, okBrasil);
        QFETCH(double, brasil);
        QFETCH(bool, okEua);
        QFETCH(double, eua);
        const bool ok = DoLocal(okBrasil, okEua);
        const double esperado = DoLocal(brasil, eua);

        // The -99 sentinel shows that a failed TryStrToFloat leaves its output untouched.
        double valor = -99;
        QCOMPARE(TryStrToFloat(texto, valor), ok);
        // StrToFloatDef gives the default on failure and the parsed value otherwise.
        QCOMPARE(StrToFloatDef(texto, -99), ok ? esperado : -99.0);
        if (ok) {
            QCOMPARE(valor, esperado);
            QCOMPARE(StrToFloat(texto), esperado);
        } else {
            QCOMPARE(valor, -99.0);
            try {
                StrToFloat(texto);
                QFAIL("no error");
            } catch (const EConversao& e) {
                // The exception carries the quoted input and a fixed phrase.
                QCOMPARE(e.Mensagem(), QString(u'\'' + texto + u"' não é um valor numérico válido"));
            }
        }
    }

    void strToInt_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("valor");
        QTest::newRow("zero") << "0" << true << 0;
        QTest::newRow("blanks") << " 42 " << true << 42;
        QTest::newRow("plus") << "+7" << true << 7;
        QTest::newRow("leading zeros") << "007" << true << 7;
        // Both ends of the 32-bit int range are accepted. One past either end, or any longer
        // number, is rejected.
        QTest::newRow("smallest") << "-2147483648" << true << std::numeric_limits<int>::min();
        QTest::newRow("largest") << "2147483647" << true << std::numeric_limits<int>::max();
        QTest::newRow("above the range") << "2147483648" << false << 0;
        QTest::newRow("below the range") << "-2147483649" << false << 0;
        QTest::newRow("many digits") << "99999999999999999999" << false << 0;
        // Grouped digits are rejected even under Brazilian settings, where "1.000" would read as a
        // float.
        QTest::newRow("grouped") << "1.000" << false << 0;
        QTest::newRow("fraction") << "1,5" << false << 0;
        // Only decimal digits are accepted; a hexadecimal prefix is not.
        QTest::newRow("hexadecimal") << "0x10" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("sign alone") << "-" << false << 0;
        QTest::newRow("trailing letter") << "12a" << false << 0;
    }

    void strToInt()
    {
        QFETCH(QString, texto);
        QFETCH(bool, ok);
        QFETCH(int, valor);
        // The same sentinel check applies to TryStrToInt: on failure the output keeps -99.
        int lido = -99;
        QCOMPARE(TryStrToInt(texto, lido), ok);
        QCOMPARE(lido, ok ? valor : -99);
        QCOMPARE(StrToIntDef(texto, -99), ok ? valor : -99);
        if (ok) {
            QCOMPARE(StrToInt(texto), valor);
        } else {
            try {
                StrToInt(texto);
                QFAIL("no error");
            } catch (const EConversao& e) {
                QCOMPARE(e.Mensagem(), QString(u'\'' + texto + u"' não é um valor inteiro válido"));
            }
        }
    }

    // Settings defined by a test replace the system's for every function, whatever the run.
    void brasileiroDefinido()
    {
        // The defined format replaces the run's settings for writing and reading dates, masks and
        // floats alike.
        DefineFormatoRegional(TFormatoRegional::DoLocale(QLocale(QStringLiteral("pt_BR"))));
        QCOMPARE(DataHoraTexto(QDateTime(QDate(2024, 3, 25), QTime(14, 30))), u"25/03/2024 14:30:00"_s);
        QCOMPARE(LeDataHoraTexto(u"25/03/2024 14:30:00"_s).time(), QTime(14, 30));
        QCOMPARE(FormatFloat(u"R$ ###,##0.00"_s, 1234.5), u"R$ 1.234,50"_s);
        QCOMPARE(FloatToStr(2.5), u"2,5"_s);
        QCOMPARE(StrToFloat(u"1.234,5"_s), 1234.5);
        // NumeroJSON ignores the defined format and still writes a point.
        QCOMPARE(NumeroJSON(2.5), u"2.5"_s);
    }

    void americanoDefinido()
    {
        DefineFormatoRegional(TFormatoRegional::DoLocale(QLocale(QStringLiteral("en_US"))));
        QCOMPARE(DataHoraTexto(QDateTime(QDate(2024, 3, 25), QTime(14, 30))), u"3/25/2024 2:30:00 PM"_s);
        QCOMPARE(LeDataHoraTexto(u"3/25/2024 2:30:00 PM"_s).time(), QTime(14, 30));
        QCOMPARE(FormatFloat(u"R$ ###,##0.00"_s, 1234.5), u"R$ 1,234.50"_s);
        QCOMPARE(FloatToStr(2.5), u"2.5"_s);
        QCOMPARE(StrToFloat(u"1,234.5"_s), 1234.5);
        QCOMPARE(NumeroJSON(2.5), u"2.5"_s);
    }

    // Separators set by hand (as a Windows user may) are used even against the locale's own.
    void separadoresDefinidos()
    {
        // Separators can be changed after DoLocale. The changed values are used instead of the
        // locale's own.
        TFormatoRegional f = TFormatoRegional::DoLocale(QLocale(QStringLiteral("pt_BR")));
        f.DecimalSeparator = u'.';
        f.ThousandSeparator = u' ';
        DefineFormatoRegional(f);
        // The mask's comma takes the defined blank as the group separator and the point takes the
        // defined point.
        QCOMPARE(FormatFloat(u"###,##0.00"_s, 1234.5), u"1 234.50"_s);
        // Under these separators an inner blank is read as grouping, although "1 000" is rejected
        // under a locale's own settings.
        QCOMPARE(StrToFloat(u"1 234.5"_s), 1234.5);
        QCOMPARE(FloatToStr(0.5), u"0.5"_s);
    }
};

ZELVO_TEST_MAIN(TestURegional)
#include "test_URegional.moc"
