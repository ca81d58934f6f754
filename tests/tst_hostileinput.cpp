// The readers under hostile input: tiny files that used to hang, allocate
// hundreds of megabytes or load data that is not there. Each case is a small
// fixture in fixtures/hostile (also seeds of the fuzzing harnesses) or a
// generated file, and checks the debug line that names the file and the
// reason.
#include <QtTest>
#include "MemoryCap.h"
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTemporaryDir>

#include "BatchDispatcher.h"
#include "EndlessInput.h"
#include "MessageCapture.h"
#include "CmdLine.h"
#include "CmdWordRec.h"
#include "ConfigOptions.h"
#include "ElementTables.h"
#include "Spectrum.h"
#include "TiffData.h"
#include "TiffWriter.h"
#include "XafsSpectrum.h"

#include <cmath>
#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tiffio.h>

namespace {

QString hostile(const QString &name)
{
    return QString(KORVELIN_FIXTURES) + "/hostile/" + name;
}

QStringList linesOf(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Runs a batch text through the interpreter in this thread, standing in for
// the main window: every statement is answered at once, and at most limit
// statements are taken (a run that would go on for ever is cut there).
struct BatchRun {
    QStringList transcript; // "-" for skip, command, (arguments)
    QString log;
    bool cut = false;

    BatchRun(const QStringList &lines, int limit = 1000)
    {
        BatchDispatcher dispatcher;
        int handed = 0;
        QObject::connect(&dispatcher, &BatchDispatcher::execCmdSig, [&](const CmdLine &cmd, bool skip) {
            handed++;
            transcript << QString("%1%2(%3)").arg(skip ? "-" : "", cmd.command, cmd.args.join(","));
        });
        QObject::connect(&dispatcher, &BatchDispatcher::Log, [&](const QString &text) { log += text; });
        dispatcher.doDispatchCmds(lines);
        int answered = 0;
        while (answered < handed) {
            if (handed >= limit) {
                cut = true;
                break;
            }
            answered = handed;
            dispatcher.finishBatchExec();
        }
    }
};

} // namespace

class TstHostileInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void imgWithoutPixels_data();
    void imgWithoutPixels();
    void datShortFileHugeRange_data();
    void datShortFileHugeRange();
    void datMissingLinesWithinARow();
    void tallNarrowImageHasNoRowTable();

    void scanFileNonFiniteIntensities();
    void twoColumnLineEnds_data();
    void twoColumnLineEnds();
    void spectrumEndlessInput_data();
    void spectrumEndlessInput();
    void textImageEndlessInput_data();
    void textImageEndlessInput();
    void imageReadersRefuseNoRegularFile_data();
    void imageReadersRefuseNoRegularFile();
    void imageWithoutMemoryForItsPicture();

    void batchSubstitutionBounded();
    void batchSubstitutionWithinBound();
    void commandLineParsingLinear();
    void loopBoundsIn64Bits_data();
    void loopBoundsIn64Bits();

    void configurationManyKeys();
    void victoreenNonFiniteEdges();

private:
    QTemporaryDir m_dir;
};

void TstHostileInput::initTestCase()
{
    QVERIFY(m_dir.isValid());
    initBatchCmds();
}

void TstHostileInput::imgWithoutPixels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("0 x 0") << "img-0x0.img" << 0 << 0;
    QTest::newRow("0 x 5") << "img-0x5.img" << 0 << 5;
    QTest::newRow("5 x 0") << "img-5x0.img" << 5 << 0;
}

void TstHostileInput::imgWithoutPixels()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, height);
    const QString file = hostile(name);
    TiffData t;
    QTest::ignoreMessage(QtDebugMsg, "bytes per pixel 2");
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QString("Image without pixels \"%1\" width %2 height %3")
                                                    .arg(file)
                                                    .arg(width)
                                                    .arg(height)));
    QVERIFY(!t.load(file));
    QCOMPARE(t.rowCount(), quint64(0));
    QCOMPARE(t.pixelType, int(TiffData::NoData));
}

void TstHostileInput::datShortFileHugeRange_data()
{
    // The bounds are generous for a loaded sanitizer build, where merely
    // allocating and freeing 1 GiB costs seconds (the sanitizer marks it
    // byte by byte); a release build loads either file at once.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("boundMs");
    QTest::newRow("4096 x 4096 from 61 bytes") << "dat-sparse-4096.dat" << 4096 << 30000;
    QTest::newRow("16384 x 16384 from 63 bytes") << "dat-sparse-16384.dat" << 16384 << 120000;
}

