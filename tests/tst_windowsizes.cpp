// Every window of the program opens within its screen's available area, and
// fits a screen of 1366 x 768, the most common laptop screen: its minimum
// size and the size it opens with there leave room for a task bar and the
// window frame, every control in it can be reached (scroll areas scroll
// where the content is larger), and the fields of the analysis window's
// element rows keep their widths instead of being drawn over each other.
#include <QtTest>
#include <QAbstractScrollArea>
#include <QFileDialog>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>
#include <memory>

#include "Analyzer.h"
#include "BatchCtrl.h"
#include "BatchRun.h"
#include "Body.h"
#include "CalibCtrl.h"
#include "EOFSetup.h"
#include "ElemCtrl.h"
#include "InitGlobals.h"
#include "PanelCheck.h"
#include "SaveDataCfg.h"
#include "ScreenFit.h"
#include "SelectDataFiles.h"
#include "Tavrix.h"
#include "TestWait.h"

namespace {

// A screen of 1366 x 768 less a task bar of 48 pixels (the taller of the
// usual ones: a Windows task bar; a desktop's top bar takes 27 to 32).
const QRect smallScreen(0, 0, 1366, 768 - 48);
// The window frame taken there: a title bar of 30 pixels and borders of 4
// (the frame a window opening on such a screen is fitted with).
const QMargins frame(4, 30, 4, 4);
// What is left for a window's own area: 1358 x 686.
const QSize room(smallScreen.width() - frame.left() - frame.right(),
                 smallScreen.height() - frame.top() - frame.bottom());

bool fitsRoom(const QSize &s)
{
    return s.width() <= room.width() && s.height() <= room.height();
}

QString text(const QSize &s)
{
    return QStringLiteral("%1 x %2").arg(s.width()).arg(s.height());
}

// Widgets inside window that cannot be reached: one that reaches outside
// its parent, unless its parent is the content of a scroll area, which
// scrolls it into view; in a direction in which the area does not scroll,
// the content must fit the area's viewport.
QStringList unreachable(QWidget *window)
{
    QStringList out;
    for (QWidget *c : window->findChildren<QWidget *>()) {
        if (!c->isVisibleTo(window) || c->isWindow())
            continue;
        QWidget *p = c->parentWidget();
        if (!p)
            continue;
        auto *area = p->parentWidget() ? qobject_cast<QScrollArea *>(p->parentWidget()->parentWidget()) : nullptr;
        if (area && area->widget() == c) {
            const QSize view = area->viewport()->size();
            if ((area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && c->width() > view.width())
                || (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && c->height() > view.height()))
                out << c->objectName() + " (cut off by " + area->objectName() + ")";
            continue;
        }
        if (qobject_cast<QAbstractScrollArea *>(p) || qobject_cast<QAbstractScrollArea *>(p->parentWidget()))
            continue; // a scroll area's own bars and viewport
        if (!p->rect().contains(c->geometry()))
            out << c->objectName() + " (outside " + p->objectName() + ")";
    }
    return out;
}

// Lets pending layout requests and resizes settle.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// The name of an element row (Fe-K).
QString rowName(const ElemCtrl *row)
{
    return row->findChild<QLineEdit *>(QStringLiteral("Name"))->text();
}

// The screen size of the X server this run was started on by
// analysisWindowOnScreensOfEverySize ("1920x1080"); empty in the ordinary
// offscreen run.
QString xScreen()
{
    return qEnvironmentVariable("KORVELIN_X_SCREEN");
}

bool onXScreen()
{
    return !xScreen().isEmpty();
}

// An X server of the test's own (Xvfb) with a screen of a given size, a
// window manager (openbox) on it when asked, and a child run of one of this
// test's functions there. Xvfb picks a free display itself and tells it
// (-displayfd), so runs side by side never race for one. Every process is
// ended when this goes, also when a check fails or a wait runs out, so
// that nothing is left running or waited for.
class XScreen
{
public:
    ~XScreen()
    {
        for (QProcess *p : {&child, &wm, &server})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }

