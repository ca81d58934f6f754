// The main window: construction, wiring of its panels and tool windows, and
// shut-down.
#include "Body.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QFileDialog>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <cmath>

#include "AnalyzeProc.h"
#include "Analyzer.h"
#include "BatchCtrl.h"
#include "BatchDispatcher.h"
#include "CalibCtrl.h"
#include "CmdLine.h"
#include "ColorBar.h"
#include "ColorScale.h"
#include "CrossSView.h"
#include "ElementTables.h"
#include "ImgDispA.h"
#include "LoadTiff.h"
#include "Notice.h"
#include "LoadedFiles.h"
#include "EOFSetup.h"
#include "SaveDataCfg.h"
#include "ScreenFit.h"
#include "ScreenPixel.h"
#include "SelectDataFiles.h"
#include "ui_SelectDataFiles.h"
#include "Tavrix.h"
#include "TextUtil.h"
#include "TiffData.h"
#include "VPushButton.h"

Body::Body(QWidget *parent)
    : QMainWindow(parent)
{
    loadVictoreenTable();

    // Types that travel through queued connections between the threads.
    qRegisterMetaType<XafsSpectrum>("XafsSpectrum");
    AnalyzeProc::registerMetaTypes();
    qRegisterMetaType<CmdLine>("CmdLine");
    qRegisterMetaType<TiffData *>("TiffData*");

    ui.setupUi(this);
    // The window opens within its screen; where the screen is smaller than
    // the panels, they scroll.
    ScreenFit::install(this, ui.BodyScroll);
    mainColorBar = ui.CBar;
    ui.CBarAll->setText(tr("Set All"));
    connect(ui.CBar, SIGNAL(cBarUpdating()), this, SLOT(cBarUpdating()));
    connect(ui.CBarAll, SIGNAL(clicked()), this, SLOT(cBarUpdated()));
    viewGroup.addButton(ui.ShowData, 0);
    viewGroup.addButton(ui.ShowI0, 1);
    viewGroup.addButton(ui.ShowShiftMap, 2);
    viewGroup.addButton(ui.ShowResAnalysis, 3);
    imageW = imageH = -1;
    shiftMap.setNo(0);
    ui.HCross->orientation = 0;
    ui.VCross->orientation = 1;

    setupBatch();
    setupDataFiles();
    setupViewConnections();
    setupCalibCtrl();
    setupTavrix();
    setupAnalyzer();
    setupScans();
    setupResultSelection();
    setupResidual();
    setupSaveDialogs();
    setupSpectraSaveDialog();
    setupProcButtons();
    setupImgProc();
    connect(ui.CheckVals, SIGNAL(clicked()), this, SLOT(showAnalyzedVals()));
}

Body::~Body()
{
    // No save asks for the loaded files of a window that is going.
    loadedfiles::remove(this);
    // Stop the workers before anything they use goes away: a loader stops
    // the run it is reading once its runs are outdated.
    i1Loader->dropEarlierRuns();
    i0Loader->dropEarlierRuns();
    for (QThread *t : {batchThread, i1Thread, i0Thread})
        t->quit();
    for (QThread *t : {batchThread, i1Thread, i0Thread})
        t->wait();
    // Images handed over but not yet delivered are freed, not shown.
    shuttingDown = true;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    delete i1Loader;
    delete i0Loader;
    delete batchDispatcher;
    delete i1Thread;
    delete i0Thread;
    delete batchThread;
    deleteTiffDataList(i1Images);
    deleteTiffDataList(i0Images);
    qDeleteAll(childWindows);
    childWindows.clear();
    // The analysis window stops its own analysis thread first; the scans
    // forget the maps of its rows before they go.
    dropScanMaps();
    delete analyzer;
    analyzer = nullptr;
    delete imageSaveDialog;
    delete dataSaveDialog;
    delete spectraSaveDialog;
    delete saveDataCfg;
    delete batchCtrl;
    delete calibCtrl;
    calibCtrl = nullptr;
    if (mainColorBar == ui.CBar)
        mainColorBar = nullptr;
}

void Body::closeEvent(QCloseEvent *event)
{
    emit finishing();
    event->accept();
}