void TstHostileInput::datShortFileHugeRange()
{
    // One data line for a huge image: the missing pixels read 0, and the
    // load costs the file plus one zero fill, not a walk over every pixel
    // (that took 34 s for 4096 x 4096 and 512 s for 16384 x 16384).
    QFETCH(QString, name);
    QFETCH(int, side);
    QFETCH(int, boundMs);
    const QString file = hostile(name);
    const quint64 pixels = quint64(side) * quint64(side);
    TiffData t;
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable(QString("Text image \"%1\" ends after 1 of %2 pixels; the others read 0")
                                        .arg(file)
                                        .arg(pixels)));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(t.load(file));
    QVERIFY2(timer.elapsed() < boundMs, qPrintable(QString("%1 ms").arg(timer.elapsed())));
    QCOMPARE(int(t.width), side);
    QCOMPARE(int(t.height), side);
    QCOMPARE(t.pixelType, int(TiffData::Float32));
    QCOMPARE(t.pixelAt(0, 0), 500.0);
    QCOMPARE(t.pixelAt(1, 0), 0.0);
    QCOMPARE(t.pixelAt(side - 1, side / 2), 0.0);
    QCOMPARE(t.pixelAt(side - 1, side - 1), 0.0);
    QCOMPARE(t.minValue, 0.0);
    QCOMPARE(t.maxValue, 500.0);
}

void TstHostileInput::datMissingLinesWithinARow()
{
    // The file ends inside row 1 of a 3 x 3 image: the rest of that row and
    // the last row read 0, the values read keep their places.
    const QString file = m_dir.filePath("partial.dat");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#PLMX-CTImg\n# RANGE_X1 = 3\n# RANGE_Y1 = 3\n0 0 1\n1 0 2\n2 0 3\n0 1 4\n");
    }
    TiffData t;
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable(QString("Text image \"%1\" ends after 4 of 9 pixels; the others read 0").arg(file)));
    QVERIFY(t.load(file));
    const double expected[9] = {500, 1000, 1500, 2000, 0, 0, 0, 0, 0};
    for (int i = 0; i < 9; i++)
        QCOMPARE(t.pixelAt(i % 3, i / 3), expected[i]);
    QCOMPARE(t.minValue, 0.0);
    QCOMPARE(t.maxValue, 2000.0);
}

// Resident memory of this process in MB (0 when it cannot be read).
static double residentMb()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void TstHostileInput::tallNarrowImageHasNoRowTable()
{
    // 85 bytes declaring an image 1 pixel wide and 32.7 M rows: the pixels
    // take 125 MB (untouched but for the one line the file holds), and a
    // table of a pointer per row, written in full, took 262 MB more (under
    // the fuzzing memory limit the load ended the program).
    const QString file = hostile("dat-1x32700000.dat");
    TiffData t;
    const double before = residentMb();
    QVERIFY(before > 0);
    QVERIFY(t.load(file));
    const double grown = residentMb() - before;
    QVERIFY2(grown < 100, qPrintable(QString("%1 MB").arg(grown)));
    QCOMPARE(int(t.width), 1);
    QCOMPARE(int(t.height), 32700000);
    QCOMPARE(t.rowCount(), quint64(32700000));
    QCOMPARE(t.pixelAt(0, 0), 500.0);
    QCOMPARE(t.pixelAt(0, 1), 0.0);
    QCOMPARE(t.pixelAt(0, 32699999), 0.0);
    QCOMPARE(t.boxSum(0, 1, 1, 1), 500.0);
}

void TstHostileInput::scanFileNonFiniteIntensities()
{
    // Intensities of 1e400 and inf, and a ratio 1e-300 / 1e300 whose
    // logarithm is -inf, used to be taken and made E0 and the edge jump NaN.
    // The reader leaves those lines out; as a reference or standard the
    // file is refused, with the reason.
    const QString file = hostile("nonfinite.9809");
    const QString skipped = QString("Scan file \"%1\" : 4 data lines without a finite energy or absorbance "
                                    "skipped, the first at line 5")
                                .arg(file);
    QTest::ignoreMessage(QtDebugMsg, qPrintable(skipped));
    XafsSpectrum reference;
    QString why;
    QVERIFY(!reference.load(file, &why));
    QCOMPARE(why, QString("4 data lines hold a value that is no finite number, the first at line 5"));
    QVERIFY(reference.isEmpty());

    QTest::ignoreMessage(QtDebugMsg, qPrintable(skipped));
    XafsSpectrum s;
    QVERIFY(s.read9809(file));
    QCOMPARE(s.count(), 3);
    const double y[3] = {std::log(2.0), std::log(3.0), std::log(4.0)};
    for (int i = 0; i < 3; i++) {
        QVERIFY(std::isfinite(s.xAt(i)));
        QCOMPARE(s.yAt(i), y[i]);
    }
    s.refit(false);
    QVERIFY(std::isfinite(s.e0));
    QVERIFY(std::isfinite(s.edgeJump));
}

