/*
 * Unit tests for the text helpers in TextUtil.h: token splitting, line continuation, comment
 * stripping, file-name building, number formatting, name ordering by embedded numbers,
 * interpolation, key parsing, time-stamped logging and a six-significant-digit double formatter.
 * Each slot named X_data fills a table whose rows QtTest feeds one by one into slot X through
 * QFETCH. Tests that check warnings clear a global list and install a handler that appends to it.
 * They restore the previous handler right after the call under test, so only that call's output is
 * collected.
 */
#include <QtTest>
#include <QTemporaryDir>

#include "TextUtil.h"

#include <cmath>
#include <cstring>
#include <random>

// Collects the debug output so that tests can see the warnings written.
static QStringList g_messages;
// Ignores the message type and context, so messages of every level land in the list and count
// towards the expected number.
static void collect(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    g_messages << msg;
}

// QtTest runs each private slot as a test function, and pairs every X_data slot with the slot X.
class TstTextUtil : public QObject
{
    Q_OBJECT
private slots:
    void takeToken_data();
    void takeToken();
    void tokensOfLine();
    void lineContinues_data();
    void lineContinues();
    void stripAndBlank_data();
    void stripAndBlank();
    void fileNames();
    void thousands_data();
    void thousands();
    void shortNumbers_data();
    void shortNumbers();
    void byNumbers_data();
    void byNumbers();
    void interpolate_data();
    void interpolate();
    void keys();
    void logStamp();
    void doubleG6_data();
    void doubleG6();
    void doubleG6AsStream();
};

void TstTextUtil::takeToken_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QString>("warning");
    // Leading blanks are skipped and the quotes removed, while the rest keeps the blank that
    // follows the item.
    QTest::newRow("quoted with blank") << "  \"a b\" c" << "a b" << " c" << "";
    // With no closing quote, the item runs to the end of the line, the rest is empty and exactly
    // one warning is written.
    QTest::newRow("unclosed quote") << "\"a b" << "a b" << "" << "started from quote but not ended";
    QTest::newRow("ends in quote") << "ab\" c" << "ab\"" << " c" << "started from not quote but ended";
    QTest::newRow("last ends in quote") << " ab\"" << "ab\"" << "" << "started from not quote but ended";
    QTest::newRow("white only") << " \t  " << "" << "" << "";
    QTest::newRow("empty quotes") << "\"\" x" << "" << " x" << "";
    // The item ends at the closing quote and the rest starts right after it, even with no
    // separator.
    QTest::newRow("quote glued to rest") << "\"a\"b c" << "a" << "b c" << "";
    QTest::newRow("plain") << "load x" << "load" << " x" << "";
    // A tab separates items like a blank and stays at the front of the rest.
    QTest::newRow("tab delimited") << "a\tb" << "a" << "\tb" << "";
}

void TstTextUtil::takeToken()
{
    QFETCH(QString, line);
    QFETCH(QString, item);
    QFETCH(QString, rest);
    QFETCH(QString, warning);
    // Cleared before each row so that messages from earlier rows are not counted here.
    g_messages.clear();
    QtMessageHandler old = qInstallMessageHandler(collect);
    QString got;
    const QString r = ::takeToken(line, got);
    qInstallMessageHandler(old);
    QCOMPARE(got, item);
    QCOMPARE(r, rest);
    if (warning.isEmpty()) {
        QVERIFY(g_messages.isEmpty());
    } else {
        QCOMPARE(g_messages.size(), 1);
        QVERIFY2(g_messages.at(0).contains(warning), qPrintable(g_messages.at(0)));
        // The warning must also quote the whole input line in brackets.
        QVERIFY(g_messages.at(0).contains("In a line [" + line + "]"));
    }
}

void TstTextUtil::tokensOfLine()
{
    // Items taken one after another; empty quoted items add nothing.
    QString rest = "cmd \"\" a \"b c\"  d";
    QStringList items;
    // The empty quoted item gives an empty token, which the check below drops, so only four items
    // remain.
    while (!rest.isEmpty()) {
        QString it;
        rest = ::takeToken(rest, it);
        if (!it.isEmpty())
            items << it;
    }
    QCOMPARE(items, QStringList({"cmd", "a", "b c", "d"}));
}

