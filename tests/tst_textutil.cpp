#include <QtTest>
#include <QTemporaryDir>

#include "TextUtil.h"

// Collects the debug output so that tests can see the warnings written.
static QStringList g_messages;
static void collect(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    g_messages << msg;
}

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
    void interpolate_data();
    void interpolate();
    void keys();
    void logStamp();
};

void TstTextUtil::takeToken_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QString>("warning");
    QTest::newRow("quoted with blank") << "  \"a b\" c" << "a b" << " c" << "";
    QTest::newRow("unclosed quote") << "\"a b" << "a b" << "" << "started from quote but not ended";
    QTest::newRow("ends in quote") << "ab\" c" << "ab\"" << " c" << "started from not quote but ended";
    QTest::newRow("last ends in quote") << " ab\"" << "ab\"" << "" << "started from not quote but ended";
    QTest::newRow("white only") << " \t  " << "" << "" << "";
    QTest::newRow("empty quotes") << "\"\" x" << "" << " x" << "";
    QTest::newRow("quote glued to rest") << "\"a\"b c" << "a" << "b c" << "";
    QTest::newRow("plain") << "load x" << "load" << " x" << "";
    QTest::newRow("tab delimited") << "a\tb" << "a" << "\tb" << "";
}

void TstTextUtil::takeToken()
{
    QFETCH(QString, line);
    QFETCH(QString, item);
    QFETCH(QString, rest);
    QFETCH(QString, warning);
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
        QVERIFY(g_messages.at(0).contains("In a line [" + line + "]"));
    }
}

void TstTextUtil::tokensOfLine()
{
    // Items taken one after another; empty quoted items add nothing.
    QString rest = "cmd \"\" a \"b c\"  d";
    QStringList items;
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
    QTest::newRow("backslash then blanks") << "load x \\  " << true << "load x ";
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
    QCOMPARE(line, after);
}

void TstTextUtil::stripAndBlank_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("stripped");
    QTest::addColumn<bool>("blank");
    QTest::newRow("comment") << "key value # note" << "key value " << false;
    QTest::newRow("hash in quotes") << "a \"b#c\"" << "a \"b" << false;
    QTest::newRow("no comment") << "abc" << "abc" << false;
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
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString d = QDir(tmp.path()).absolutePath();
    QCOMPARE(fileNameWithDefaultSuffix(d + "/out", "dat"), d + "/out.dat");
    QCOMPARE(fileNameWithDefaultSuffix(d + "/out.txt", "dat"), d + "/out.txt");
    QCOMPARE(fileNameWithDefaultSuffix(d + "/a.b.c", "dat"), d + "/a.b.c");
    QCOMPARE(fileNameWithTag(d + "/spec.dat", "T"), d + "/spec-T.dat");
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
    QTest::newRow("exponent") << "1.5e+06" << "1.5e+06";
    QTest::newRow("negative 4") << "-1234" << "-1,234";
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

void TstTextUtil::interpolate_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("xa");
    QTest::addColumn<double>("ya");
    QTest::addColumn<double>("xb");
    QTest::addColumn<double>("yb");
    QTest::addColumn<double>("y");
    QTest::newRow("equal x") << 2.0 << 1.0 << 10.0 << 1.0 << 30.0 << 20.0;
    QTest::newRow("middle") << 1.5 << 1.0 << 10.0 << 2.0 << 20.0 << 15.0;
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
    QVERIFY(!startsWithKey("width   : 10", "Width"));
    QCOMPARE(argsAfterKey("RANGE:  1  2   3 ", "RANGE:"), QStringList({"1", "2", "3"}));
    QCOMPARE(argsAfterKey("RANGE:", "RANGE:"), QStringList({""}));
}

void TstTextUtil::logStamp()
{
    g_messages.clear();
    QtMessageHandler old = qInstallMessageHandler(collect);
    logWithTime("hello");
    qInstallMessageHandler(old);
    QCOMPARE(g_messages.size(), 1);
    QRegularExpression re("^\"hello\" \"\\d{6} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}\"$");
    QVERIFY2(re.match(g_messages.at(0)).hasMatch(), qPrintable(g_messages.at(0)));
}

QTEST_GUILESS_MAIN(TstTextUtil)
#include "tst_textutil.moc"
