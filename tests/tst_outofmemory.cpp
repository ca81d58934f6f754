// The program when memory runs out on the way from a huge image to a map:
// the maps of a scan, a calibration or an ".emp" file are the size of the
// image, whatever part of it is worked on. Each case is a headless batch
// run of the program under a memory limit (MemoryCap.h) over a series of
// tiny text images that declare a huge size.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/resource.h>
#include <tiffio.h>

#include "Analyzed2DRes.h"
#include "Analyzer.h"
#include "BatchRun.h"
#include "Body.h"
#include "CalibCtrl.h"
#include "FileSizeLimit.h"
#include "InitGlobals.h"
#include "LoadSeries.h"
#include "MessageCapture.h"
#include "MemoryCap.h"
#include "NoticeCheck.h"
#include "TiffWriter.h"

// Allocations that cannot be had give a null pointer to a non-throwing new
// (instead of ending the run), and none takes more than 1100 MiB: the main
// window of this process runs out of memory as the program does under a
// limit.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=1100";
}
#endif

namespace {

const int side = 16384;

// How long one run of the program may take before it counts as hung. A run
// over images of side x side pixels takes some 25 s alone on a core (most
// of it making the images shown), and up to 140 s on a machine with three
// busy processes to a core, where the helper's 120 s cut it short. Five
// rows that all hang still end within the test's own bound, each with its
// output.
const int runTimeoutMs = 300000;

bool writeText(const QString &name, const QByteArray &text)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// A text image of width x height pixels with one value given: the others
// read 0.
QByteArray textImage(int width, int height, int value)
{
    return QStringLiteral("#PLMX-CTImg\n# RANGE_X1 = %1\n# RANGE_Y1 = %2\n0 0 %3\n")
        .arg(width)
        .arg(height)
        .arg(value)
        .toUtf8();
}

// Runs the program on "load_I1_files new <images>", then statements, an
// echo and "quit" under limits, and checks that the last statement failed
// with err as its "Err:" line while the images loaded and the run went on
// to its end. Skips when the limits cannot be set here.
void expectErrAndGoOn(const QTemporaryDir &dir, const QStringList &images, const QString &statements,
                      const memorycap::Limits &limits, const QString &err)
{
    const QString bat = dir.filePath("run.bat");
    QVERIFY(writeText(bat, QString("load_I1_files new %1\n"
                                   "%2\n"
                                   ":echo after-the-statement\n"
                                   "quit\n")
                               .arg(images.join(' '), statements)
                               .toUtf8()));
    ProgramRun p;
    QString skip;
    if (!memorycap::run(bat, limits, p, skip, runTimeoutMs))
        QSKIP(qPrintable(skip));
    const QString tail = p.output.right(3000);
    QVERIFY2(p.ended, qPrintable(tail));
    QVERIFY2(p.exitStatus == QProcess::NormalExit, qPrintable(tail));
    QVERIFY2(p.exitCode == 0, qPrintable(tail));
    // Every image was loaded: the failure is the statement's.
    QVERIFY2(!p.output.contains("could not be read"), qPrintable(tail));
    QVERIFY2(p.output.contains("batch: " + err + "\n"), qPrintable(tail));
    QVERIFY2(p.output.contains("batch: echo after-the-statement"), qPrintable(tail));
}

// count text images of width x height pixels in dir, "i1-<n>.dat".
QStringList writeImages(const QTemporaryDir &dir, int count, int width, int height)
{
    QStringList images;
    for (int i = 0; i < count; i++) {
        images << dir.filePath(QString("i1-%1.dat").arg(i));
        if (!writeText(images.last(), textImage(width, height, 100 + i)))
            return QStringList();
    }
    return images;
}

// An ".emp" file of a side x side map: the header, then a body of zero bytes
// (a hole, which takes no disk space) as long as the values would need, so
// that the file's size does not refuse the header.
bool writeHugeEmp(const QString &name)
{
    QByteArray head = QByteArray("###Korvelin::KRVL\n");
    auto line = [&](const char *key, const QString &value) {
        head += QByteArray(key).leftJustified(24, ' ') + ": " + value.toUtf8() + "\n";
    };
    line("Std Edge Energy [eV]", "7112");
    line("Spacing [nm]", "3.13553");
    line("Width [pix]", QString::number(side));
    line("Height [pix]", QString::number(side));
    line("Bin Half Width [pix]", "0");
    line("Bin Half Height [pix]", "0");
    line("Area X0", "0");
    line("Area X1", QString::number(side));
    line("Area Y0", "0");
    line("Area Y1", QString::number(side));
    head += "##-----------------\n0 0 \n";
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(head) != head.size())
        return false;
    return f.resize(head.size() + 2 * qint64(side) * side);
}

