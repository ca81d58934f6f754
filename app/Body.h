// The main window: it builds the application, holds the I1 and I0 image
// series loaded by two loader threads, shows the images with the colour bar,
// and shows the normalised spectrum and the row and column profiles of the
// pixel under the cursor.
#ifndef KORVELIN_BODY_H
#define KORVELIN_BODY_H

#include <QButtonGroup>
#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QVector>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "Analyzed2DRes.h"
#include "AreaIterator.h"
#include "BlockRowSpectra.h"
#include "BlockSample.h"
#include "CmdLine.h"
#include "EMPHeader.h"
#include "FFTCalc.h"
#include "ImgProc.h"
#include "LoadedFiles.h"
#include "Spectrum.h"
#include "TransposedImageCache.h"
#include "WholeFile.h"
#include "XafsSpectrum.h"
#include "ui_Body.h"

class Analyzer;
class BatchCtrl;
class BatchDispatcher;
class CalibCtrl;
class LoadTiff;
class QCloseEvent;
class QFileDialog;
class QImage;
class QPainter;
class QTextStream;
class QThread;
class QTimer;
class SaveDataCfg;
class Tavrix;
class TiffData;

class Body : public QMainWindow
{
    Q_OBJECT
public:
    explicit Body(QWidget *parent = nullptr);
    ~Body() override;

    // Absorption spectrum of the box of half sizes (dx, dy) around pixel
    // (x, y): ln(S0/S1) per I1 image (S1/S0 in fluorescence mode), S0 the I0
    // box sum interpolated at the image's energy. Empty outside the first
    // I1 image (the size the images of the series have, whatever image is
    // shown).
    Spectrum xafsSpectrumAt(int x, int y, int dx, int dy) const;
    // The I1 box sums against energy.
    Spectrum rawSpectrumAt(int x, int y, int dx, int dy) const;
    // Both at once, as a cursor move needs them (raw may be null): one pass
    // over the I1 images, each I0 box summed at most once.
    void spectraAt(int x, int y, int dx, int dy, Spectrum *xafs, Spectrum *raw) const;
    // xafsSpectrumAt's spectrum of the part of the box that lies inside the
    // first I1 image, whose centre may lie outside it (the sums take only
    // the pixels inside). Empty when no cell of the box lies inside.
    Spectrum clippedBoxSpectrumAt(int x, int y, int dx, int dy) const;
    // The size of the first I1 image (0 x 0 without one): the size of every
    // area walk and block spectrum.
    QSize i1ImageSize() const;
    // Pixel (x, y) lies in the first I1 image.
    bool insideI1Images(int x, int y) const;
    // Row and column profiles through the shown image.
    Spectrum hProfileAt(int y, int dx, int dy, bool i1Shown) const;
    Spectrum vProfileAt(int x, int dx, int dy, bool i1Shown) const;
    // Profile along image row line (alongRow) or column line: ln(S0/S1) of
    // the boxes of the shown I1 image, or the I0 box sums.
    Spectrum profileAt(bool alongRow, int line, int dx, int dy, bool i1Shown) const;
    // Transposed copies of the shown image and of its I0 pair, made on the
    // first column profile after the shown image changes: the column
    // profile then reads contiguous memory. GUI thread only, as the
    // profiles. They are kept while images join a series; seriesCleared
    // counts the clearings, after which a new image may lie where a deleted
    // one was and every copy is forgotten.
    mutable TransposedImageCache columnCopies;
    int seriesCleared = 0;