void TstHostileInput::spectrumEndlessInput_data()
{
    EndlessInput::addRows();
}

void TstHostileInput::spectrumEndlessInput()
{
    // Read as one endless first line, /dev/zero as a reference spectrum took
    // several GB and ended in an abort; a pipe waited for ever.
    QFETCH(QString, source);
    struct Kind {
        QByteArray head;
        int longLine;
    };
    const Kind kinds[] = {{QByteArray(), 1}, {QByteArray("9809 scan\nOffset\n"), 3}};
    for (const Kind &k : kinds) {
        const QString file = EndlessInput::make(source, m_dir.path(), k.head);
        QVERIFY(!file.isEmpty());
        XafsSpectrum s;
        s.addPoint(1, 2);
        QString why;
        QVERIFY(!s.load(file, &why));
        QCOMPARE(why, source == "long" ? EndlessInput::tooLong(k.longLine)
                                       : "cannot read it: " + EndlessInput::notRegular());
        QVERIFY(s.isEmpty());
    }
}

void TstHostileInput::textImageEndlessInput_data()
{
    EndlessInput::addRows();
}

void TstHostileInput::textImageEndlessInput()
{
    QFETCH(QString, source);
    const QString file =
        EndlessInput::make(source, m_dir.path(), "#PLMX-CTImg\n# RANGE_X1 = 2\n# RANGE_Y1 = 2\n0 0 1\n");
    QVERIFY(!file.isEmpty());
    MessageCapture log;
    TiffData t;
    QVERIFY(!t.readDat(file));
    QCOMPARE(t.rowCount(), quint64(0));
    QCOMPARE(t.pixelType, int(TiffData::NoData));
    if (source == "long")
        QVERIFY2(log.has({"Text image refused", file, EndlessInput::tooLong(5)}), qPrintable(log.lines().join('\n')));
    else
        QVERIFY2(log.has({"Can not open", file, EndlessInput::notRegular()}), qPrintable(log.lines().join('\n')));
}

void TstHostileInput::imageReadersRefuseNoRegularFile_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("source");
    for (const char *reader : {"load", "readTiff", "readImg", "readDat"})
        for (const char *source : {"pipe", "folder", "device"})
            QTest::newRow(qPrintable(QString("%1 of a %2").arg(reader, source))) << reader << source;
}

void TstHostileInput::imageReadersRefuseNoRegularFile()
{
    // A named pipe given as an image file: the reader waited in open() for
    // a writer for ever (and with a stalled writer in read()), and its
    // loader with it. Every reader refuses a pipe, a folder and a device
    // before it opens it, with the reason.
    QFETCH(QString, reader);
    QFETCH(QString, source);
    QString file;
    if (source == "pipe") {
        file = m_dir.filePath("image.tif");
        QFile::remove(file);
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (source == "folder") {
        file = m_dir.filePath("folder.tif");
        QVERIFY(QDir().mkpath(file));
    } else {
        file = "/dev/zero";
    }
    TiffData t;
    MessageCapture log;
    std::atomic<bool> done{false};
    bool result = true;
    std::thread run([&] {
        if (reader == "load")
            result = t.load(file);
        else if (reader == "readTiff")
            result = t.readTiff(file);
        else if (reader == "readImg")
            result = t.readImg(file);
        else
            result = t.readDat(file);
        done = true;
    });
    // A reader that waits on the pipe is let go by a writer that comes and
    // goes at once (the pipe then ends empty), so that a failing run ends
    // within seconds.
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 3000)
        QThread::msleep(5);
    const bool waited = !done;
    while (!done) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        QThread::msleep(5);
    }
    run.join();
    QVERIFY2(!waited, "the reader waited on the pipe");
    QVERIFY(!result);
    QCOMPARE(t.rowCount(), quint64(0));
    QCOMPARE(t.pixelType, int(TiffData::NoData));
    QVERIFY2(log.has({"Can not open", file, EndlessInput::notRegular()}), qPrintable(log.lines().join('\n')));
}