// Bounds the address space of this process to what it holds now and room
// bytes more, while it lives (without the sanitizer, which bounds every
// allocation instead).
class AddressSpaceBound
{
public:
    explicit AddressSpaceBound(quint64 room)
    {
        if (memorycap::sanitized()) {
            m_ok = true;
            return;
        }
        QFile status("/proc/self/status");
        quint64 heldKib = 0;
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmSize:"))
                    heldKib = line.mid(7).trimmed().split(' ').value(0).toULongLong();
        if (heldKib == 0 || getrlimit(RLIMIT_AS, &m_old) != 0)
            return;
        rlimit bound = m_old;
        bound.rlim_cur = rlim_t(heldKib * 1024 + room);
        m_ok = setrlimit(RLIMIT_AS, &bound) == 0;
        m_set = m_ok;
    }
    ~AddressSpaceBound()
    {
        if (m_set)
            setrlimit(RLIMIT_AS, &m_old);
    }
    AddressSpaceBound(const AddressSpaceBound &) = delete;
    AddressSpaceBound &operator=(const AddressSpaceBound &) = delete;
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    bool m_ok = false;
    bool m_set = false;
};

} // namespace

class TstOutOfMemory : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initGlobals(); }
    void analysisWithoutMemoryForItsMaps_data();
    void analysisWithoutMemoryForItsMaps();
    void windowAnalysisWithoutMemoryForItsMaps();
    void analysisWithoutMemoryForARowOfBlocks_data();
    void analysisWithoutMemoryForARowOfBlocks();
    void windowAnalysisWithoutMemoryForARowOfBlocks();
    void mapWithoutMemoryIsEmpty();
    void mapTooLargeForOneTextIsSavedInBlocks();
    void constantImageLargerThanMemoryIsWritten();
    void constantImageWithoutMemoryForARow();
};

void TstOutOfMemory::analysisWithoutMemoryForItsMaps_data()
{
    QTest::addColumn<QString>("statements"); // {fixtures} the fixtures, {emp} the .emp file
    QTest::addColumn<QString>("err");        // the statement's "Err:" line

    const QString size = QStringLiteral("of %1 x %1 values (the image size)").arg(side);
    QTest::newRow("LCF/MLCF scan") << "analyzer_set_LCF_std 0 1 0 {fixtures}/analysis/Fe_metal_rt_01_mu.dat 0\n"
                                      "analyzer_select_analysis_mode 0\n"
                                      "analyzer_exec_LCF"
                                   << "Err: analyzer_exec_LCF: Not enough memory for the 8 maps " + size;
    QTest::newRow("element scan") << "analyzer_target_elements Fe\n"
                                     "analyzer_select_analysis_mode 2\n"
                                     "analyzer_exec_elems"
                                  << "Err: analyzer_exec_elems: Not enough memory for the 9 maps " + size;
    QTest::newRow("residual-absorption scan")
        << "analyzer_exec_ra" << "Err: analyzer_exec_ra: Not enough memory for the 3 maps " + size;
    QTest::newRow("calib_exec") << "calib_load_std {fixtures}/analysis/Fe_metal_rt_01_mu.dat\n"
                                   "calib_exec"
                                << "Err: calib_exec: Not enough memory for the energy-shift map " + size
                                       + "; the map is cleared";
    QTest::newRow("calib_load_map")
        << "calib_load_map {emp}"
        << QStringLiteral("Err: calib_load_map {emp}: the energy-shift map was not loaded: Not enough memory for the ")
               + QStringLiteral("%1 values of the Energy Map of %2 x %2 : ").arg(qint64(side) * side).arg(side) + "{emp}";
}