    // Starts the server (and openbox when windowManager); false, with the
    // reason in why, when it did not start.
    bool start(const QSize &size, bool windowManager, QString &why)
    {
        this->size = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        server.setProcessChannelMode(QProcess::SeparateChannels);
        server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                              QStringLiteral("-screen"), QStringLiteral("0"), this->size + "x24",
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server.waitForStarted()) {
            why = "Xvfb did not start: " + server.errorString();
            return false;
        }
        // The display number arrives once the server takes connections.
        QByteArray number;
        QElapsedTimer t;
        t.start();
        while (!number.contains('\n') && server.state() == QProcess::Running && t.elapsed() < testwait::boundMs)
            if (server.waitForReadyRead(1000))
                number += server.readAllStandardOutput();
        if (!number.contains('\n')) {
            why = "Xvfb gave no display: " + QString::fromLocal8Bit(server.readAllStandardError());
            return false;
        }
        display = ":" + QString::fromLatin1(number.trimmed());
        if (windowManager) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), display);
            wm.setProcessEnvironment(env);
            wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            wm.setStandardOutputFile(QProcess::nullDevice());
            wm.start(QStringLiteral("openbox"), QStringList());
            if (!wm.waitForStarted()) {
                why = "openbox did not start: " + wm.errorString();
                return false;
            }
        }
        return true;
    }

    // Runs function (with its data tag) in a child on this screen; false,
    // with the child's output in out, when it did not pass.
    bool run(const QString &function, QString &out)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVELIN_X_SCREEN"), size);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        // The X libraries keep caches to the end of the process, which the
        // leak checker would report; this run's own objects are those of
        // the offscreen run, checked there.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {function});
        // A child under the sanitizers on a busy machine: its waits are the
        // suite's, each well within this one.
        const bool ended = child.waitForStarted() && child.waitForFinished(4 * testwait::boundMs);
        out = QString::fromLocal8Bit(child.readAll());
        if (!ended) {
            out += "\n(the run on the X screen did not end)";
            return false;
        }
        const QString name = function.section(QLatin1Char(':'), 0, 0);
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
               && out.contains(QStringLiteral("PASS   : TstWindowSizes::") + name + QLatin1Char('('));
    }

private:
    QProcess server, wm, child;
    QString size, display;
};

// Runs function on an X screen of size (with a window manager when asked)
// in a child; skips where Xvfb (or openbox) is not installed.
#define RUN_ON_X_SCREEN(size, windowManager, function)                                                         \
    do {                                                                                                        \
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()                                    \
            || ((windowManager) && QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()))        \
            QSKIP("Xvfb and openbox are needed");                                                               \
        XScreen x;                                                                                              \
        QString why, out;                                                                                       \
        QVERIFY2(x.start(size, windowManager, why), qPrintable(why));                                           \
        QVERIFY2(x.run(function, out), qPrintable(out));                                                        \
    } while (false)

} // namespace

using WindowOf = std::function<QWidget *()>;
Q_DECLARE_METATYPE(WindowOf)

class TstWindowSizes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void fittedGeometry_data();
    void fittedGeometry();
    void windowsFitSmallScreen_data();
    void windowsFitSmallScreen();
    void growingAnalysisWindowStaysOnScreen();
    void fileDialogsFitSmallScreen();
    void analysisWindowOnScreensOfEverySize_data();
    void analysisWindowOnScreensOfEverySize();
    void resizedWindowKeepsItsSize_data();
    void resizedWindowKeepsItsSize();
    void shownAgainWithItsFrame();

private:
    void checkElementRows(Analyzer *a);

    Body *body = nullptr;
    Analyzer *plainAnalyzer = nullptr;
    // Window sizes as constructed, before any show fitted them.
    QHash<QWidget *, QSize> built;
};

void TstWindowSizes::initTestCase()
{
    initGlobals();
    // Under an X server of a given screen size only the function named runs.
    if (onXScreen())
        return;
    body = new Body;
    plainAnalyzer = new Analyzer;
    // The element rows as a batch statement sets them.
    QVERIFY(batchrun::run(*body, "analyzer_target_elements Fe,Mn"));
    QCOMPARE(body->analyzer->elems.size(), 2);
    for (QWidget *w : QApplication::topLevelWidgets())
        built.insert(w, w->size());
}

void TstWindowSizes::cleanupTestCase()
{
    delete plainAnalyzer;
    delete body;
}

// Where a window of a given size and place opens in an available area.
void TstWindowSizes::fittedGeometry_data()
{
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    const QRect screen(0, 0, 1366, 720);
    QTest::newRow("fits: stays") << QRect(100, 100, 400, 300) << QSize() << QSize() << screen
                                 << QRect(100, 100, 400, 300);
    QTest::newRow("content wants more: grows") << QRect(100, 100, 400, 300) << QSize(600, 350) << QSize()
                                               << screen << QRect(100, 100, 600, 350);
    QTest::newRow("taller than the screen: shrinks, title bar on it")
        << QRect(0, 0, 937, 944) << QSize() << QSize() << screen << QRect(4, 30, 937, 686);
    QTest::newRow("content wider than the screen: as wide as it allows")
        << QRect(0, 0, 937, 499) << QSize(2062, 551) << QSize() << screen << QRect(4, 30, 1358, 551);
    QTest::newRow("off the right and the bottom: moved in")
        << QRect(1200, 600, 400, 300) << QSize() << QSize() << screen << QRect(962, 416, 400, 300);
    QTest::newRow("task bar above: moved below it")
        << QRect(10, 0, 300, 200) << QSize() << QSize() << QRect(0, 32, 1366, 736) << QRect(10, 62, 300, 200);
    QTest::newRow("minimum larger than the screen: kept, top left on it")
        << QRect(50, 50, 500, 500) << QSize() << QSize(1500, 800) << screen << QRect(4, 30, 1500, 800);
}