void TstTextUtil::lineContinues_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("continues");
    QTest::addColumn<QString>("after");
    // A trailing backslash counts even when blanks follow it. Both are removed in place, but the
    // blank before the backslash stays.
    QTest::newRow("backslash then blanks") << "load x \\  " << true << "load x ";
    // A backslash that is not the last non-blank character leaves the line unchanged and not
    // continued.
    QTest::newRow("backslash inside word") << "load a\\b" << false << "load a\\b";
    QTest::newRow("blank line") << "   " << false << "   ";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("only backslash") << "\\" << true << "";
}

void TstTextUtil::lineContinues()
{
    QFETCH(QString, line);
    QFETCH(bool, continues);
    QFETCH(QString, after);
    QCOMPARE(::lineContinues(line), continues);
    // lineContinues changes its argument in place, so the line itself is checked after the call.
    QCOMPARE(line, after);
}

void TstTextUtil::stripAndBlank_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("stripped");
    QTest::addColumn<bool>("blank");
    QTest::newRow("comment") << "key value # note" << "key value " << false;
    // A hash inside quotes still starts a comment, cutting the quoted text after `"b`.
    QTest::newRow("hash in quotes") << "a \"b#c\"" << "a \"b" << false;
    QTest::newRow("no comment") << "abc" << "abc" << false;
    // A line is blank when nothing but whitespace is left after its comment is stripped, and an
    // empty line counts as blank.
    QTest::newRow("only comment") << "  # x" << "  " << true;
    QTest::newRow("empty") << "" << "" << true;
}

void TstTextUtil::stripAndBlank()
{
    QFETCH(QString, line);
    QFETCH(QString, stripped);
    QFETCH(bool, blank);
    QCOMPARE(stripComment(line), stripped);
    QCOMPARE(isBlankLine(line), blank);
}

void TstTextUtil::fileNames()
{
    // A temporary directory gives an existing absolute path, so these results do not depend on the
    // working directory.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString d = QDir(tmp.path()).absolutePath();
    QCOMPARE(fileNameWithDefaultSuffix(d + "/out", "dat"), d + "/out.dat");
    QCOMPARE(fileNameWithDefaultSuffix(d + "/out.txt", "dat"), d + "/out.txt");
    // Any existing suffix, even after several dots, keeps the default suffix from being added.
    QCOMPARE(fileNameWithDefaultSuffix(d + "/a.b.c", "dat"), d + "/a.b.c");
    QCOMPARE(fileNameWithTag(d + "/spec.dat", "T"), d + "/spec-T.dat");
    // With no suffix, the tag is still followed by a lone dot.
    QCOMPARE(fileNameWithTag(d + "/spec", "std"), d + "/spec-std.");
    // A relative name is made absolute against the working directory.
    QCOMPARE(fileNameWithTag("rel.dat", "x"), QDir::current().absoluteFilePath("rel-x.dat"));
}

void TstTextUtil::thousands_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("7 digits with fraction") << "1234567.891" << "1,234,567.891";
    QTest::newRow("3 digits") << "123" << "123";
    QTest::newRow("4 digits") << "1234" << "1,234";
    // Text in exponent form is left as it is.
    QTest::newRow("exponent") << "1.5e+06" << "1.5e+06";
    QTest::newRow("negative 4") << "-1234" << "-1,234";
    // The minus sign is not counted as a digit, so three digits after it get no separator.
    QTest::newRow("negative 3") << "-123" << "-123";
    QTest::newRow("negative 6 with fraction") << "-123456.5" << "-123,456.5";
    QTest::newRow("empty") << "" << "";
}

void TstTextUtil::thousands()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(withThousandsSeparators(in), out);
}