// Tool windows that are not part of this build yet would have their
// buttons disabled here; every tool of the main window and of the analysis
// window is built.
void Body::setupDataFiles()
{
    ui.SelectI1Files->ui->Select->setText(tr("I1 Data"));
    ui.SelectI1Files->eofSetup->setWindowTitle(tr("I1 Data"));
    ui.SelectI0Files->ui->Select->setText(tr("I0 Data"));
    ui.SelectI0Files->eofSetup->setWindowTitle(tr("I0 Data"));

    auto startLoader = [this](QThread *&thread, LoadTiff *&loader, void (Body::*load)(QStringList, int, int, int),
                              void (Body::*loaded)(TiffData *, int, int),
                              void (Body::*unreadable)(const QString &, const QString &, int),
                              void (Body::*finished)()) {
        thread = new QThread;
        loader = new LoadTiff;
        loader->moveToThread(thread);
        connect(this, load, loader, &LoadTiff::loadTiffs);
        connect(loader, &LoadTiff::loaded, this, loaded);
        connect(loader, &LoadTiff::unreadable, this, unreadable);
        // The main window takes the finished state, then tells a batch
        // statement that waits for this run that it is done.
        connect(loader, &LoadTiff::finishLoadFiles, this, finished);
        thread->start(QThread::InheritPriority);
    };
    startLoader(i1Thread, i1Loader, &Body::loadI1Files, &Body::loadedI1, &Body::unreadableI1, &Body::i1LoadFinished);
    startLoader(i0Thread, i0Loader, &Body::loadI0Files, &Body::loadedI0, &Body::unreadableI0, &Body::i0LoadFinished);
    latestShow = new QTimer(this);
    latestShow->setSingleShot(true);
    // About as often as the eye follows.
    latestShow->setInterval(40);
    connect(latestShow, &QTimer::timeout, this, &Body::showLatestArrived);

    // Files chosen in a selector: a choice that loads nothing is shown to
    // the user.
    auto chosen = [this](bool i1) {
        return [this, i1](const QStringList &files, bool clearFirst) {
            if (i1)
                readI1Files(files, clearFirst);
            else
                readI0Files(files, clearFirst);
            if (!lastLoadError.isEmpty())
                Notice::failure(this, tr("Nothing was loaded into the %1 series.").arg(i1 ? "I1" : "I0"),
                                lastLoadError);
        };
    };
    connect(ui.SelectI1Files, &SelectDataFiles::filesSelected, this, chosen(true));
    connect(ui.SelectI0Files, &SelectDataFiles::filesSelected, this, chosen(false));
    connect(ui.SelectI1Files, &SelectDataFiles::clear, this, &Body::clearI1Files);
    connect(ui.SelectI0Files, &SelectDataFiles::clear, this, &Body::clearI0Files);
    connect(ui.SelectI1Files, SIGNAL(currentIndexChanged( int )), this, SLOT(showData( int )));
}

void Body::setupViewConnections()
{
    connect(ui.ShowData, SIGNAL(toggled( bool )), this, SLOT(selectedDataI0( bool )));
    connect(ui.Prev, SIGNAL(clicked()), this, SLOT(prev()));
    connect(ui.Next, SIGNAL(clicked()), this, SLOT(next()));
    connect(ui.SeekBar, SIGNAL(sliderMoved( int )), this, SLOT(sliderMoved( int )));
    // Qt reports only drags by sliderMoved: a click on the track, a key or
    // the wheel moves the slider by an action. Each is taken as a drag to
    // the new position (a drag itself is taken once, by sliderMoved).
    connect(ui.SeekBar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderMove && ui.SeekBar->isSliderDown())
            return;
        sliderMoved(ui.SeekBar->sliderPosition());
    });
    // The box half widths are read at each use: the red box shows a typed
    // value at once, and the spectrum and profiles under the cursor follow
    // on Return (or Enter). Leaving the field otherwise brings the mouse
    // back over the display, which shows them anew. (Not editingFinished:
    // the field's focus-out while the window is destroyed sends it too.)
    for (QLineEdit *e : {ui.HWidth, ui.VWidth}) {
        connect(e, &QLineEdit::textChanged, ui.dispA, QOverload<>::of(&QWidget::update));
        connect(e, &QLineEdit::returnPressed, this, &Body::boxSizeChanged);
    }
    connect(ui.ZoomIn, SIGNAL(clicked()), ui.dispA, SLOT(setViewWAsSelectedArea()));
    connect(ui.ResetScale, SIGNAL(clicked()), ui.dispA, SLOT(resetImageViewWindow()));
    connect(ui.dispA, SIGNAL(mouseMoved( double, double )), this, SLOT(showXafsSpectrum( double, double )));
    connect(ui.dispA, SIGNAL(drawImage2( QPainter * )), this, SLOT(draw( QPainter * )));
    connect(ui.dispA, SIGNAL(mouseMoved0()), this, SLOT(onMouseMovedInDispA()));
    connect(ui.ShowShiftMap, &QRadioButton::toggled, this, &Body::showShiftMap);
    connect(ui.ShowResAnalysis, &QRadioButton::toggled, this, &Body::showResAnalysis);
}

void Body::setupTavrix()
{
    plotWindow = new Tavrix;
    plotWindow->setWindowTitle(tr("Spectrum at the position"));
    plotWindow->show();
    childWindows << plotWindow;
    connect(ui.ShowTavrix, &QPushButton::clicked, plotWindow, &Tavrix::show);
}

void Body::setupProcButtons()
{
    connect(ui.DeGlitch, &QPushButton::clicked, this, &Body::deglitch);
    connect(ui.ShowProcImg, &QCheckBox::toggled, this, &Body::showProcImg);
    connect(ui.NormalizeEShift, &QPushButton::clicked, this, &Body::normalizeEShift);
    showProcBoxOfSelected();
}

// ---------------------------------------------------------------------------