void TstWindowSizes::fittedGeometry()
{
    QFETCH(QRect, geometry);
    QFETCH(QSize, wanted);
    QFETCH(QSize, minimum);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(ScreenFit::fitted(geometry, wanted, minimum, frame, available), expected);
}

void TstWindowSizes::windowsFitSmallScreen_data()
{
    QTest::addColumn<WindowOf>("window");
    QTest::addColumn<bool>("elementRows");
    Body *b = body;
    QTest::newRow("main window") << WindowOf([b] { return b; }) << false;
    QTest::newRow("analysis window") << WindowOf([this] { return plainAnalyzer; }) << false;
    QTest::newRow("analysis window, element rows Fe,Mn") << WindowOf([b] { return b->analyzer; }) << true;
    QTest::newRow("spectrum plot") << WindowOf([b] { return b->plotWindow; }) << false;
    QTest::newRow("analysis plot") << WindowOf([b] { return b->analyzer->view; }) << false;
    QTest::newRow("batch window") << WindowOf([b] { return b->batchCtrl; }) << false;
    QTest::newRow("calibration panel") << WindowOf([b] { return b->calibCtrl; }) << false;
    QTest::newRow("save configuration") << WindowOf([b] { return b->saveDataCfg; }) << false;
    QTest::newRow("image alignment") << WindowOf([b] { return &b->imgProc; }) << false;
    QTest::newRow("I1 energy setup") << WindowOf([b] { return b->ui.SelectI1Files->eofSetup; }) << false;
    QTest::newRow("I0 energy setup") << WindowOf([b] { return b->ui.SelectI0Files->eofSetup; }) << false;
}