// A 16-bit TIFF one pixel wide and height rows tall, all 0, in PackBits
// strips: a file of a few MB whose pixels take 2 x height bytes and whose
// 8-bit picture takes 4 x height (rows of one pixel are padded to 4 bytes).
static bool writeTallTiff(const QString &name, quint32 height)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(name).constData(), "w");
    if (!tif)
        return false;
    const quint32 rowsPerStrip = 1u << 20;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 1u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    std::vector<quint16> strip(rowsPerStrip, 0);
    strip[0] = 700; // the first row of every strip
    bool ok = true;
    for (quint32 s = 0; ok && quint64(s) * rowsPerStrip < height; s++) {
        const quint32 rows = qMin<quint64>(rowsPerStrip, height - quint64(s) * rowsPerStrip);
        ok = TIFFWriteEncodedStrip(tif, s, strip.data(), tmsize_t(rows) * 2) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

void TstHostileInput::imageWithoutMemoryForItsPicture()
{
    // An image whose pixels fit in memory but whose picture does not: the
    // picture's buffer was allocated with a throwing new, and the program
    // ended in std::bad_alloc and terminate when the image was shown. Now
    // the image loads, the display shows nothing for it with "Not enough
    // memory for the image", and the run goes on. The memory is bounded in
    // a headless batch run of the program: per allocation under the address
    // sanitizer (which reserves too much address space for a process limit),
    // by a limit of the address space otherwise.
#if defined(__SANITIZE_ADDRESS__)
    const quint32 height = 1u << 26; // pixels 128 MiB, picture 256 MiB
#else
    const quint32 height = 1u << 28; // pixels 512 MiB, picture 1 GiB
#endif
    memorycap::Limits limits;
    limits.largestBlockMib = 192;
    // Room for the program (some 250 MiB to 1.2 GiB of address space) and
    // the pixels, not for the picture as well.
    limits.addressSpace = quint64(7) << 28; // 1.75 GiB
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList files;
    TiffWriter writer;
    for (int i = 0; i < 3; i++) {
        files << dir.filePath(QString("small%1.tif").arg(i));
        QVERIFY(writer.writeConstant(files.last(), 16, 12, quint16(100 + i)));
    }
    const QString tall = dir.filePath("tall.tif");
    QVERIFY(writeTallTiff(tall, height));
    // A series of the tall image alone (an image of another size would be
    // left out of a series), then a series of small images after it.
    const QString bat = dir.filePath("run.bat");
    {
        QFile f(bat);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write(QString("load_I1_files new %1\n"
                        "seek_image 0\n"
                        "move_position 0 5\n"
                        "load_I1_files new %2\n"
                        "seek_image 2\n"
                        ":echo after-the-tall-image\n"
                        "quit\n")
                    .arg(tall, files.join(' '))
                    .toUtf8());
    }
    ProgramRun p;
    QString skip;
    if (!memorycap::run(bat, limits, p, skip))
        QSKIP(qPrintable(skip));
    const QString &output = p.output;
    QVERIFY2(p.ended, qPrintable(output.right(3000)));
    QVERIFY2(p.exitStatus == QProcess::NormalExit, qPrintable(output.right(3000)));
    QVERIFY2(p.exitCode == 0, qPrintable(output.right(3000)));
    QVERIFY2(output.contains(QString("Not enough memory for the image \"%1\" width 1 height %2").arg(tall).arg(height)),
             qPrintable(output.right(3000)));
    // The tall image was loaded, and the run went on to the next series.
    QVERIFY2(!output.contains("could not be read"), qPrintable(output.right(3000)));
    QVERIFY2(output.contains("echo after-the-tall-image"), qPrintable(output.right(3000)));
}

void TstHostileInput::twoColumnLineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CR only (committed fixture)") << QByteArray();
    QTest::newRow("LF") << QByteArray("# Fe foil\n7100 0.10\n7110 0.20\n7120 0.85\n7130 1.00\n");
    QTest::newRow("CRLF") << QByteArray("# Fe foil\r\n7100 0.10\r\n7110 0.20\r\n7120 0.85\r\n7130 1.00");
    QTest::newRow("mixed") << QByteArray("# Fe foil\r7100 0.10\r\n7110 0.20\n\r7120 0.85\n\n7130 1.00\r");
}

