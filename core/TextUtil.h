// Line tokenizer and small text helpers shared by every text format of the
// program (batch files, configuration file, text images, headers).
#ifndef KORVELIN_TEXTUTIL_H
#define KORVELIN_TEXTUTIL_H

#include <QString>
#include <QStringList>

// The part of line before its first "#" (quotes do not protect it).
QString stripComment(const QString &line);
// True when the line without its comment holds only white space.
bool isBlankLine(const QString &line);
// Takes one item (double-quoted or white-space delimited) off the front of
// line, writes it to item and returns the rest of the line.
QString takeToken(const QString &line, QString &item);
// The same from position from of line, without copying the rest: returns the
// position where the rest begins (line.size() when it is empty). Taking every
// item of a line this way costs time in proportion to the line.
int takeTokenAt(const QString &line, int from, QString &item);
// True when the last non-blank character is a backslash; the line is then cut
// just before it.
bool lineContinues(QString &line);
// The straight line through (xa, ya) and (xb, yb) at x; the mean of ya and yb
// when xa == xb. Inline: it sits in the inner loop of spectrum interpolation.
inline double linearInterpolate(double x, double xa, double ya, double xb, double yb)
{
    if (xa == xb)
        return (ya + yb) / 2;
    return ya + (yb - ya) / (xb - xa) * (x - xa);
}
// Writes message with a "yyMMdd hh:mm:ss.zzz" time stamp to the debug output.
void logWithTime(const QString &message);
QString fileNameWithDefaultSuffix(const QString &fileName, const QString &suffix);
QString fileNameWithTag(const QString &fileName, const QString &tag);
bool startsWithKey(const QString &line, const QString &key);
QStringList argsAfterKey(const QString &line, const QString &key);
// "," every three digits left of the decimal point; a leading sign stays in
// front ("-1,234").
QString withThousandsSeparators(QString text);
// A number in at most four significant digits, rounded, with its exponent
// when it needs one: 0.123456 "0.1235", 1.23457e-05 "1.235e-05", 123456
// "1.235e+05". For fields with little room that must never show a wrong value.
QString shortNumber(double v);
// Compares two names by the numbers in them: a run of digits against a run
// of digits by its value ("I1_2" before "I1_10", "I1_01" equal to "I1_1"),
// any other character by itself without regard to case. The digits after a
// decimal point that stands between digits are a fraction ("7110.05" before
// "7110.1", "7110.5" equal to "7110.50"). Negative, zero or positive as a
// comes before, with or after b.
int compareByNumbers(const QString &a, const QString &b);

// Longest text appendDoubleG6 writes ("-1.23457e-308" and the like).
constexpr int DoubleG6MaxChars = 16;
// Writes v at out as a text stream writes a double by default (six
// significant digits, the shorter of fixed and scientific notation: "7112.5",
// "1e-05", "1.23457e+06", "nan", "-inf"), without terminating zero; returns
// the end of the text. out must have room for DoubleG6MaxChars characters.
char *appendDoubleG6(char *out, double v);

#endif