void TstTextUtil::shortNumbers_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<QString>("out");
    // Four significant digits: 0.123456 rounds to 0.1235.
    QTest::newRow("0.123456") << 0.123456 << "0.1235";
    QTest::newRow("tiny keeps its exponent") << 1.23457e-05 << "1.235e-05";
    QTest::newRow("negative tiny") << -1.23457e-05 << "-1.235e-05";
    // 123456.7 would need six digits in fixed form, so it switches to exponent form with four
    // digits, giving 1.235e+05.
    QTest::newRow("large keeps its magnitude") << 123456.7 << "1.235e+05";
    QTest::newRow("four digits") << 1234.56 << "1235";
    QTest::newRow("short stays") << -0.02 << "-0.02";
    QTest::newRow("background -1") << -1.0 << "-1";
    QTest::newRow("zero") << 0.0 << "0";
    // 0.99996 rounds to 1.000, and the trailing zeros are dropped to leave "1".
    QTest::newRow("rounds up") << 0.99996 << "1";
    QTest::newRow("infinite") << qInf() << "inf";
}

void TstTextUtil::shortNumbers()
{
    QFETCH(double, v);
    QFETCH(QString, out);
    QCOMPARE(shortNumber(v), out);
    // Never longer than "-d.ddde-dd".
    QVERIFY(out.size() <= 10);
}

void TstTextUtil::byNumbers_data()
{
    // Two names and whether the first comes before (-1), with (0) or after
    // (1) the second.
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    // Runs of digits compare as numbers, so 2 comes before 10 although "1" sorts before "2" as
    // text.
    QTest::newRow("2 before 10") << "I1_2.tif" << "I1_10.tif" << -1;
    QTest::newRow("10 after 9") << "I1_10.tif" << "I1_9.tif" << 1;
    QTest::newRow("a zero-padded number equals the number") << "I1_01.tif" << "I1_1.tif" << 0;
    // 009 and 010 compare as 9 and 10.
    QTest::newRow("zero-padded numbers as by name") << "I1_009.tif" << "I1_010.tif" << -1;
    QTest::newRow("all zeros equal 0") << "I1_000.tif" << "I1_0.tif" << 0;
    QTest::newRow("text without regard to case") << "a_9.tif" << "B_1.tif" << -1;
    QTest::newRow("same but for case") << "I1_7.TIF" << "i1_7.tif" << 0;
    QTest::newRow("a number ends before a letter") << "I1_1.tif" << "I1_1a.tif" << -1;
    QTest::newRow("a prefix first") << "I1_1" << "I1_1.tif" << -1;
    QTest::newRow("numbers in the directory count first")
        << "/d/run2/I1_50.tif" << "/d/run10/I1_1.tif" << -1;
    // A 20-digit run still orders by its value, so converting runs to 64-bit integers would not
    // meet this row.
    QTest::newRow("beyond 64 bits") << "x_99999999999999999999" << "x_100000000000000000000" << -1;
    QTest::newRow("second number decides") << "I1_7100_9.tif" << "I1_7100_10.tif" << -1;
    // A decimal point between digits: the digits after it are a fraction,
    // compared from the left, so trailing zeros make no difference.
    QTest::newRow("a fraction: .05 before .1") << "Fe_7110.05.tif" << "Fe_7110.1.tif" << -1;
    QTest::newRow("a fraction: .95 after .9") << "Fe_7110.95.tif" << "Fe_7110.9.tif" << 1;
    QTest::newRow("a fraction with trailing zeros") << "Fe_7110.5.tif" << "Fe_7110.50.tif" << 0;
    QTest::newRow("the whole part before the fraction") << "Fe_7109.95.tif" << "Fe_7110.05.tif" << -1;
    QTest::newRow("unpadded whole parts with fractions") << "Fe_998.5.tif" << "Fe_1000.25.tif" << -1;
    // A point that follows no digit, or a fraction, is no decimal point.
    QTest::newRow("a point after a letter") << "I1_a.05.tif" << "I1_a.1.tif" << 1;
    // 1.2 is read as one number and the second point ends it, so the next runs compare as 9 and
    // 10.
    QTest::newRow("a second point ends the number") << "v1.2.9.tif" << "v1.2.10.tif" << -1;
}

