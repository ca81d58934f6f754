/*
 * Tests of start-up option handling: ConfigOptions collects command-line words and config-file
 * keys, and computeStartupChoices turns them into the config file, data root, English flag, batch
 * file and run-batch flag. Each choices row writes its files into a temporary working directory,
 * parses an argv built by ArgvBuilder, and compares the choices, catching Qt messages to see
 * whether the config file could not be opened. Other cases check a non-ASCII argument and config
 * sources that must be refused. The runner needs no GUI.
 */
#include <QtTest>
#include <QTemporaryDir>
#include <QTextCodec>

#include "ArgvBuilder.h"
#include "EndlessInput.h"
#include "ConfigOptions.h"
#include "Globals.h"
#include "StartupChoices.h"

// Messages caught while collect is Qt's handler; each case clears it first.
static QStringList g_messages;
// Keeps only the text, dropping type and context.
static void collect(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    g_messages << msg;
}

// Files a case writes into the working directory before start-up runs.
typedef QMap<QString, QString> FileMap;
// Registers FileMap so a row can carry the files to write.
Q_DECLARE_METATYPE(FileMap)

class TstStartup : public QObject
{
    Q_OBJECT
private slots:
    void configOptions();
    void choices_data();
    void choices();
    void nonAsciiArgument();
    void endlessConfigFile_data();
    void endlessConfigFile();
};

void TstStartup::configOptions()
{
    // add keeps the first value of a repeated key, keys are case-sensitive, an empty value still
    // counts as present, and keys lists each key once in the order first added.
    ConfigOptions o;
    o.add("k", "first");
    o.add("k", "second");
    o.add("K", "other");
    o.add("empty", "");
    QCOMPARE(o.value("k"), QString("first"));
    QCOMPARE(o.value("K"), QString("other"));
    QVERIFY(o.contains("empty"));
    QCOMPARE(o.value("empty", "dflt"), QString(""));
    QCOMPARE(o.value("absent", "dflt"), QString("dflt"));
    QCOMPARE(o.keys, QStringList({"k", "K", "empty"}));
}

void TstStartup::choices_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<FileMap>("files");
    QTest::addColumn<QString>("configFile");
    QTest::addColumn<QString>("dataRoot");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("batchFile");
    QTest::addColumn<bool>("runBatch");
    QTest::addColumn<bool>("cantOpen");

    // The data root expected when neither a config file nor -d sets one.
    const QString dflt = defaultDataDir();
    const FileMap none;
    FileMap cfg;
    // Text after # is cut, the first DataRoot wins, and the lower-case key is a different key.
    cfg["config.cfg"] = "# settings\nDataRoot /data/one  # the root\nDataRoot /data/two\ndataroot /ignored\n";
    FileMap two;
    two["a.cfg"] = "DataRoot /from/a\n";
    two["b.cfg"] = "DataRoot /from/b\n";
    FileMap quoted;
    // Quotes keep the blank in the directory and drop the word after; without quotes only the
    // first word is taken.
    quoted["config.cfg"] = "DataRoot \"/my data/dir\" trailing\n";
    FileMap unquoted;
    unquoted["config.cfg"] = "DataRoot /my data/dir\n";
    FileMap emptyValue;
    emptyValue["config.cfg"] = "DataRoot\n";

    // cantOpen is expected wherever the chosen config file is not among the files written.
    QTest::newRow("no args, no config") << QStringList{"prog"} << none << "config.cfg" << dflt << false << "" << false << true;
    QTest::newRow("config with comment, first wins, case") << QStringList{"prog"} << cfg << "config.cfg" << "/data/one" << false << "" << false << false;
    QTest::newRow("-c then -config: -config wins") << QStringList{"prog", "-c", "a.cfg", "-config", "b.cfg"} << two << "b.cfg" << "/from/b" << false << "" << false << false;
    QTest::newRow("-c twice: first wins") << QStringList{"prog", "-c", "a.cfg", "-c", "b.cfg"} << two << "a.cfg" << "/from/a" << false << "" << false << false;
    QTest::newRow("-d overrides config") << QStringList{"prog", "-d", "/cmd/dir"} << cfg << "config.cfg" << "/cmd/dir" << false << "" << false << false;
    // -d as the last word has no value: the root is empty, neither the default nor the config's.
    QTest::newRow("-d last: empty root") << QStringList{"prog", "-d"} << cfg << "config.cfg" << "" << false << "" << false << false;
    QTest::newRow("DataRoot without value") << QStringList{"prog"} << emptyValue << "config.cfg" << "" << false << "" << false << false;
    QTest::newRow("quoted directory") << QStringList{"prog"} << quoted << "config.cfg" << "/my data/dir" << false << "" << false << false;
    QTest::newRow("unquoted directory: first word") << QStringList{"prog"} << unquoted << "config.cfg" << "/my" << false << "" << false << false;
    QTest::newRow("-b last") << QStringList{"prog", "-b"} << none << "config.cfg" << dflt << false << "" << false << true;
    QTest::newRow("-b then -x") << QStringList{"prog", "-b", "-x"} << none << "config.cfg" << dflt << false << "" << true << true;
    // -x takes the next word as its own, so run.bat is no batch file, though runBatch is set.
    QTest::newRow("-x eats file name") << QStringList{"prog", "-x", "run.bat"} << none << "config.cfg" << dflt << false << "" << true << true;
    QTest::newRow("-b file then -x") << QStringList{"prog", "-b", "run.bat", "-x"} << none << "config.cfg" << dflt << false << "run.bat" << true << true;
    QTest::newRow("-x then -b file") << QStringList{"prog", "-x", "-b", "run.bat"} << none << "config.cfg" << dflt << false << "run.bat" << true << true;
    // -e sets english and swallows the next word.
    QTest::newRow("-e consumes a word") << QStringList{"prog", "-e", "word", "-b", "f.bat"} << none << "config.cfg" << dflt << true << "f.bat" << false << true;
    QTest::newRow("-e alone") << QStringList{"prog", "-e"} << none << "config.cfg" << dflt << true << "" << false << true;
}