    Ui::Body ui;
    QThread *i1Thread = nullptr;
    QThread *i0Thread = nullptr;
    LoadTiff *i1Loader = nullptr;
    LoadTiff *i0Loader = nullptr;
    QVector<TiffData *> i1Images;
    QVector<TiffData *> i0Images;
    Tavrix *plotWindow = nullptr;
    QVector<QWidget *> childWindows;
    QButtonGroup viewGroup;
    Analyzed2DRes shiftMap{"a2d esm"};
    // The panel's standard, copied when one is loaded and emptied when a
    // file fails to load (the panel then shows none), with its file name.
    XafsSpectrum calibStd;
    QString calibStdFile;
    int imageW = -1;
    int imageH = -1;
    int cursorX = 0;
    int cursorY = 0;
    // The mouse has been over the image display, or a batch statement put
    // the cursor there: the read-outs under the cursor stand for a place.
    bool cursorPlaced = false;
    // The analysis window: it receives the cursor spectrum while no area
    // scan runs.
    Analyzer *analyzer = nullptr;
    bool analysisRunning = false;
    FFTCalc fftCalc;
    // Set by the destructor: images still on their way are freed, not shown.
    bool shuttingDown = false;

    // Image alignment (BodyAlignment.cpp): the alignment panel, a top-level
    // window, given each I1 image the display shows.
    ImgProc imgProc;

    // Batch processing: the interpreter in its own thread, the batch window,
    // and what the running statement waits for. Only the operation that the
    // statement started may report it done: a load or scan that the user
    // starts from the panels during a run does not release the next
    // statement. Halted: the statement's work is over but the run must not
    // go on by itself (its scan was stopped from the analysis window, or it
    // was "quit"); Stop or a new run answers it, so that the interpreter,
    // which keeps a new run until the statement out is answered, is never
    // left waiting. A Stop or a new run asked for while the scan still ran
    // answers its statement as soon as the scan is stopped.
    enum class BatchAwait { Nothing, I1Load, I0Load, Scan, Halted };
    QThread *batchThread = nullptr;
    BatchDispatcher *batchDispatcher = nullptr;
    BatchCtrl *batchCtrl = nullptr;
    BatchAwait batchAwait = BatchAwait::Nothing;
    int batchAwaitRun = 0;       // number of the awaited loader run or scan
    int batchAwaitExpected = 0;  // images the awaited load should bring
    int batchAwaitArrived = 0;   // images that joined the series since
    QString batchAwaitLine;      // text of the awaiting statement
    bool batchAskedDuringScan = false; // Stop or a new run came while the awaited scan ran
    int i1RunsAsked = 0, i0RunsAsked = 0; // loader runs asked for
    int i1RunsEnded = 0, i0RunsEnded = 0; // loader runs ended
    // Writes a text into the batch log (an "Err: ..." line for a failed
    // operation of a batch statement).
    void batchLog(const QString &text);
    // "Err: <statement>: <reason>" in the batch log, one line for every
    // line of reason.
    void batchError(const CmdLine &cmd, const QString &reason);
    // "Warn: <statement>: ..." naming the arguments of cmd after the first
    // taken, which its command does not read; nothing for ANY_ARGS.
    void warnUnusedArguments(const CmdLine &cmd, int taken);
    // Images a load of nFiles files brings when every file can be read
    // (the series selector's cut and skip fields applied).
    int imagesOfRun(bool i1, int nFiles) const;
    // Why a load of nFiles files brings no image (no file, or the cut and
    // skip fields leave none); empty when it brings one at least.
    QString emptyLoadReason(bool i1, int nFiles) const;
    // Why the last load asked for brings no image; empty when it may bring
    // one. Set by readI1Files() and readI0Files().
    QString lastLoadError;
    // Whether a series is still loading: a run asked for has not ended (its
    // images may still be on their way).
    bool seriesLoading(bool i1) const;
    // Whether the running statement waits for the end of this operation.
    bool batchAwaits(BatchAwait what) const;
    // Reports the end of an operation; emits finishBatchExec() when it is
    // the one the running statement waits for (for a load, from the next
    // pass of the event loop).
    void batchOperationEnded(BatchAwait what);
    // The scan the running statement waits for was stopped before its end:
    // the statement is answered when Stop or a new run came meanwhile, and
    // is left halted (the log says so) otherwise.
    void haltScanStatement();