void TstTextUtil::byNumbers()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(compareByNumbers(a, b), order);
    // Swapping the arguments must negate the result, so the function returns exactly -1, 0 or 1
    // and is antisymmetric.
    QCOMPARE(compareByNumbers(b, a), -order);
}

void TstTextUtil::interpolate_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("xa");
    QTest::addColumn<double>("ya");
    QTest::addColumn<double>("xb");
    QTest::addColumn<double>("yb");
    QTest::addColumn<double>("y");
    // When xa equals xb, the expected 20 is the mean of ya 10 and yb 30.
    QTest::newRow("equal x") << 2.0 << 1.0 << 10.0 << 1.0 << 30.0 << 20.0;
    QTest::newRow("middle") << 1.5 << 1.0 << 10.0 << 2.0 << 20.0 << 15.0;
    // Beyond xb the line is extended: 10 + (3 - 1) * 10 = 30.
    QTest::newRow("extrapolate") << 3.0 << 1.0 << 10.0 << 2.0 << 20.0 << 30.0;
}

void TstTextUtil::interpolate()
{
    QFETCH(double, x);
    QFETCH(double, xa);
    QFETCH(double, ya);
    QFETCH(double, xb);
    QFETCH(double, yb);
    QFETCH(double, y);
    QCOMPARE(linearInterpolate(x, xa, ya, xb, yb), y);
}

void TstTextUtil::keys()
{
    QVERIFY(startsWithKey("Width   : 10", "Width"));
    // The key match is case-sensitive.
    QVERIFY(!startsWithKey("width   : 10", "Width"));
    QCOMPARE(argsAfterKey("RANGE:  1  2   3 ", "RANGE:"), QStringList({"1", "2", "3"}));
    // With nothing after the key, the result is a list holding one empty string, not an empty
    // list.
    QCOMPARE(argsAfterKey("RANGE:", "RANGE:"), QStringList({""}));
}

void TstTextUtil::logStamp()
{
    g_messages.clear();
    QtMessageHandler old = qInstallMessageHandler(collect);
    logWithTime("hello");
    qInstallMessageHandler(old);
    QCOMPARE(g_messages.size(), 1);
    // Expects the quoted text, then a quoted stamp of six digits, a space and hh:mm:ss.mmm, as one
    // message.
    QRegularExpression re("^\"hello\" \"\\d{6} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}\"$");
    QVERIFY2(re.match(g_messages.at(0)).hasMatch(), qPrintable(g_messages.at(0)));
}

void TstTextUtil::doubleG6_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<QString>("text");
    QTest::newRow("energy") << 7112.5 << "7112.5";
    QTest::newRow("rounded to six digits") << 7112.54321 << "7112.54";
    QTest::newRow("integer") << 65535.0 << "65535";
    QTest::newRow("six digits fixed") << 999999.0 << "999999";
    QTest::newRow("seven digits scientific") << 1234567.0 << "1.23457e+06";
    // 999999.5 rounds to 1000000, which has seven digits, so the result switches to exponent form.
    QTest::newRow("rounding up to the next power") << 999999.5 << "1e+06";
    // 123456.5 is exact in binary, and the tie rounds away from zero to 123457.
    QTest::newRow("exact tie rounds away from zero") << 123456.5 << "123457";
    // 1.234565e+06 is an exact tie and goes up to 1.23457 even though the kept digit 6 is even.
    QTest::newRow("exact tie, even neighbour") << 1234565.0 << "1.23457e+06";
    // The expression evaluates to exactly -1234565, the negative of the tie above.
    QTest::newRow("negative exact tie") << -2.5e-1 * 4 * 1234565 << "-1.23457e+06";
    // 0.1234565 is stored slightly below the tie, so it rounds down.
    QTest::newRow("near tie below") << 0.1234565 << "0.123456";
    QTest::newRow("small fixed") << 0.0001 << "0.0001";
    // An exponent below -4 switches to scientific form, and the exponent is written with at least
    // two digits.
    QTest::newRow("small scientific") << 0.00001 << "1e-05";
    QTest::newRow("negative") << -0.25 << "-0.25";
    QTest::newRow("zero") << 0.0 << "0";
    // Negative zero is written without its sign.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("three-digit exponent") << 1.5e-300 << "1.5e-300";
    QTest::newRow("largest") << -1.7976931348623157e308 << "-1.79769e+308";
    QTest::newRow("infinity") << -qInf() << "-inf";
    QTest::newRow("not a number") << qQNaN() << "nan";
    // The sign of a NaN is not written.
    QTest::newRow("negative not a number") << -qQNaN() << "nan";
}