void TstOutOfMemory::analysisWithoutMemoryForItsMaps()
{
    // Two I1 images that fit, and an area of 4 x 4 pixels: the maps for
    // the analysis (two arrays of doubles per map, as large as the image)
    // were allocated with a throwing new, and the program ended in
    // std::bad_alloc and terminate. Now the statement fails with "Not
    // enough memory ...", nothing is started, and the run goes on.
    QFETCH(QString, statements);
    QFETCH(QString, err);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Each image's pixels take 1 GiB.
    const QStringList images = writeImages(dir, 2, side, side);
    QCOMPARE(images.size(), 2);
    const QString emp = dir.filePath("huge.emp");
    statements.replace("{fixtures}", KORVELIN_FIXTURES).replace("{emp}", emp);
    err.replace("{emp}", emp);
    if (statements.contains(emp))
        QVERIFY(writeHugeEmp(emp));
    // The images (1 GiB of pixels each) fit; a map's array of doubles (2 GiB)
    // does not, nor does the 2 GiB of the ".emp" file's values.
    memorycap::Limits limits;
    limits.largestBlockMib = 1100;
    limits.addressSpace = quint64(4) << 30; // the program, the images and less than a map
    expectErrAndGoOn(dir, images, "select_region 0 0 4 4\n" + statements, limits, err);
}

void TstOutOfMemory::windowAnalysisWithoutMemoryForItsMaps()
{
    // The same from the windows: each start button shows a notice that
    // says why nothing was computed, and the main window goes on.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Each image's pixels take 1 GiB.
    const QStringList images = writeImages(dir, 2, side, side);
    QCOMPARE(images.size(), 2);
    Body b;
    // Room for the images (1 GiB of pixels each), their pictures and the
    // loader's threads, not for a map's array of doubles (2 GiB) as well.
    AddressSpaceBound bound(quint64(13) << 28); // 3.25 GiB
    QVERIFY(bound.ok());
    {
        // The bound holds: nothing beyond the room is given.
        std::unique_ptr<char[]> probe(new (std::nothrow) char[size_t(7) << 29]);
        QVERIFY(!probe);
    }
    QVERIFY(loadSeries(b, images, true));
    QCOMPARE(b.i1Images.size(), 2);
    QVERIFY(batchrun::run(b, QString("select_region 0 0 4 4\n"
                                     "analyzer_set_LCF_std 0 1 0 %1/analysis/Fe_metal_rt_01_mu.dat 0\n"
                                     "analyzer_target_elements Fe\n"
                                     "calib_load_std %1/analysis/Fe_metal_rt_01_mu.dat")
                                 .arg(KORVELIN_FIXTURES)));
    QVERIFY2(batchrun::errLines(batchrun::log(b)).isEmpty(), qPrintable(batchrun::log(b).replace("\n", " / ")));
    noticecheck::take();

    const QString size = QStringLiteral("of %1 x %1 values (the image size)").arg(side);
    Ui_Analyzer &a = b.analyzer->ui;
    a.DoMLCFA->setChecked(true);
    QTest::mouseClick(a.AskAnalyze, Qt::LeftButton);
    QCOMPARE(noticecheck::take(), QStringList{"The LCF/MLCF scan was not started. | Not enough memory for the 8 maps "
                                              + size});
    QVERIFY(!b.analysisRunning);
    a.DoElemA->setChecked(true);
    QTest::mouseClick(a.AskAnalyzeElems, Qt::LeftButton);
    QCOMPARE(noticecheck::take(),
             QStringList{"The element scan was not started. | Not enough memory for the 9 maps " + size});
    QVERIFY(!b.analysisRunning);
    QTest::mouseClick(a.AskRAAnalyze, Qt::LeftButton);
    QCOMPARE(noticecheck::take(), QStringList{"The residual-absorption maps were not computed. | Not enough memory "
                                              "for the 3 maps "
                                              + size});
    QCOMPARE(b.analyzer->raDMutMap.width(), 0);
    QTest::mouseClick(b.calibCtrl->ExecCalib, Qt::LeftButton);
    QCOMPARE(noticecheck::take(), QStringList{"The calibration was not run. | Not enough memory for the energy-shift map "
                                              + size + "; the map is cleared"});
    QCOMPARE(b.shiftMap.width(), 0);
    // The window goes on: a batch still runs to its end.
    QVERIFY(batchrun::run(b, ":echo still-here"));
}