void TstWindowSizes::windowsFitSmallScreen()
{
    QFETCH(WindowOf, window);
    QFETCH(bool, elementRows);
    QWidget *w = window();
    QVERIFY(w->isWindow());

    // Opened on a screen of 1366 x 768 (its frame not known yet), from the
    // size it was built with, it fits.
    w->resize(built.value(w, w->size()));
    ScreenFit::fitInto(w, smallScreen);
    const QSize opened = w->size();
    QVERIFY2(fitsRoom(opened), qPrintable("opens " + text(opened) + ", room " + text(room)));

    // Shown on the test's own screen (offscreen: 800 x 600), it opens inside
    // that screen's available area, frame included.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    settle();
    const QRect available = w->screen()->availableGeometry();
    QVERIFY2(available.contains(w->frameGeometry()),
             qPrintable(QStringLiteral("opened at %1 x %2 + %3 + %4 on a screen of %5")
                            .arg(w->width()).arg(w->height()).arg(w->x()).arg(w->y()).arg(text(available.size()))));

    // Its minimum size leaves room for the frame and a task bar on a screen
    // of 1366 x 768.
    const QSize minimum = w->minimumSize().expandedTo(w->minimumSizeHint());
    QVERIFY2(fitsRoom(minimum), qPrintable("minimum size " + text(minimum) + ", room " + text(room)));

    // At the size it opens with there, every control can be reached and
    // none is cut.
    w->resize(opened);
    settle();
    QCOMPARE(w->size(), opened);
    QCOMPARE(unreachable(w).join(", "), QString());
    QCOMPARE(PanelCheck::clippedChildren(w).join(", "), QString());
    if (elementRows) {
        checkElementRows(static_cast<Analyzer *>(w));
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(PanelCheck::saveShot(w, "window-" + QString(QTest::currentDataTag()).replace(QRegularExpression("\\W+"), "-")));
    w->hide();
}

// The element rows keep the widths of their fields, which lie side by
// side, none over another: where the window is narrower, the rows scroll.
void TstWindowSizes::checkElementRows(Analyzer *a)
{
    QCOMPARE(a->elems.size(), 2);
    for (ElemCtrl *row : qAsConst(a->elems)) {
        QVERIFY2(row->width() >= row->minimumSizeHint().width(),
                 qPrintable(QStringLiteral("row %1 is %2 wide, needs %3")
                                .arg(rowName(row)).arg(row->width()).arg(row->minimumSizeHint().width())));
        QList<QWidget *> fields;
        for (QWidget *c : row->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (c->isVisibleTo(row) && (qobject_cast<QLineEdit *>(c) || qobject_cast<QLabel *>(c)
                                        || qobject_cast<QAbstractButton *>(c)))
                fields << c;
        QVERIFY(fields.size() > 20);
        for (QWidget *f : qAsConst(fields)) {
            if (auto *e = qobject_cast<QLineEdit *>(f))
                QVERIFY2(e->width() >= e->minimumWidth(), qPrintable(e->objectName() + " squeezed"));
            else
                QVERIFY2(f->width() >= f->minimumSizeHint().width(), qPrintable(f->objectName() + " squeezed"));
        }
        for (int i = 0; i < fields.size(); ++i)
            for (int j = i + 1; j < fields.size(); ++j)
                QVERIFY2(!fields[i]->geometry().intersects(fields[j]->geometry()),
                         qPrintable(QStringLiteral("%1: %2 and %3 overlap")
                                        .arg(rowName(row), fields[i]->objectName(), fields[j]->objectName())));
    }
}

// Reference and element rows added while the analysis window is shown
// grow it within its screen, not past it.
void TstWindowSizes::growingAnalysisWindowStaysOnScreen()
{
    Analyzer a;
    a.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a));
    for (int i = 0; i < 12; ++i)
        QTest::mouseClick(a.ui.AddRef, Qt::LeftButton);
    a.setTargetElements("Fe Mn Cu Zn Ni Co Cr Ti");
    settle();
    QCOMPARE(a.refs.size(), 16);
    QCOMPARE(a.elems.size(), 8);
    const QRect available = a.screen()->availableGeometry();
    QVERIFY2(available.contains(a.frameGeometry()),
             qPrintable("grew to " + text(a.size()) + " on a screen of " + text(available.size())));
    const QSize minimum = a.minimumSize().expandedTo(a.minimumSizeHint());
    QVERIFY2(fitsRoom(minimum), qPrintable("minimum size " + text(minimum)));
    QCOMPARE(unreachable(&a).join(", "), QString());
    QVERIFY(PanelCheck::saveShot(&a, "window-analysis-grown"));
}

// Qt's own file dialogs, which the windows open, fit as well.
void TstWindowSizes::fileDialogsFitSmallScreen()
{
    int dialogs = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *d = qobject_cast<QFileDialog *>(w);
        if (!d)
            continue;
        ++dialogs;
        const QSize minimum = d->minimumSize().expandedTo(d->minimumSizeHint());
        QVERIFY2(fitsRoom(minimum) && fitsRoom(d->size()),
                 qPrintable(d->windowTitle() + ": " + text(d->size()) + ", minimum " + text(minimum)));
    }
    QVERIFY(dialogs >= 8);
}

// The analysis window with element rows, opened on a real X screen (Xvfb,
// no window manager) of a given size: where the screen has room, it opens
// wide enough to show the element rows whole, without a sideways scroll
// bar; where it has not, it fits the screen and the rows scroll. The
// offscreen screen of the tests is 800 x 600, so each size runs this
// function again in a child on an X server of its own.
void TstWindowSizes::analysisWindowOnScreensOfEverySize_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1920 x 1080") << QSize(1920, 1080);
    QTest::newRow("1600 x 900") << QSize(1600, 900);
    QTest::newRow("1366 x 768") << QSize(1366, 768);
}

void TstWindowSizes::analysisWindowOnScreensOfEverySize()
{
    QFETCH(QSize, screen);
    const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
    if (!onXScreen()) {
        RUN_ON_X_SCREEN(screen, false, "analysisWindowOnScreensOfEverySize:" + QString(QTest::currentDataTag()));
        return;
    }
    if (xScreen() != size)
        QSKIP("another screen size");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Analyzer a;
    a.setTargetElements("Fe Mn");
    a.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a, testwait::boundMs));
    settle();
    const QRect available = a.screen()->availableGeometry();
    QCOMPARE(available.size(), screen);
    QVERIFY2(available.contains(a.frameGeometry()),
             qPrintable("opened " + text(a.size()) + " on " + text(screen)));
    const QSize room(available.width() - ScreenFit::assumedFrame.left() - ScreenFit::assumedFrame.right(),
                     available.height() - ScreenFit::assumedFrame.top() - ScreenFit::assumedFrame.bottom());
    auto *rows = a.findChild<QScrollArea *>(QStringLiteral("AElemScroll"));
    QVERIFY(rows);
    // The window is as much narrower than it would show the rows whole as
    // the rows scroll sideways.
    const int sideways = rows->horizontalScrollBar()->maximum();
    const int whole = a.width() + sideways;
    const QString opened = "opened " + text(a.size()) + " on " + text(screen) + ", the element rows scroll "
                           + QString::number(sideways) + " px (whole at " + QString::number(whole) + " px)";
    qInfo("%s", qPrintable(opened));
    if (whole <= room.width()) {
        QVERIFY2(sideways == 0, qPrintable(opened));
        checkElementRows(&a);
    } else {
        QVERIFY2(a.width() == room.width(), qPrintable(opened));
    }
    QVERIFY(PanelCheck::saveShot(&a, "window-analysis-x-" + size));
}