void TstStartup::choices()
{
    QFETCH(QStringList, args);
    QFETCH(FileMap, files);
    QFETCH(QString, configFile);
    QFETCH(QString, dataRoot);
    QFETCH(bool, english);
    QFETCH(QString, batchFile);
    QFETCH(bool, runBatch);
    QFETCH(bool, cantOpen);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString oldCwd = QDir::currentPath();
    // The working directory moves to tmp so relative config names reach the written files; it is
    // restored before the comparisons.
    QVERIFY(QDir::setCurrent(tmp.path()));
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        QFile f(it.key());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(it.value().toUtf8());
    }
    ArgvBuilder cmd(args);
    ConfigOptions opts;
    opts.parseArgs(cmd.argc(), cmd.argv());
    g_messages.clear();
    // The handler is installed after parsing, so only messages from computeStartupChoices are
    // caught.
    QtMessageHandler old = qInstallMessageHandler(collect);
    const StartupChoices c = computeStartupChoices(opts, defaultDataDir());
    qInstallMessageHandler(old);
    QDir::setCurrent(oldCwd);

    QCOMPARE(c.configFile, configFile);
    QCOMPARE(c.dataRoot, dataRoot);
    QCOMPARE(c.english, english);
    QCOMPARE(c.batchFile, batchFile);
    QCOMPARE(c.runBatch, runBatch);
    // Only the first message is checked, and it must name the chosen config file.
    const bool sawCantOpen = !g_messages.isEmpty()
        && g_messages.at(0) == QString("Can't open config file : \"%1\"").arg(configFile);
    QCOMPARE(sawCantOpen, cantOpen);
}

void TstStartup::nonAsciiArgument()
{
    // A directory with Japanese characters given on the command line reaches
    // the data root intact (arguments are decoded in the local encoding).
    if (QTextCodec::codecForLocale()->name() != "UTF-8")
        QSKIP("needs a UTF-8 locale");
    const QString dir = QString::fromUtf8("/data/\xe8\xa9\xa6\xe6\x96\x99");
    QByteArray a0 = "prog", a1 = "-d", a2 = dir.toLocal8Bit();
    char *argv[] = {a0.data(), a1.data(), a2.data()};
    ConfigOptions opts;
    opts.parseArgs(3, argv);
    QCOMPARE(opts.value("-d"), dir);
}

void TstStartup::endlessConfigFile_data()
{
    // The rows come from EndlessInput, one source column.
    EndlessInput::addRows();
}

void TstStartup::endlessConfigFile()
{
    // "-c /dev/zero" read one endless line until the memory ran out; a pipe
    // waited for ever. Refused with the reason, and no key of it is taken.
    QFETCH(QString, source);
    QTemporaryDir tmp;
    const QString file = EndlessInput::make(source, tmp.path(), "DataRoot /from/the/file\n");
    // An empty path means no source could be set up, and the case fails at once.
    QVERIFY(!file.isEmpty());
    ConfigOptions o;
    g_messages.clear();
    QtMessageHandler old = qInstallMessageHandler(collect);
    const bool read = o.readConfigFile(file);
    qInstallMessageHandler(old);
    QVERIFY(!read);
    // DataRoot reads empty: no key of the source reached o.
    QCOMPARE(o.value("DataRoot"), QString());
    // Exactly one message: "long" sources are refused with the tooLong reason, any other fails to
    // open with the notRegular reason.
    QCOMPARE(g_messages,
             QStringList{source == "long"
                             ? QString("Config file refused : \"%1\" : \"%2\"").arg(file, EndlessInput::tooLong(2))
                             : QString("Can't open config file : \"%1\" : \"%2\"").arg(file, EndlessInput::notRegular())});
}

QTEST_GUILESS_MAIN(TstStartup)
#include "tst_startup.moc"