void TstTextUtil::doubleG6()
{
    QFETCH(double, v);
    QFETCH(QString, text);
    // Four spare bytes, all set to 'x', leave room past the largest allowed length so that a
    // longer result can be measured and fail the check below.
    char buf[DoubleG6MaxChars + 4];
    std::memset(buf, 'x', sizeof buf);
    char *end = appendDoubleG6(buf, v);
    QVERIFY(end - buf <= DoubleG6MaxChars);
    QCOMPARE(QString::fromLatin1(buf, int(end - buf)), text);
}

// The same text as a QTextStream writes by default and as QString::arg with
// 'g' and precision -1 gives, over values of every magnitude.
void TstTextUtil::doubleG6AsStream()
{
    // A fixed seed makes every run test the same values.
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-320, 308);
    std::uniform_int_distribution<quint64> bits;
    char buf[DoubleG6MaxChars];
    // Probes exact ties, boundaries at powers of ten, 2^53-1, negative zero, infinity, the
    // smallest subnormal and the smallest normal double.
    const double special[] = {1234565.0, -1234565.0, 9999995.0, 99999950.0, 999999.0, 1000000.0, 9007199254740991.0, 123456500000000.0, -0.0, qInf(), 9.999995e-5, 0.000099999949, 123456.5, 1234565.0, 1e16, 5e-324, 2.2250738585072014e-308};
    const int nSpecial = int(sizeof special / sizeof special[0]);
    // Negative i walks the special table first. Then 200000 generated values cycle through four
    // generators chosen by i % 4.
    for (int i = -nSpecial; i < 200000; i++) {
        double v = 0;
        switch (i < 0 ? -1 : i % 4) {
        case -1: v = special[i + nSpecial]; break;
        // Exponents from -320 to 308 reach subnormals, and the largest products overflow to
        // infinity.
        case 0: v = mantissa(rng) * std::pow(10.0, exponent(rng)); break;
        case 1: v = std::round(mantissa(rng) * 1e6) / 1e3; break; // few digits, ties
        // Random bit patterns also produce NaNs, infinities and subnormals.
        case 2: { const quint64 b = bits(rng); std::memcpy(&v, &b, sizeof v); break; }
        // For example, i = 3 takes the bits modulo 2^13 minus 2^12, giving -4096 to 4095, and
        // halves that because i % 8 is 3.
        default:
            // Whole numbers of up to 16 digits (box sums) and halves.
            v = double(qint64(bits(rng) % (quint64(1) << (10 + i % 44))) - (qint64(1) << (9 + i % 44)))
                / (i % 8 == 3 ? 2 : 1);
            break;
        }
        QString streamed;
        // By default QTextStream writes doubles in smart notation with six significant digits, the
        // format being matched.
        QTextStream t(&streamed);
        t << v;
        t.flush();
        // The formatter writes no terminator, so the length comes from the end pointer it returns.
        const QString own = QString::fromLatin1(buf, int(appendDoubleG6(buf, v) - buf));
        // NaN is checked against the stream only, and skipped in the QString::arg comparison.
        if (own != streamed || (!std::isnan(v) && own != QString("%1").arg(v, 0, 'g', -1)))
            QFAIL(qPrintable(QString("%1: %2, stream %3").arg(v, 0, 'g', 17).arg(own, streamed)));
    }
}

// Creates a QCoreApplication and runs every slot. The moc include below is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstTextUtil)
#include "tst_textutil.moc"