void TstHostileInput::twoColumnLineEnds()
{
    QFETCH(QByteArray, bytes);
    QString file = hostile("cr-only.txt");
    if (!bytes.isEmpty()) {
        file = m_dir.filePath("ends.txt");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    XafsSpectrum s;
    QVERIFY(s.load(file));
    QCOMPARE(s.plainText, 1);
    QCOMPARE(s.count(), 4);
    const double x[4] = {7100, 7110, 7120, 7130};
    const double y[4] = {0.10, 0.20, 0.85, 1.00};
    for (int i = 0; i < 4; i++) {
        QCOMPARE(s.xAt(i), x[i]);
        QCOMPARE(s.yAt(i), y[i]);
    }
}

void TstHostileInput::batchSubstitutionBounded()
{
    // Two loops multiply one character into 1024 x 1100 characters, beyond
    // the 1 Mi bound of one statement: the statement is not executed and the
    // run ends with an "Err:" line naming it.
    const QString err = QString("Err: line 3 (save_image): the loop values make the statement longer than "
                                "1048576 characters; the run ends\n");
    QTest::ignoreMessage(QtDebugMsg, qPrintable(err.trimmed()));
    BatchRun run(linesOf(hostile("batch-growth.bat")));
    QVERIFY(!run.cut);
    QCOMPARE(run.transcript.size(), 2);
    QVERIFY(run.transcript.at(0).startsWith(":for(a,A,BBBB"));
    QVERIFY(run.transcript.at(1).startsWith(":for(b,B,CCCC"));
    QVERIFY2(run.log.endsWith(err), qPrintable(run.log.right(200)));
    QVERIFY(!run.log.contains("quit"));
}

void TstHostileInput::batchSubstitutionWithinBound()
{
    // 1024 x 1024 characters is exactly the bound: substituted and executed.
    const QStringList lines{":for a A " + QString(1024, 'B'), ":for b B " + QString(1024, 'C'), "save_image A",
                            ":echo A", "quit"};
    QTest::ignoreMessage(QtDebugMsg, qPrintable("echo " + QString(1 << 20, 'C')));
    BatchRun run(lines);
    QCOMPARE(run.transcript.size(), 5);
    QCOMPARE(run.transcript.at(2), "save_image(" + QString(1 << 20, 'C') + ")");
    QCOMPARE(run.transcript.at(4), QString("quit()"));
    QVERIFY(!run.log.contains("Err:"));
}

void TstHostileInput::commandLineParsingLinear()
{
    // A million arguments: parsing copied the rest of the line for every
    // item (55 s, over 250 s in the sanitizer build); now it takes each item
    // in place. The bound is generous for a loaded sanitizer build.
    const int n = 1000000;
    QString text = "seek_image";
    text.reserve(n * 8);
    for (int i = 0; i < n; i++)
        text += QString(" a%1").arg(i % 1000);
    text += " \"quoted item\" last";
    QElapsedTimer timer;
    timer.start();
    CmdLine cmd;
    cmd.parse(text);
    QVERIFY2(timer.elapsed() < 30000, qPrintable(QString("%1 ms").arg(timer.elapsed())));
    QCOMPARE(cmd.command, QString("seek_image"));
    QCOMPARE(cmd.args.size(), n + 2);
    QCOMPARE(cmd.arg(0), QString("a0"));
    QCOMPARE(cmd.arg(n - 1), QString("a999"));
    QCOMPARE(cmd.arg(n), QString("quoted item"));
    QCOMPARE(cmd.arg(n + 1), QString("last"));
}

void TstHostileInput::loopBoundsIn64Bits_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("values"); // arguments of seek_image in order
    QTest::addColumn<QString>("err");        // expected "Err:" line, or empty
    QTest::newRow("bounds across the int limit (committed fixture)")
        << linesOf(hostile("batch-int-bounds.bat")) << QStringList{"2147483646", "2147483647", "2147483648"}
        << QString();
    QTest::newRow("counting down below the int range")
        << QStringList{":for M @j -2147483648 -2147483650", "seek_image @j", ":next M", "quit"}
        << QStringList{"-2147483648", "-2147483649", "-2147483650"} << QString();
    QTest::newRow("at the 64-bit limit")
        << QStringList{":for M @j 9223372036854775806 9223372036854775807 5", "seek_image @j", ":next M", "quit"}
        << QStringList{"9223372036854775806"} << QString();
    QTest::newRow("end no number")
        << QStringList{":for M @j 1 x", "seek_image @j", ":next M", "quit"} << QStringList{"1"}
        << QString("Err: loop M from 1 to x: a bound is no integer; the loop ends\n");
    QTest::newRow("start beyond 64 bits")
        << QStringList{":for M @j 99999999999999999999 1", "seek_image @j", ":next M", "quit"}
        << QStringList{"99999999999999999999"}
        << QString("Err: loop M from 99999999999999999999 to 1: a bound is no integer; the loop ends\n");
}