    // Energy calibration and the energy-shift map (BodyCalibration.cpp,
    // BodyEnergyMap.cpp).
    //
    // The energy shift in eV that a spectrum built at pixel (x, y) takes: the
    // shift map's value there; 0 outside the map and while the map is empty
    // (never calibrated, cleared). Area operations read it at their block
    // centres; the raw spectra of the calibration, the raw export and the
    // Fourier correlation take none.
    double shiftAt(int x, int y) const;
    // The background model of every normalised spectrum built here: Victoreen
    // lines while the calibration panel's "Target" choice is "Victreen",
    // straight lines otherwise.
    bool victoreenBackground() const;
    // The normalised spectrum of the box of half sizes (dx, dy) around pixel
    // (x, y), as the cursor and the area scans take it: the background model
    // above and the shift at (x, y).
    XafsSpectrum shiftedSpectrumAt(int x, int y, int dx, int dy) const;
    // Sets it to the walk of every area operation (the scans, the
    // calibration, the residual-absorption maps, the Fourier correlation,
    // the spectra export): the display's selection, or its view window when
    // nothing is selected, clipped to the first I1 image (the map size);
    // half widths HWidth and VWidth; steps 2*half+1. A selection made
    // before a series was loaded, or dragged past the edge, is clipped
    // here. False (it untouched) without I1 images or when no block centre
    // of the walk lies inside the image; otherwise every centre does. The
    // second form takes the half sizes given.
    bool initAreaScan(AreaIterator &it) const;
    bool initAreaScan(AreaIterator &it, int halfW, int halfH) const;
    // Why a calibration cannot run now (no I1 images, no standard, no block
    // of the area inside the image); empty when it can.
    QString calibrationObstacle() const;
    // Why a calibration against the loaded standard measures no real shift:
    // its edge lies outside the energies of the I1 images, so that every
    // block's shift is mostly the distance between them; empty when it lies
    // among them (or when no images or no standard are loaded). The
    // calibration runs all the same.
    QString calibrationWarning() const;
    // Why the last calibration did not run (empty after one that ran).
    QString calibrationError;