// A window that the user resized, closed and opened again keeps the size
// the user gave it, where it once opened larger to show its whole content.
void TstWindowSizes::resizedWindowKeepsItsSize_data()
{
    QTest::addColumn<WindowOf>("window");
    QTest::addColumn<QSize>("resizedTo");
    QTest::newRow("analysis window") << WindowOf([] {
        auto *a = new Analyzer;
        a->setTargetElements("Fe Mn");
        return a;
    }) << QSize(600, 300);
    QTest::newRow("batch window") << WindowOf([] { return new BatchCtrl; }) << QSize(500, 450);
}

void TstWindowSizes::resizedWindowKeepsItsSize()
{
    if (onXScreen())
        QSKIP("runs offscreen");
    QFETCH(WindowOf, window);
    QFETCH(QSize, resizedTo);
    std::unique_ptr<QWidget> w(window());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    settle();
    const QSize opened = w->size();
    const QSize kept = resizedTo.expandedTo(w->minimumSize());
    QVERIFY2(kept.width() < opened.width() || kept.height() < opened.height(),
             qPrintable("opened " + text(opened) + ", already as small as " + text(kept)));
    w->resize(resizedTo);
    settle();
    QCOMPARE(w->size(), kept);
    w->hide();
    settle();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    settle();
    QVERIFY2(w->size() == kept, qPrintable("resized to " + text(kept) + ", shown again at " + text(w->size())));
    // Content added while hidden grows it again where it grew.
    if (auto *a = qobject_cast<Analyzer *>(w.get())) {
        w->hide();
        a->setTargetElements("Fe Mn Cu Zn");
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        settle();
        QVERIFY2(w->height() > kept.height(), qPrintable("shown with more rows at " + text(w->size())));
        QCOMPARE(w->width(), kept.width());
    }
}

// A window taller than its screen, shown again after the window manager
// framed it, stays within the screen with the frame it was given (which
// may differ from the frame assumed before a window is first mapped).
void TstWindowSizes::shownAgainWithItsFrame()
{
    if (!onXScreen()) {
        RUN_ON_X_SCREEN(QSize(1366, 768), true, QString("shownAgainWithItsFrame"));
        return;
    }
    Analyzer a;
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(a.ui.AddRef, Qt::LeftButton);
    a.setTargetElements("Fe Mn");
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    for (int shown = 1; shown <= 3; ++shown) {
        a.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a, testwait::boundMs));
        // The window manager frames the window once it is mapped, and may
        // move it after; the place is taken once it has held for 300 ms.
        QVERIFY2(QTest::qWaitFor([&a] { return !a.windowHandle()->frameMargins().isNull(); }, testwait::boundMs),
                 "no window manager framed the window");
        QRect last;
        QElapsedTimer held;
        held.start();
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         settle();
                         const QRect now = a.geometry().marginsAdded(a.windowHandle()->frameMargins());
                         if (now != last) {
                             last = now;
                             held.restart();
                         }
                         return held.elapsed() >= 300;
                     },
                     testwait::boundMs),
                 "the window kept moving");
        const QMargins f = a.windowHandle()->frameMargins();
        const QString where = QStringLiteral("shown %1 times: at %2 x %3 + %4 + %5, frame %6 %7 %8 %9, screen %10")
                                  .arg(shown).arg(a.width()).arg(a.height()).arg(a.x()).arg(a.y())
                                  .arg(f.left()).arg(f.top()).arg(f.right()).arg(f.bottom())
                                  .arg(text(available.size()));
        qInfo("%s", qPrintable(where));
        QVERIFY2(available.contains(a.geometry().marginsAdded(f)), qPrintable(where));
        a.hide();
        settle();
    }
}

QTEST_MAIN(TstWindowSizes)
#include "tst_windowsizes.moc"
