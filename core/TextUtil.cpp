#include "TextUtil.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <cstring>

QString stripComment(const QString &line)
{
    const int p = line.indexOf(QLatin1Char('#'));
    return p < 0 ? line : line.left(p);
}

bool isBlankLine(const QString &line)
{
    return stripComment(line).simplified().isEmpty();
}

int takeTokenAt(const QString &line, int from, QString &item)
{
    // The debug lines show the line as takeToken would have been given it:
    // the text from "from" on.
    const int n = line.size();
    int b = qMax(from, 0);
    while (b < n && line.at(b).isSpace())
        b++;
    if (b >= n) {
        item.clear();
        return n;
    }
    const QChar quote(QLatin1Char('"'));
    if (line.at(b) == quote) {
        const int e = line.indexOf(quote, b + 1);
        if (e >= 0) {
            item = line.mid(b + 1, e - b - 1);
            return e + 1;
        }
        qDebug().noquote() << QString("In a line [%1] item is started from quote but not ended by quote")
                                  .arg(line.mid(from));
        item = line.mid(b + 1);
        return n;
    }
    int d = b;
    while (d < n && !line.at(d).isSpace())
        d++;
    item = line.mid(b, d - b);
    if (d < n ? item.endsWith(quote) : line.endsWith(quote))
        qDebug().noquote() << QString("In a line [%1] item is started from not quote but ended by quote")
                                  .arg(line.mid(from));
    return d;
}

QString takeToken(const QString &line, QString &item)
{
    const int end = takeTokenAt(line, 0, item);
    return end >= line.size() ? QString() : line.mid(end);
}

bool lineContinues(QString &line)
{
    int i = line.size() - 1;
    while (i >= 0 && line.at(i).isSpace())
        i--;
    if (i < 0 || line.at(i) != QLatin1Char('\\'))
        return false;
    line.truncate(i);
    return true;
}

void logWithTime(const QString &message)
{
    qDebug() << message << QDateTime::currentDateTime().toString("yyMMdd hh:mm:ss.zzz");
}

QString fileNameWithDefaultSuffix(const QString &fileName, const QString &suffix)
{
    const QFileInfo fi(fileName);
    const QString dir = QDir(fi.path()).absolutePath();
    const QString own = fi.suffix();
    return QDir(dir).filePath(fi.completeBaseName() + "." + (own.isEmpty() ? suffix : own));
}

QString fileNameWithTag(const QString &fileName, const QString &tag)
{
    const QFileInfo fi(fileName);
    const QString dir = QDir(fi.path()).absolutePath();
    return QDir(dir).filePath(fi.completeBaseName() + "-" + tag + "." + fi.suffix());
}

bool startsWithKey(const QString &line, const QString &key)
{
    return line.startsWith(key, Qt::CaseSensitive);
}

QStringList argsAfterKey(const QString &line, const QString &key)
{
    return line.mid(key.size()).simplified().split(QLatin1Char(' '));
}

QString withThousandsSeparators(QString text)
{
    // A leading sign is kept in front of the digits, never followed by ",".
    int start = 0;
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+')))
        start = 1;
    int n = text.indexOf(QLatin1Char('.'));
    if (n < 0)
        n = text.size();
    while (n - start > 3) {
        n -= 3;
        text.insert(n, QLatin1Char(','));
    }
    return text;
}