namespace {

// Images of one row of wideSide pixels: a map of their size (wideSide
// doubles) fits an allocation of 256 MiB, the spectra of a row of their
// wideSide one-pixel blocks (bands of width and height 0) for wideSeries
// images (wideSide x wideSeries doubles) do not.
const int wideSide = 1 << 22;
const int wideSeries = 16;

} // namespace

void TstOutOfMemory::analysisWithoutMemoryForARowOfBlocks_data()
{
    QTest::addColumn<QString>("statements"); // {fixtures} the fixtures
    QTest::addColumn<QString>("err");        // the statement's "Err:" line

    const QString row = QStringLiteral("Not enough memory for the spectra of a row of %1 blocks of %2 images")
                            .arg(wideSide)
                            .arg(wideSeries);
    QTest::newRow("LCF/MLCF scan") << "analyzer_set_LCF_std 0 1 0 {fixtures}/analysis/Fe_metal_rt_01_mu.dat 0\n"
                                      "analyzer_select_analysis_mode 0\n"
                                      "analyzer_exec_LCF"
                                   << "Err: analyzer_exec_LCF: " + row;
    QTest::newRow("element scan") << "analyzer_target_elements Fe\n"
                                     "analyzer_select_analysis_mode 2\n"
                                     "analyzer_exec_elems"
                                  << "Err: analyzer_exec_elems: " + row;
    QTest::newRow("residual-absorption scan") << "analyzer_exec_ra" << "Err: analyzer_exec_ra: " + row;
    QTest::newRow("calib_exec") << "calib_load_std {fixtures}/analysis/Fe_metal_rt_01_mu.dat\n"
                                   "calib_exec"
                                << "Err: calib_exec: " + row + "; the map is cleared";
}

void TstOutOfMemory::analysisWithoutMemoryForARowOfBlocks()
{
    // The maps fit, the spectra of a row of blocks do not: the walks kept
    // them in vectors grown with a throwing new, and the program ended in
    // std::bad_alloc and terminate. Now the statement fails with "Not
    // enough memory ...", and the run goes on.
    QFETCH(QString, statements);
    QFETCH(QString, err);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList images = writeImages(dir, wideSeries, wideSide, 1);
    QCOMPARE(images.size(), wideSeries);
    statements.replace("{fixtures}", KORVELIN_FIXTURES);
    memorycap::Limits limits;
    limits.largestBlockMib = 256;
    // The program, the images (16 MiB each) and the maps (32 MiB an array)
    // take about 1.1 GiB; the two buffers of 512 MiB for a row's spectra do
    // not fit beside them.
    limits.addressSpace = quint64(3) << 29;
    expectErrAndGoOn(dir, images,
                     QString("set_band_w 0\nset_band_h 0\nselect_region 0 0 %1 1\n").arg(wideSide) + statements,
                     limits, err);
}