    CalibCtrl *calibCtrl = nullptr;
    AreaIterator calibScan;
    // The standard's edge energy (eV) the map was calibrated or loaded with,
    // 0 while it has none: the ".emp" writer records it, and the loaded
    // standard's only for a map without one.
    double shiftMapEdgeEnergy = 0;
    // The file of the standard the map was calibrated against (or the one
    // its ".emp" file names), kept with the map for the ".emp" writer: the
    // panel may show another standard by then, or none.
    QString shiftMapStdFile;
    // Why the last ".emp" file was not loaded or saved; empty after a load
    // or a save.
    QString eMapFileError;

signals:
    void loadI1Files(QStringList files, int skip, int cutFirst, int cutLast);
    void loadI0Files(QStringList files, int skip, int cutFirst, int cutLast);
    void finishing();
    void finishBatchExec();
    // A loader run has ended and the main window has taken its state (the
    // series' size and slider), whoever asked for the load.
    void seriesLoadFinished(bool i1);

public slots:
    void clearI1Files();
    void clearI0Files();
    void readI1Files(QStringList files, bool clearFirst);
    void readI0Files(QStringList files, bool clearFirst);
    void selectedDataI0(bool);
    void showData(int n);
    void prev();
    void next();
    void sliderMoved(int n);
    void draw(QPainter *painter);
    void showXafsSpectrum(double x, double y);
    void showXafsSpectrum();
    void cBarUpdating();
    void cBarUpdated();
    void onMouseMovedInDispA();
    // The half widths typed into HWidth or VWidth are in use: the cursor
    // spectrum and profiles again, at the cursor where it is.
    void boxSizeChanged();
    void loadedI1(TiffData *image, int index, int run);
    void loadedI0(TiffData *image, int index, int run);
    // A file of a run could not be read; reason says why.
    void unreadableI1(const QString &fileName, const QString &reason, int run);
    void unreadableI0(const QString &fileName, const QString &reason, int run);
    void showShiftMap(bool);
    void showResAnalysis(bool);
    void seekImage(int n);
    void deglitch();
    void showProcImg(bool on);
    void giveProcData();
    void setImgShift(int dx, int dy);
    void clearAllShifts();
    void showAnalyzedVals();
    // Energy calibration and the energy-shift map.
    // Takes the panel's standard (none after a file that failed to load).
    void newStdFile();
    // Measures the energy-shift map over the area; false, changing nothing,
    // when calibrationObstacle() names a reason, and false with the map
    // cleared when there is no memory for a map of the image size or for
    // the spectra of a row of blocks; the reason is in calibrationError.
    bool execCalibration();
    void clearShiftMap();
    void normalizeEShift();
    // The ".emp" file; false when nothing was written or loaded (the debug
    // output says why).
    bool saveEMap(QString fileName);
    bool loadEMap(QString fileName);
    EMPHeader loadEMapHeader(QTextStream &in);

private slots:
    // Carries out one batch statement (through the command table).
    void execCmdSlot(CmdLine cmd, bool skip);
    // Stop or a new run from the batch window: a halted statement is
    // answered now; a running scan's statement once the scan is stopped.
    void releaseHaltedStatement();
    // A load has ended: the image size and the slider follow the I1 series
    // and the cursor spectrum is refreshed, whatever ShowLatest says.
    void i1LoadFinished();
    void i0LoadFinished();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setupBatch();
    void setupDataFiles();
    void setupViewConnections();
    void setupTavrix();
    void setupAnalyzer();
    void setupProcButtons();
    void setupImgProc();
    // Gives I1 image img the alignment shift (dx, dy). Every shift change
    // goes through here: the picture of the image on view is rendered again
    // with the shift and repainted, any other image's picture is dropped
    // and rendered when the image is next shown, so that what the display
    // shows is what the pixel reads give.
    void setShiftOf(TiffData *img, int dx, int dy);
    void setupCalibCtrl();
    // spectraAt's work for a box that touches the first I1 image.
    void boxSpectra(int x, int y, int dx, int dy, Spectrum *xafs, Spectrum *raw) const;