char *appendDoubleG6(char *out, double v)
{
    // QTextStream writes every NaN as "nan", whatever its sign bit.
    if (std::isnan(v)) {
        std::memcpy(out, "nan", 3);
        return out + 3;
    }
    // The stream writes negative zero as "0".
    if (v == 0) {
        *out = '0';
        return out + 1;
    }
    // Whole numbers (box sums, counts) without a floating-point conversion:
    // the digits are exact, so six significant digits round half away from
    // zero as the stream does.
    if (std::fabs(v) < 9007199254740992.0 && v == std::trunc(v)) {
        const long long n = static_cast<long long>(v);
        if (n > -1000000 && n < 1000000)
            return std::to_chars(out, out + DoubleG6MaxChars, n).ptr;
        unsigned long long u = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
        int exponent = 6;
        unsigned long long scale = 10;
        while (u / scale >= 1000000) {
            scale *= 10;
            exponent++;
        }
        unsigned long long q = u / scale;
        if ((u % scale) * 2 >= scale)
            q++;
        if (q == 1000000) {
            q = 100000;
            exponent++;
        }
        // q holds the six digits d.ddddd; trailing zeros are dropped.
        char digits[6];
        for (int i = 5; i >= 0; i--) {
            digits[i] = char('0' + q % 10);
            q /= 10;
        }
        int last = 5;
        while (last > 0 && digits[last] == '0')
            last--;
        char *p = out;
        if (n < 0)
            *p++ = '-';
        *p++ = digits[0];
        if (last > 0) {
            *p++ = '.';
            for (int i = 1; i <= last; i++)
                *p++ = digits[i];
        }
        *p++ = 'e';
        *p++ = '+';
        // Two exponent digits: "e+06" .. "e+15".
        *p++ = char('0' + exponent / 10);
        *p++ = char('0' + exponent % 10);
        return p;
    }
    // %.6g gives the stream's digits and notation, except for a value that
    // lies exactly halfway between two six-digit numbers: printf rounds it
    // to even, the stream away from zero. Only a value whose shortest exact
    // text has seven significant digits ending in 5 can be such a tie; those
    // few take the stream's own conversion.
    char probe[40];
    const char *end = std::to_chars(probe, probe + sizeof probe, v).ptr;
    int first = -1, lastNonZero = -1, n = 0;
    char lastDigit = 0;
    for (const char *p = probe; p < end && *p != 'e'; ++p) {
        if (*p < '0' || *p > '9')
            continue;
        if (*p != '0') {
            if (first < 0)
                first = n;
            lastNonZero = n;
            lastDigit = *p;
        }
        n++;
    }
    if (first >= 0 && lastNonZero - first + 1 == 7 && lastDigit == '5') {
        const QByteArray text = QByteArray::number(v, 'g', 6);
        std::memcpy(out, text.constData(), size_t(text.size()));
        return out + text.size();
    }
    return std::to_chars(out, out + DoubleG6MaxChars, v, std::chars_format::general, 6).ptr;
}

QString shortNumber(double v)
{
    return QString::number(v, 'g', 4);
}

// The end of the run of digits at i of s.
static int digitRunEnd(const QString &s, int i)
{
    while (i < s.size() && s.at(i).isDigit())
        i++;
    return i;
}

// True when s has a point at i with a digit after it.
static bool pointBeforeDigitAt(const QString &s, int i)
{
    return i + 1 < s.size() && s.at(i) == QLatin1Char('.') && s.at(i + 1).isDigit();
}

int compareByNumbers(const QString &a, const QString &b)
{
    int i = 0, j = 0;
    // Whether the characters compared last were the digits of a whole
    // number: a point after them with digits after it, on both sides, is a
    // decimal point (not one after a letter, nor a second one after a
    // fraction: "v1.2.10").
    bool afterWhole = false;
    while (i < a.size() && j < b.size()) {
        if (afterWhole && pointBeforeDigitAt(a, i) && pointBeforeDigitAt(b, j)) {
            // The digits after a decimal point are a fraction, compared from
            // the left with missing digits read as 0: ".05" before ".1",
            // ".5" with ".50".
            const int endA = digitRunEnd(a, i + 1), endB = digitRunEnd(b, j + 1);
            for (int k = 1; i + k < endA || j + k < endB; k++) {
                const int da = i + k < endA ? a.at(i + k).digitValue() : 0;
                const int db = j + k < endB ? b.at(j + k).digitValue() : 0;
                if (da != db)
                    return da < db ? -1 : 1;
            }
            i = endA;
            j = endB;
            afterWhole = false;
            continue;
        }
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            // Values of any length: without leading zeros, the longer run is
            // the larger number, and runs of one length compare digit by
            // digit.
            const int endA = digitRunEnd(a, i), endB = digitRunEnd(b, j);
            while (i < endA - 1 && a.at(i).digitValue() == 0)
                i++;
            while (j < endB - 1 && b.at(j).digitValue() == 0)
                j++;
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            for (; i < endA; i++, j++)
                if (a.at(i).digitValue() != b.at(j).digitValue())
                    return a.at(i).digitValue() < b.at(j).digitValue() ? -1 : 1;
            afterWhole = true;
            continue;
        }
        const QChar ca = a.at(i).toCaseFolded(), cb = b.at(j).toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        i++;
        j++;
        afterWhole = false;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}