void TstOutOfMemory::windowAnalysisWithoutMemoryForARowOfBlocks()
{
    // The same from the windows, with the Fourier correlation besides:
    // every button shows a notice that says why nothing was computed. The
    // spectra of a row of wideSide blocks of 64 images take 2 GiB, beyond
    // this process's 1100 MiB for one allocation.
    const int series = 64;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList images = writeImages(dir, series, wideSide, 1);
    QCOMPARE(images.size(), series);
    Body b;
    QVERIFY(loadSeries(b, images, true));
    QCOMPARE(b.i1Images.size(), series);
    // Room for the maps (32 MiB an array), not for a row's spectra.
    AddressSpaceBound bound(quint64(3) << 29); // 1.5 GiB
    QVERIFY(bound.ok());
    QVERIFY(batchrun::run(b, QString("set_band_w 0\n"
                                     "set_band_h 0\n"
                                     "select_region 0 0 %2 1\n"
                                     "analyzer_set_LCF_std 0 1 0 %1/analysis/Fe_metal_rt_01_mu.dat 0\n"
                                     "analyzer_target_elements Fe\n"
                                     "calib_load_std %1/analysis/Fe_metal_rt_01_mu.dat")
                                 .arg(KORVELIN_FIXTURES)
                                 .arg(wideSide)));
    QVERIFY2(batchrun::errLines(batchrun::log(b)).isEmpty(), qPrintable(batchrun::log(b).replace("\n", " / ")));
    noticecheck::take();

    const QString row =
        QStringLiteral("Not enough memory for the spectra of a row of %1 blocks of %2 images").arg(wideSide).arg(series);
    Ui_Analyzer &a = b.analyzer->ui;
    a.DoMLCFA->setChecked(true);
    QTest::mouseClick(a.AskAnalyze, Qt::LeftButton);
    QCOMPARE(noticecheck::take(), QStringList{"The LCF/MLCF scan was not started. | " + row});
    QVERIFY(!b.analysisRunning);
    a.DoElemA->setChecked(true);
    QTest::mouseClick(a.AskAnalyzeElems, Qt::LeftButton);
    QCOMPARE(noticecheck::take(), QStringList{"The element scan was not started. | " + row});
    QVERIFY(!b.analysisRunning);
    QTest::mouseClick(a.AskRAAnalyze, Qt::LeftButton);
    QCOMPARE(noticecheck::take(), QStringList{"The residual-absorption maps were not computed. | " + row});
    QCOMPARE(b.analyzer->raDMutMap.width(), 0);
    QTest::mouseClick(b.calibCtrl->ExecCalib, Qt::LeftButton);
    QCOMPARE(noticecheck::take(), QStringList{"The calibration was not run. | " + row + "; the map is cleared"});
    QCOMPARE(b.shiftMap.width(), 0);
    QTest::mouseClick(b.ui.ExecFourierA, Qt::LeftButton);
    QCOMPARE(noticecheck::take(), QStringList{"The Fourier correlation was not computed. | " + row});
    // The window goes on: a batch still runs to its end.
    QVERIFY(batchrun::run(b, ":echo still-here"));
}

void TstOutOfMemory::mapWithoutMemoryIsEmpty()
{
    // A map takes the size of the image, whatever the area: 2^29 x 2^29
    // cells (2^61 bytes per array, beyond any address space) for an area of
    // 4 x 4. Its arrays were allocated with a throwing new (std::bad_alloc
    // and terminate); now the map is left empty and says so.
    Analyzed2DRes m("amount");
    AreaIterator small;
    small.init(3, 2, 0, 0, QRectF(0, 0, 3, 2), -1, -1);
    QVERIFY(m.resetToArea(small));
    m.setData(1, 1, 0, 0, 5.0);
    m.genImg();
    AreaIterator huge;
    const int side = 1 << 29;
    huge.init(side, side, 0, 0, QRectF(0, 0, 4, 4), -1, -1);
    MessageCapture log;
    QVERIFY(!m.resetToArea(huge));
    QCOMPARE(log.lines(), QStringList{QString("Not enough memory for the map \"amount\" width %1 height %1").arg(side)});
    // Empty, as after clear(): nothing of the earlier values or picture.
    QCOMPARE(m.width(), 0);
    QCOMPARE(m.height(), 0);
    QVERIFY(!m.data);
    QVERIFY(!m.procData);
    QVERIFY(!m.img());
    QVERIFY(!m.imgValid);
    QCOMPARE(m.minValue, 1e300);
    QCOMPARE(m.maxValue, -1e300);
    // Every operation of an empty map goes on.
    m.setData(2, 2, 1, 1, 7.0);
    QCOMPARE(m.valueAt(2, 2), 0.0);
    QVERIFY(!m.tiffDataForSave(false, 0, 1, false));
    m.deglitch();
    m.deglitch2(40);
    m.genImg();
    QVERIFY(m.img() && m.img()->isNull());
    // With memory the map takes its size again.
    QVERIFY(m.resetToArea(small));
    QCOMPARE(m.width(), 3);
    QCOMPARE(QVector<double>(m.data, m.data + 6), QVector<double>(6, 0.0));
}