    bool i1Shown() const;
    QVector<TiffData *> &shownList();
    const QVector<TiffData *> &shownList() const;
    SelectDataFiles *shownSelector() const;
    // The image at the shown selector's current index, or none.
    TiffData *currentShownImage() const;
    // The analysis window's selected result map, or none.
    Analyzed2DRes *selectedResult() const;
    int halfWidth() const;
    int halfHeight() const;
    // The profiles and the value under the recorded mouse position, of the
    // image shown now.
    void showCursorReadouts();
    // The same after the user chose another image, when the cursor stands
    // for a place.
    void showedAnotherImage();
    void readFiles(SelectDataFiles *selector, const QStringList &files, bool clearFirst, bool i1);
    void loadedImage(TiffData *image, int index, int run, bool i1);
    // The image at index of the current load got the last energy of a
    // reference table that has no line for it: said once per load, in the
    // debug output and by an "Err:" line when a batch statement waits for
    // the load, else in a notice.
    void reportShortRefTable(SelectDataFiles *selector, int index, bool i1);
    // The load (numbered as the runs asked for) in which that was said.
    int i1ShortRefLoad = 0;
    int i0ShortRefLoad = 0;
    // What the images of a series' runs brought that the user must know,
    // gathered until the run ends: files that could not be read ("file
    // (reason)"), images left out because their size is not the series'
    // size, a series whose size differs from the other series', and energies
    // that are likely wrong. One line per file, image or series.
    struct LoadReport
    {
        QStringList unreadable;
        int read = 0; // image files read
        QStringList leftOut;
        QStringList sizeMismatch;
        // Each kind of likely wrong energies found: the headline of its
        // notice and the line that says why.
        QVector<QPair<QString, QString>> energyWarnings;
    };
    LoadReport i1LoadReport, i0LoadReport;
    void unreadableImage(const QString &fileName, const QString &reason, int run, bool i1);
    // A series has its size once a load into it (empty until then) ends
    // with nothing more to load: the size that most of its images share,
    // on a tie the first image's. Until then images of every size join;
    // from then on an image of another size is left out on arrival.
    bool i1Sized = false;
    bool i0Sized = false;
    // The end of the last load asked for into a series: its images of
    // another size than the series' are left out, a series that got its
    // size is compared with the other series, and energies that are likely
    // wrong are found. What was found goes into the series' report.
    void settleSeries(bool i1);
    // Leaves the image at position k out of its series.
    void leaveOut(bool i1, int k);
    // Why image cannot join a series of the size; empty when it can.
    QString sizeRefusal(const TiffData *image, const QSize &size, bool i1) const;
    // How the series, whose size is now known, differs in size from the
    // other series; empty when it does not (or the other is not sized).
    QString sizeMismatch(bool i1) const;
    // The checks of the energies of a series (BodySeriesEnergy.cpp).
    // The first image of the series whose energy is lower than the energy
    // of the image before it (interpolation needs ascending energies);
    // empty when there is none. Equal energies are in order.
    QString energyOrderFault(bool i1) const;
    // The first image whose energy its name pattern read from a match that
    // begins right after digits not all 0 (the leading digits of a longer
    // number are lost: 10000 reads 0; 09700 reads 9700 and is right); empty
    // when there is none.
    QString energyNameFault(bool i1) const;
    // A series of two or more images whose names give every image one
    // energy (the pattern's first match lies in a folder all share, or
    // reads no number): the text matched and where; empty otherwise.
    QString energySameFault(bool i1) const;
    // The first image whose name the pattern finds no energy in, so that it
    // takes its index, and how many do so; empty when there is none.
    QString energyIndexFault(bool i1) const;
    // The first pair of images whose energies come from their places in the
    // list (file number, reference scan file, or a name without an energy
    // that takes its index) while the numbers in their names order them
    // otherwise (I1_10 before I1_2); empty when none is.
    QString energyPlaceFault(bool i1) const;
    // The end of a run: its report goes to the batch statement waiting for
    // it, or to the user in a notice.
    void loadFinished(bool i1);
    // Deletes the images of a series; a running area scan is cut short with
    // the reason why.
    void clearSeries(bool i1, const QString &why);
    // The image size and the slider range follow the first I1 image.
    void takeImageSize();
    // imageW x imageH = w x h. The first time the size is known, the
    // display's selection and view window, which batch statements may have
    // given before any image, are held inside it as select_region holds a
    // region given after it.
    void setImageSize(int w, int h);
    // The display follows a load a few times a second, not once per image:
    // an arrival to be shown marks its series, and the newest image of each
    // marked series is shown when latestShow fires, or at the end of the
    // load, whichever comes first. Images arriving meanwhile only join their
    // series, so the window takes every image at once and answers clicks
    // while a load goes on.
    QTimer *latestShow = nullptr;
    bool i1LatestDue = false, i0LatestDue = false;
    void showLatestSoon(bool i1);
    void showLatestArrived();
    // --- Result-map selection (BodyResultMaps.cpp) ---
public slots:
    // The analysis window's choice of map may have changed: the display
    // takes the selected map.
    void selectedNewRef();

private slots:
    // The analysis window rebuilt its element rows; their old maps are
    // deleted when control returns to the event loop. A running element scan stops
    // and the display takes the selected map of the new rows.
    void elemRowsReplaced();

private:
    void setupResultSelection();
    // The maps were made anew (a scan, a calibration, a deglitch): the colour
    // bar labels the one the display shows at once, the display repaints.
    void showRemadeMaps();
    // The Show Proc box reads what the selected map shows (its deglitched
    // values or its own), and takes clicks only while the map has deglitched
    // values made from its values; set without a signal, nothing is
    // rendered. Called wherever the selected map, or what it holds, may
    // have changed.
    void showProcBoxOfSelected();