void TstHostileInput::loopBoundsIn64Bits()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, values);
    QFETCH(QString, err);
    BatchRun run(lines, 50);
    QVERIFY2(!run.cut, qPrintable(run.transcript.mid(0, 8).join(" ")));
    QStringList seen;
    for (const QString &entry : qAsConst(run.transcript))
        if (entry.startsWith("seek_image("))
            seen << entry.mid(11, entry.size() - 12);
    QCOMPARE(seen, values);
    QCOMPARE(run.transcript.last(), QString("quit()"));
    if (err.isEmpty())
        QVERIFY2(!run.log.contains("Err:"), qPrintable(run.log));
    else
        QVERIFY2(run.log.contains(err), qPrintable(run.log));
}

void TstHostileInput::configurationManyKeys()
{
    // 100000 keys, each given twice: adding compared a key with every earlier
    // one (36 s, 130 s in the sanitizer build); a hash finds it at once. The
    // bound is generous for a loaded sanitizer build. The first value of a
    // key wins.
    const int n = 100000;
    const QString file = m_dir.filePath("many.cfg");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
        QByteArray text;
        for (int i = 0; i < n; i++)
            text += "Key" + QByteArray::number(i) + " v" + QByteArray::number(i) + "\n";
        text += "DataRoot \"/data/first root\"\n";
        for (int i = 0; i < n; i++)
            text += "Key" + QByteArray::number(i) + " later\n";
        text += "DataRoot /data/second\n";
        f.write(text);
    }
    ConfigOptions options;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(options.readConfigFile(file));
    QVERIFY2(timer.elapsed() < 30000, qPrintable(QString("%1 ms").arg(timer.elapsed())));
    QCOMPARE(options.keys.size(), n + 1);
    QCOMPARE(options.values.size(), n + 1);
    QCOMPARE(options.keys.at(n), QString("DataRoot"));
    QCOMPARE(options.value("DataRoot"), QString("/data/first root"));
    QCOMPARE(options.value("Key77777"), QString("v77777"));
    QVERIFY(options.contains("Key0"));
    QVERIFY(!options.contains("key0"));
    QCOMPARE(options.value("Key100000", "none"), QString("none"));
    // A copy keeps its lookups.
    ConfigOptions copy;
    copy = options;
    QCOMPARE(copy.value("Key5"), QString("v5"));
}

void TstHostileInput::victoreenNonFiniteEdges()
{
    // He has a NaN K edge and Li an infinite LI edge: their values are
    // skipped, and their records stay (empty) so that Be keeps index 4.
    const QString file = hostile("victoreen-nonfinite.txt");
    for (int line : {3, 4})
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QString("Victoreen table \"%1\" line %2 has an edge energy that "
                                                            "is not finite; its values are skipped")
                                                        .arg(file)
                                                        .arg(line)));
    QVERIFY(loadVictoreenTableFrom(file));
    QCOMPARE(victoreenCount, 5);
    for (int z = 0; z < victoreenCount; z++) {
        QCOMPARE(victoreenTable[z].atomicNumber, z);
        for (int k = EdgeK; k <= EdgeLIII; k++)
            QVERIFY2(std::isfinite(edgeEnergy(z, k)), qPrintable(QString("Z %1 edge %2").arg(z).arg(k)));
    }
    QCOMPARE(edgeEnergy(2, EdgeK), 0.0);
    QCOMPARE(edgeEnergy(3, EdgeK), 0.0);
    QCOMPARE(edgeEnergy(3, EdgeLI), 0.0);
    QCOMPARE(edgeEnergy(4, EdgeK), 111.6);
    QCOMPARE(edgeEnergy(4, EdgeLI), 5.0);
    loadVictoreenTable();
    QCOMPARE(victoreenCount, 93);
}

QTEST_GUILESS_MAIN(TstHostileInput)
#include "tst_hostileinput.moc"