void TstOutOfMemory::mapTooLargeForOneTextIsSavedInBlocks()
{
    // A map of 16384 x 4096 values saved as "x,y,value" lines: about 1.3
    // billion characters, more than one QString holds (and beyond this
    // process's 1100 MiB for one allocation). The whole text was built in
    // one string before anything was written: Qt's qBadAlloc, and
    // terminate. Now it goes out as it is made; a disk that takes 32 MiB of
    // it gives the system's reason, and no file.
    const int w = 16384;
    const int h = 4096;
    Analyzed2DRes m("amount");
    AreaIterator area;
    area.init(w, h, 0, 0, QRectF(0, 0, w, h), -1, -1);
    QVERIFY(m.resetToArea(area));
    std::fill(m.data, m.data + qint64(w) * h, 1.0 / 3.0); // "0.333333"
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("map.dat");
    QString reason;
    bool saved;
    {
        FileSizeLimit full(rlim_t(32) << 20);
        QVERIFY(full.active);
        saved = m.saveAsText(path, true, true, &reason);
    }
    QVERIFY(!saved);
    QCOMPARE(reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TstOutOfMemory::constantImageLargerThanMemoryIsWritten()
{
    // "Save Flat Dark" of a 24000 x 25000 series: 1144 MiB a file, more
    // than one allocation may take here (and than the room left to this
    // process without the sanitizer). The whole image was built in one
    // buffer before it was written: bad_alloc, and the program ended. Now
    // its rows go out from a small buffer, so the image is written whole.
    const int w = 24000;
    const int h = 25000;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("flat.dat");
    QString reason;
    bool written;
    {
        AddressSpaceBound bound(quint64(256) << 20);
        QVERIFY(bound.ok());
        written = TiffWriter().writeOnes(path, w, h, &reason);
    }
    QVERIFY2(written, qPrintable(reason));
    // Both strips whole, and ones in the last strip and at the start of the
    // first (a read of the whole image would need the memory in question).
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    QVERIFY(tif);
    uint64_t *counts = nullptr;
    uint64_t *offsets = nullptr;
    const bool tags = TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) == 1
        && TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) == 1 && TIFFNumberOfStrips(tif) == 2;
    const QVector<quint64> bytes = tags ? QVector<quint64>{counts[0], counts[1]} : QVector<quint64>();
    const qint64 firstStrip = tags ? qint64(offsets[0]) : 0;
    std::vector<quint16> last(size_t(w) * (h - w), 0);
    const tmsize_t lastRead = TIFFReadRawStrip(tif, 1, last.data(), tmsize_t(2 * last.size()));
    TIFFClose(tif);
    QVERIFY(tags);
    QCOMPARE(bytes, (QVector<quint64>{2 * quint64(w) * w, 2 * quint64(w) * (h - w)}));
    QCOMPARE(qint64(lastRead), qint64(2 * last.size()));
    QVERIFY(std::all_of(last.begin(), last.end(), [](quint16 v) { return v == 1; }));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly) && f.seek(firstStrip));
    const QByteArray head = f.read(1 << 20);
    QCOMPARE(head.size(), 1 << 20);
    for (int i = 0; i < head.size(); i += 2)
        QCOMPARE(*reinterpret_cast<const quint16 *>(head.constData() + i), quint16(1));
}

void TstOutOfMemory::constantImageWithoutMemoryForARow()
{
    // One row of 2^30 pixels is 2 GiB, the least the writer must hold at
    // once: without that memory nothing is written, and it says why.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString reason;
    bool written;
    {
        AddressSpaceBound bound(quint64(256) << 20);
        QVERIFY(bound.ok());
        written = TiffWriter().writeOnes(dir.filePath("flat.dat"), 1 << 30, 1, &reason);
    }
    QVERIFY(!written);
    QCOMPARE(reason, QStringLiteral("Not enough memory for a row of the image"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_MAIN(TstOutOfMemory)
#include "tst_outofmemory.moc"