    // --- Saving results (BodySaving.cpp) ---
public:
    QFileDialog *imageSaveDialog = nullptr;
    QFileDialog *dataSaveDialog = nullptr;
    SaveDataCfg *saveDataCfg = nullptr;
    QFileDialog *spectraSaveDialog = nullptr;
    // Why the last save slot failed, one "file: reason" per failed file; empty
    // after a save that wrote everything it was asked for. Every save slot
    // returns false exactly when it leaves a reason here.
    QString lastSaveError;
    // The first reference row whose Show button is checked, else 0.
    int firstShownReference() const;

public slots:
    bool saveImage(QString name);
    bool saveImageWNum(QString name, QString tag);
    bool saveAllImages(QString name);
    void showSaveDataDialog();
    bool saveData(QString name);
    bool saveDataAsTiff(QString name, int n);
    bool saveDataAsText(QString name, int n);
    bool saveFlatDark();
    bool saveEachSpectrum(QString name);
    bool saveEachXafsSpectrum(QString name);
    bool saveEachRawSpectrum(QString name);

private:
    void setupSaveDialogs();
    void setupSpectraSaveDialog();
    // The files of one save, each made ready before any is written, so that
    // a save that cannot be made whole writes nothing.
    using PendingFile = FileToSave;
    using PendingFiles = std::vector<PendingFile>;
    // Encodes picture in the format of the file's suffix and adds it to
    // files; false (reported) when there is no picture or no such format.
    bool encodePicture(const QImage &picture, const QString &fileName, PendingFiles &files);
    // Every colour bar saved beside a map or a picture: the bar's thresholds
    // and colours as they stand, labelled bottom..top, the range of what is
    // saved beside it at the moment of the save; added to files as
    // encodePicture adds it.
    bool encodeColorBar(double bottom, double top, const QString &fileName, PendingFiles &files);
    // Adds the selected result map's TIFF, dir/base-n.tif; false (reported)
    // when no map is selected or it has no values.
    bool mapTiffFile(const QString &name, int n, PendingFiles &files);
    // Saves the files all or nothing (saveFiles): each goes to its temporary
    // file first, and they take their names only when all are complete.
    // False (reported) when the save did not happen.
    bool writeFiles(const PendingFiles &files);
    // The files loaded as input, which no save writes over: both image
    // series, the reference rows' spectra and the calibration standard.
    QVector<loadedfiles::Entry> loadedInputFiles() const;
    bool saveBlockSpectra(const QString &name, bool xafs);
    // A save the user started from the window that failed: they are shown
    // what and lastSaveError.
    void noticeSave(bool saved, const QString &what);
    // Reports a file that was not written in the debug output and in
    // lastSaveError; returns false.
    bool saveFailed(const QString &fileName, const QString &reason);
    // --- LCF/MLCF and element area scans (BodyScans.cpp) ---
    // One block spectrum at a time goes through the analysis window to its
    // worker; each answer is recorded into the maps of the running scan and
    // the next block is sent. The two scans share analysisRunning, so at most
    // one runs, and a start while one runs only stops it.
public:
    AreaIterator lcfScan;
    // The maps of the LCF/MLCF scan (not owned): reference row j, map kind i
    // (0 amount, 1 fraction) at j + i*n.
    QVector<Analyzed2DRes *> lcfMaps;
    AreaIterator elemsScan;
    // The maps of the element scan (not owned): element row j, kind k at
    // j + k*n (kinds 0, N, MP, MM, DE, ROI, NROI), then the correlation map
    // and the thresholded correlation map.
    QVector<Analyzed2DRes *> elemsMaps;
    // Stops whichever area scan runs, as its own stop slot does: the maps
    // keep what was recorded and are rendered, no batch statement is
    // released.
    void stopAreaScan();
    // Ends a running area scan that cannot go on (a series it reads was
    // cleared or replaced, the analysis mode changed, the element rows it
    // records into replaced): stopped as above, the reason in the debug output
    // and, when a batch statement waits for this scan, an "Err:" line in the
    // batch log, and the statement is released.
    void cutScanShort(const QString &reason);
    // For the element side, before it replaces its rows: a running element
    // scan is cut short and the element scan's map list is emptied, so that
    // nothing here points at the old rows' maps. An LCF/MLCF scan goes on.
    void releaseElemsMaps();
    // Why the last start slot started no scan, or why the last scan was cut
    // short; empty after a start.
    QString lastScanError;
    // Blocks of the last scan whose answer held a value that is no finite
    // number (a reference that cannot be normalised, a fit without a
    // solution); the maps keep those values.
    int scanNonFiniteBlocks = 0;
    // Writes the "Err:" line of a batch statement whose scan gave values that
    // are no finite number.
    void reportNonFiniteScan(const QString &line);
    // Number of the last scan started and of the last scan that ran to its
    // end: a batch statement is released only by the end of its own scan.
    int scanRun = 0;
    int scanRunEnded = 0;

public slots:
    bool startLCF2DAnalysis();
    void stop2DAnalysis();
    void analyzeASpectrumFinished();
    void recordResForAPoint();
    void generateResImages();
    bool startElems2DAnalysis();
    void stopElems2DAnalysis();
    void analyzeElemsFinished();
    void recordElemsResForAPoint();
    void generateElemsResImages();
    void setupResAnalysisImage();

private:
    enum class ScanKind { None, Lcf, Elems };
    void setupScans();
    // Forgets the maps of the scans before the rows that own them go.
    void dropScanMaps();
    // Checks what a start needs (I1 images, the analysis mode, for the LCF
    // scan a reference row in use and two I1 images at least, an area inside
    // the image); false with lastScanError set.
    bool scanCanStart(ScanKind kind, AreaIterator &it);
    // Resets every map to the area; false with lastScanError set when the
    // memory for one of them cannot be had (the maps are then all empty).
    bool resetScanMaps(const QVector<Analyzed2DRes *> &maps, const AreaIterator &area);
    // "Not enough memory for <maps> of W x H values (the image size)", W x H
    // the map size of area.
    static QString noMemoryForMaps(const QString &maps, const AreaIterator &area);
    // After a start's first block: false when the scan was cut short there.
    bool startedWithItsFirstRow() const;
    void beginScan(ScanKind kind);
    // "Analyze" of the analysis window: starts the scan, or stops the one
    // running; a start that cannot be made is shown in a notice.
    void startFromWindow(ScanKind kind);
    // Builds the spectrum of the iterator's current block and hands it to
    // the analysis window; blocks that cannot be analysed are recorded as
    // zeros and skipped, so that one request is in flight unless the scan
    // has ended.
    void analyzePoint(AreaIterator &it);
    // The raw spectrum of the iterator's current block, with what its
    // normalisation reads (the worker normalises it).
    BlockSample blockSpectrum(const AreaIterator &it);
    // The answer of the block in flight has been recorded: the next block,
    // or the end of the scan.
    void stepScan();
    void endScan();
    void stopScan(bool lcfDebugLine);
    void setScanProgress(double p);
    // Zeros into the LCF maps the current block would have filled.
    void recordZeros();
    ScanKind runningScan = ScanKind::None;
    // Identifier of the request of the block in flight.
    qint64 scanRequestId = 0;
    // Spectra of the blocks after the one in flight, in walk order, built
    // while the worker analyses it: several at a time, so that the image
    // rows they read are still in the cache from one block to the next.
    struct BlockAhead
    {
        int x;
        int y;
        BlockSample spectrum;
    };
    std::deque<BlockAhead> blocksAhead;
    // At the last block built ahead.
    AreaIterator aheadEnd;
    // The raw spectra of the blocks of one row of the walk, built together,
    // and what they were built from: the absorbance kind, the row and the
    // block sizes (a series change drops them, seriesChanged()).
    std::unique_ptr<BlockRowSpectra> scanRows;
    struct ScanRowKey
    {
        bool fluo = false;
        int y = -1;
        int firstX = 0;
        int stepX = 0;
        int blocks = 0;
        int halfW = 0;
        int halfH = 0;
        bool operator==(const ScanRowKey &o) const
        {
            return fluo == o.fluo && y == o.y && firstX == o.firstX && stepX == o.stepX &&
                   blocks == o.blocks && halfW == o.halfW && halfH == o.halfH;
        }
    };
    ScanRowKey scanRowKey;
    // The row begun in scanRows and not yet complete.
    ScanRowKey scanRowBegun;
    // The row of the block at it; false when its centre lies outside the
    // walk's map.
    bool scanRowKeyOf(const AreaIterator &it, ScanRowKey &key, int &k) const;
    // Makes the row of key the one scanRows reads. With stopWhenAnswered, a
    // new row is summed a share at a time, and the work stops (false, to go
    // on later) as soon as the answer to the block in flight has arrived, so
    // that the worker gets its next block at once.
    bool scanRowReady(const ScanRowKey &key, int mapWidth, bool stopWhenAnswered);
    // Block k of the row scanRows reads, the block at it.
    BlockSample rowBlock(const AreaIterator &it, int k);
    // Blocks are built ahead only until the answer to the block in flight
    // has arrived (Analyzer::scanAnswerReady()).
    void buildBlocksAhead(const AreaIterator &it);
    // The block after the one sent, handed to the analysis window to be sent
    // the moment the answer in flight is back, and where it lies.
    void stageNextBlock(const AreaIterator &it);
    // An image of a series was added or the series cleared.
    void seriesChanged();
public:
    // Something the block spectra read, other than the series, has changed:
    // the absorbance kind, the background model of the calibration panel,
    // the energy-shift map or an image's shift. What a running scan built
    // ahead from the old state is dropped and built again when its turn
    // comes, so that each block is the one built at the moment it is sent.
    void scanInputsChanged();
private:
    QPoint stagedAt{-1, -1};
    // Every block of an element scan is sent; a block of the LCF scan when
    // its spectrum has two points or more and a reference row is in use.
    bool blockAnalysable(const BlockSample &s) const;
    void dropBlocksAhead();
    // Also the row spectra: at the start and the end of a scan.
    void dropScanRows();
    // Reference rows and element rows as the scan's map lists were built.
    int lcfRowCount = 0;
    int elemsRowCount = 0;

