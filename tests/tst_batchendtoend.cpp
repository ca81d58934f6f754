// A whole analysis driven by a batch file, as a beamline user runs it without
// a screen: the program started as a separate process with "-e -b run.bat
// -x" loads an I1/I0 series of known mixtures of two measured spectra, fits
// every pixel against the two references, saves the fraction map as 16-bit
// TIFF and as text and the spectrum of one block, and quits.
#include <QtTest>
#include <QTemporaryDir>

#include "MixtureSeries.h"
#include "SyntheticSeries.h"
#include "TiffReadBack.h"

#include <cmath>

namespace {

const QString kFe = QStringLiteral(KORVELIN_FIXTURES "/analysis/Fe_metal_rt_01_mu.dat");
const QString kFe2O3 = QStringLiteral(KORVELIN_FIXTURES "/analysis/Fe2O3_rt_01_mu.dat");

// The images: the fraction of Fe metal rises column by column from 0.05 to
// 0.95, the thickness row by row.
const int W = 10;
const int H = 4;
const double Background = 0.15;
double fractionAt(int x)
{
    return 0.05 + 0.9 * x / (W - 1);
}
double thicknessAt(int y)
{
    return 0.6 + 0.2 * y;
}

bool writeText(const QString &path, const QString &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Text) && f.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

class TstBatchEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void lcfFractionMapFromABatchFile();
};

void TstBatchEndToEnd::lcfFractionMapFromABatchFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVector<double> fractions;
    for (int x = 0; x < W; ++x)
        fractions << fractionAt(x);
    const MixtureSeries::References refs = MixtureSeries::make(kFe, kFe2O3, fractions, dir.path());
    QVERIFY2(refs.ok, qPrintable(refs.error));

    SyntheticSeries::Options o;
    o.width = W;
    o.height = H;
    o.energies = refs.energies;
    o.beamFloor = 50000;
    o.beamPeak = 60000;
    o.absorbance = [&refs](int x, int y, double e) {
        return refs.mixture(e, fractionAt(x), thicknessAt(y), Background);
    };
    const SyntheticSeries::Series series = SyntheticSeries::write(dir.filePath("series"), o);
    QVERIFY2(series.ok, qPrintable(series.error));

    // The batch file, as a user writes it: energies from the file names,
    // both series by pattern, two references (straight background lines),
    // the whole image as region, the LCF scan, the fraction map of the first
    // reference saved as a 16-bit TIFF on a fixed 0..1 scale and as text
    // (x y value), the spectrum of one block, and quit. A statement after
    // quit never runs.
    const QString out = dir.filePath("out");
    QVERIFY(QDir().mkpath(out));
    const QString seriesDir = dir.filePath("series") + "/";
    const QString bat = dir.filePath("run.bat");
    QVERIFY(writeText(bat, QString("# LCF map of a two-phase sample\n"
                                   "eng_by_name_i1\n"
                                   "eng_by_name_i0\n"
                                   "set_i1_energy_pattern \"\\d\\d\\d\\d_\\d\\d\\d\\d\"\n"
                                   "set_i0_energy_pattern \"\\d\\d\\d\\d_\\d\\d\\d\\d\"\n"
                                   "eng_by_name_factor_i1 1\n"
                                   "eng_by_name_factor_i0 1\n"
                                   "set_band_w 0\n"
                                   "set_band_h 0\n"
                                   "load_I0_files_of_pattern new %1 I0_*.tif\n"
                                   "load_I1_files_of_pattern new %1 I1_*.tif\n"
                                   "analyzer_select_analysis_mode 0\n"
                                   "analyzer_set_LCF_mode 0\n"
                                   "analyzer_set_LCF_std 0 1 0 %2 0\n"
                                   "analyzer_set_LCF_std 1 1 0 %3 0\n"
                                   "select_region 0 0 %4 %5\n"
                                   "analyzer_exec_LCF\n"
                                   "analyzer_select_image_type 1\n"
                                   "analyzer_select_image 0\n"
                                   "saveDataCfg_save_as_tiff\n"
                                   "saveDataCfg_tiff_fix_scale 1\n"
                                   "saveDataCfg_tiff_scale_min 0\n"
                                   "saveDataCfg_tiff_scale_max 1\n"
                                   "saveDataCfg_tiff_as_analyzed 1\n"
                                   "save_data %6/fraction\n"
                                   "saveDataCfg_save_as_text\n"
                                   "saveDataCfg_text_as_ssv\n"
                                   "saveDataCfg_text_as_xyz\n"
                                   "save_data %6/fraction\n"
                                   "move_position 3 2\n"
                                   "save_spectra %6/block\n"
                                   "quit\n"
                                   "save_spectra %6/never\n")
                               .arg(seriesDir, refs.fileA, refs.fileB)
                               .arg(W)
                               .arg(H)
                               .arg(out)));

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(KORVELIN_EXE, {"-e", "-b", bat, "-x"});
    QVERIFY(p.waitForStarted());
    // Generous for a sanitizer build on a loaded machine; a plain build
    // takes about a second.
    QVERIFY2(p.waitForFinished(180000), "the batch run did not end");
    const QString output = QString::fromLocal8Bit(p.readAll());
    qInfo() << "batch run took" << t.elapsed() << "ms";
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 0, qPrintable(output));
    if (output.contains("batch: Err:")) {
        // The batch log lines say which statement failed and why.
        for (const QString &line : output.split('\n'))
            if (line.startsWith("batch:"))
                qInfo().noquote() << line;
        QFAIL("the batch log has Err: lines");
    }
    QVERIFY2(output.contains("batch: analyzer_exec_LCF"), qPrintable(output));

    // The fraction map as 16-bit TIFF: one pixel per block, 0..1 on 0..65535.
    const IndependentRead tif = readIndependently(out + "/fraction-0.tif");
    QVERIFY2(tif.ok, qPrintable(output));
    QCOMPARE(int(tif.width), W);
    QCOMPARE(int(tif.height), H);
    double worstTiff = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            worstTiff = std::max(worstTiff, std::fabs(tif.values.at(y * W + x) / 65535.0 - fractionAt(x)));
    QVERIFY2(worstTiff < 1e-3, qPrintable(QString::number(worstTiff)));

    // The same map as text: "x y value" per block.
    QFile text(out + "/fraction-0.dat");
    QVERIFY2(text.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(output));
    const QStringList lines = QString::fromUtf8(text.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), W * H);
    double worstText = 0;
    for (const QString &line : lines) {
        const QStringList v = line.split(' ');
        QCOMPARE(v.size(), 3);
        const int x = v.at(0).toInt();
        QVERIFY(x >= 0 && x < W);
        worstText = std::max(worstText, std::fabs(v.at(2).toDouble() - fractionAt(x)));
    }
    QVERIFY2(worstText < 1e-3, qPrintable(QString::number(worstText)));

    // The spectrum at the block, and nothing after quit.
    QVERIFY2(QFile::exists(out + "/block-T.dat"), qPrintable(QDir(out).entryList().join(' ')));
    QVERIFY(QDir(out).entryList({"never*"}).isEmpty());
}

QTEST_MAIN(TstBatchEndToEnd)
#include "tst_batchendtoend.moc"