    // --- Residual-absorption maps and the Fourier correlation
    // (BodyResidual.cpp). Both walk the scan area synchronously in the GUI
    // thread, without the analysis worker.
public:
    // The analysis window's three residual-absorption maps (not owned),
    // taken by each run.
    Analyzed2DRes *raDMutOut = nullptr;
    Analyzed2DRes *raRestOut = nullptr;
    Analyzed2DRes *raRatioOut = nullptr;
    double raFactor = 0;  // multiple of the jump taken from the pre-edge value
    AreaIterator raScan;
    double raEnergy = 0;  // eV

public slots:
    // Reads the energy and the factor from the analysis window, resets its
    // three maps to the scan area and fills them: per block the edge jump
    // (post-edge minus pre-edge line) and the rest (pre-edge line less the
    // factor times the jump) at the energy. Runs to its end; the batch
    // command "analyzer_exec_ra" calls it directly. False when nothing ran,
    // with lastScanError set when there was no memory for the maps or for
    // the spectra of a row of blocks (the maps are then empty; a start from
    // the window shows a notice).
    bool startRA2DAnalysis();
    // The ratio map from the rest and dmut maps, then the three renderings;
    // the display's result map becomes the analysis window's selected one.
    void generateRAResImage();
    // Debug output only: for every Fourier component of the blocks' raw
    // spectra, how its magnitude over the area correlates with the first I1
    // image's box sums ("Res" lines). Without the memory for the spectra of
    // a row of blocks there are none, and the window shows a notice.
    void execFourierA();

private:
    void setupResidual();
    // Fills the residual-absorption maps over raScan; false, with the maps
    // emptied and lastScanError set, without the memory for a row's spectra.
    bool execRA2DAnalysis();
};

#endif
