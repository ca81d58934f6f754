// The image loader worker in a real thread: which files of a list it reads,
// the order in which images and the end of a run arrive, the busy flag, and
// a new selection replacing a series that is still loading.
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

#include <system_error>
#include <thread>

#include <pthread.h>

#include "EOFSetup.h"
#include "HeldFile.h"
#include "MessageCapture.h"
#include "LoadTiff.h"
#include "SelectDataFiles.h"
#include "TiffData.h"
#include "TiffWriter.h"
#include "ui_EngOfFilesSetup.h"
#include "ui_SelectDataFiles.h"

// The receiving side as the main window has it: every image the loader
// delivers joins the series with the energy its selector gives it.
class Series : public QObject
{
    Q_OBJECT
public:
    Series(LoadTiff *loader, SelectDataFiles *selector) : loader(loader), selector(selector)
    {
        connect(this, &Series::loadFiles, loader, &LoadTiff::loadTiffs);
        connect(loader, &LoadTiff::loaded, this, &Series::onLoaded);
        connect(loader, &LoadTiff::finishLoadFiles, this, &Series::onFinished);
    }
    ~Series() override { deleteTiffDataList(images); }

    void replace()
    {
        deleteTiffDataList(images);
        selector->clearFiles();
        loader->dropEarlierRuns();
    }

    LoadTiff *loader;
    SelectDataFiles *selector;
    QVector<TiffData *> images;
    QStringList events; // "L<index>" per image joined, "F" per finished run
    int finishes = 0;
    bool busyAtFinish = true;

signals:
    void loadFiles(QStringList files, int skip, int cutFirst, int cutLast);

private slots:
    void onLoaded(TiffData *image, int index, int run)
    {
        if (!loader->acceptImage(image, run))
            return;
        image->energy = selector->addFile(image->fileName, index);
        images.append(image);
        events << QStringLiteral("L%1").arg(index);
    }
    void onFinished()
    {
        busyAtFinish = loader->busy.load();
        ++finishes;
        events << QStringLiteral("F");
    }
};

class TestLoadTiff : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void runs_data();
    void runs();
    void busyWhileRunning();
    void newSelectionDropsRunningSeries();
    void addedRunQueuedBeforeNewSelectionIsDropped();
    void severalFilesReadAtOnceDeliveredInOrder();
    void oneReaderReadsInOrder();
    void readersThatCannotStart_data();
    void readersThatCannotStart();

private:
    // Writes count 8 x 4 TIFFs named <prefix>NN.tif whose pixels are
    // base + NN; the files listed in corrupt are cut to a bare header.
    QStringList makeFiles(const QString &prefix, int count, quint16 base,
                          const QList<int> &corrupt = {});
    // A file that holds the worker reading it until released (then it is
    // unreadable).
    std::unique_ptr<HeldFile> makeHeld(const QString &name);

    QTemporaryDir *dir = nullptr;
    QThread *thread = nullptr;
    LoadTiff *loader = nullptr;
    SelectDataFiles *selector = nullptr;
    Series *series = nullptr;
};

void TestLoadTiff::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    thread = new QThread;
    loader = new LoadTiff;
    loader->moveToThread(thread);
    thread->start();
    selector = new SelectDataFiles;
    // Energies from the file's index: 8000 eV and 10 eV per file.
    EOFSetup *e = selector->eofSetup;
    e->ui->FromFileNum->setChecked(true);
    e->ui->EvenInEnergy->setChecked(true);
    e->ui->Start->setText("8000");
    e->ui->Delta->setText("10");
    series = new Series(loader, selector);
}

void TestLoadTiff::cleanup()
{
    thread->quit();
    QVERIFY(thread->wait(20000));
    delete series;
    delete loader;
    delete thread;
    delete selector;
    delete dir;
}

QStringList TestLoadTiff::makeFiles(const QString &prefix, int count, quint16 base,
                                    const QList<int> &corrupt)
{
    QStringList files;
    TiffWriter writer;
    for (int i = 0; i < count; ++i) {
        const QString name = dir->filePath(QStringLiteral("%1%2.tif").arg(prefix).arg(i, 2, 10, QLatin1Char('0')));
        if (!writer.writeConstant(name, 8, 4, quint16(base + i)))
            qFatal("cannot write %s", qPrintable(name));
        if (corrupt.contains(i)) {
            QFile f(name);
            if (!f.resize(20))
                qFatal("cannot cut %s", qPrintable(name));
        }
        files << name;
    }
    return files;
}

std::unique_ptr<HeldFile> TestLoadTiff::makeHeld(const QString &name)
{
    std::unique_ptr<HeldFile> held(new HeldFile(dir->filePath(name)));
    if (!held->ok())
        qFatal("cannot write %s", qPrintable(held->path()));
    return held;
}

void TestLoadTiff::runs_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("skip");
    QTest::addColumn<int>("cutFirst");
    QTest::addColumn<int>("cutLast");
    QTest::addColumn<QList<int>>("corrupt");
    QTest::addColumn<QList<int>>("expected");
    // The corrupt files of the run, said to be unreadable (in order).
    QTest::addColumn<QList<int>>("unreadable");

    QTest::newRow("skip 3, cut first 1, cut last 2") << 10 << 3 << 1 << 2 << QList<int>{} << QList<int>{1, 4, 7}
                                                     << QList<int>{};
    QTest::newRow("same with file 4 corrupt") << 10 << 3 << 1 << 2 << QList<int>{4} << QList<int>{1, 7}
                                              << QList<int>{4};
    QTest::newRow("third of five unreadable") << 5 << 1 << 0 << 0 << QList<int>{2} << QList<int>{0, 1, 3, 4}
                                              << QList<int>{2};
    QTest::newRow("corrupt files the run skips") << 6 << 2 << 0 << 0 << QList<int>{1, 3, 4} << QList<int>{0, 2}
                                                 << QList<int>{4};
    QTest::newRow("cuts cover the list") << 10 << 1 << 6 << 4 << QList<int>{} << QList<int>{} << QList<int>{};
    QTest::newRow("cut first beyond the list") << 3 << 1 << 5 << 0 << QList<int>{} << QList<int>{} << QList<int>{};
    QTest::newRow("empty list") << 0 << 1 << 0 << 0 << QList<int>{} << QList<int>{} << QList<int>{};
    QTest::newRow("all corrupt") << 3 << 1 << 0 << 0 << QList<int>{0, 1, 2} << QList<int>{} << QList<int>{0, 1, 2};
    // Requests the main window never sends; they must still end.
    QTest::newRow("skip 0 reads every file") << 4 << 0 << 0 << 0 << QList<int>{} << QList<int>{0, 1, 2, 3}
                                             << QList<int>{};
    QTest::newRow("negative cuts count as 0") << 4 << 2 << -1 << -3 << QList<int>{} << QList<int>{0, 2} << QList<int>{};
    QTest::newRow("largest skip") << 5 << INT_MAX << 1 << 0 << QList<int>{} << QList<int>{1} << QList<int>{};
}

void TestLoadTiff::runs()
{
    QFETCH(int, count);
    QFETCH(int, skip);
    QFETCH(int, cutFirst);
    QFETCH(int, cutLast);
    QFETCH(QList<int>, corrupt);
    QFETCH(QList<int>, expected);
    QFETCH(QList<int>, unreadable);

    const QStringList files = makeFiles(QStringLiteral("img_"), count, 100, corrupt);
    QSignalSpy loadedSpy(loader, &LoadTiff::loaded);
    QSignalSpy unreadableSpy(loader, &LoadTiff::unreadable);
    QSignalSpy finishSpy(loader, &LoadTiff::finishLoadFiles);
    emit series->loadFiles(files, skip, cutFirst, cutLast);
    // The loader runs in its own thread and the spy counts there: the end of
    // the run may have come before this line is reached (on one core it
    // usually has), and a wait would then wait out its whole bound.
    QTRY_COMPARE_WITH_TIMEOUT(finishSpy.count(), 1, 20000);
    QTRY_COMPARE(series->finishes, 1);
    QTest::qWait(20); // nothing may follow the end of the run
    QCOMPARE(finishSpy.count(), 1);
    QVERIFY(!series->busyAtFinish);

    // Emitted in order, with the index in the list.
    QList<int> indexes;
    for (const QList<QVariant> &args : qAsConst(loadedSpy))
        indexes << args.at(1).toInt();
    QCOMPARE(indexes, expected);
    // Each unreadable file of the run is named, with the reader's reason.
    QStringList unread, expectedUnread;
    for (const QList<QVariant> &args : qAsConst(unreadableSpy)) {
        unread << args.at(0).toString();
        QCOMPARE(args.at(1).toString(), QString("its TIFF directory is damaged or missing"));
        QVERIFY(loader->isCurrentRun(args.at(2).toInt()));
    }
    for (int i : unreadable)
        expectedUnread << files.at(i);
    QCOMPARE(unread, expectedUnread);

    // Every image arrived before the end of the run, in the same order, and
    // got the energy of its index.
    QStringList order;
    for (int i : expected)
        order << QStringLiteral("L%1").arg(i);
    order << QStringLiteral("F");
    QCOMPARE(series->events, order);
    QCOMPARE(series->images.size(), expected.size());
    QCOMPARE(selector->ui->Count->text(), QString::number(expected.size()));
    for (int k = 0; k < expected.size(); ++k) {
        const int i = expected.at(k);
        const TiffData *image = series->images.at(k);
        QCOMPARE(image->fileName, files.at(i));
        QCOMPARE(image->pixelAt(3, 2), 100.0 + i);
        QCOMPARE(image->energy, 8000.0 + 10 * i);
        QCOMPARE(selector->ui->Selected->itemText(k), files.at(i));
        QCOMPARE(selector->ui->Selected->itemData(k).toDouble(), 8000.0 + 10 * i);
    }
}

void TestLoadTiff::busyWhileRunning()
{
    QStringList files = makeFiles(QStringLiteral("img_"), 3, 100);
    const std::unique_ptr<HeldFile> held = makeHeld(QStringLiteral("slow.tif"));
    files[1] = held->path();
    QVERIFY(!loader->busy.load());

    emit series->loadFiles(files, 1, 0, 0);
    // The worker is now held in the middle of its run: the image before it
    // arrives, the one after it waits for its turn.
    QVERIFY(held->waitUntilHeld());
    QVERIFY(loader->busy.load());
    QTRY_COMPARE(series->events, QStringList{"L0"});
    QTest::qWait(20);
    QVERIFY(loader->busy.load());
    QCOMPARE(series->events, QStringList{"L0"});
    held->release(); // that file is unreadable

    QTRY_COMPARE(series->finishes, 1);
    QVERIFY(!series->busyAtFinish);
    QVERIFY(!loader->busy.load());
    QCOMPARE(series->events, (QStringList{"L0", "L2", "F"}));
}

void TestLoadTiff::newSelectionDropsRunningSeries()
{
    QStringList first = makeFiles(QStringLiteral("a_"), 5, 100);
    const std::unique_ptr<HeldFile> held = makeHeld(QStringLiteral("slow.tif"));
    first[2] = held->path();
    const QStringList second = makeFiles(QStringLiteral("b_"), 3, 200);
    QSignalSpy loadedSpy(loader, &LoadTiff::loaded);

    emit series->loadFiles(first, 1, 0, 0);
    // The worker is held in a_02; a_00 and a_01 are read (and may be on
    // their way) when the user replaces the series.
    QVERIFY(held->waitUntilHeld());
    series->replace();
    emit series->loadFiles(second, 1, 0, 0);
    held->release();

    QTRY_COMPARE(series->finishes, 2);
    QTest::qWait(20);
    QCOMPARE(series->finishes, 2);

    // Only the new series joined, with the energies of its own indexes.
    QCOMPARE(series->events, (QStringList{"F", "L0", "L1", "L2", "F"}));
    QCOMPARE(series->images.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(series->images.at(i)->fileName, second.at(i));
        QCOMPARE(series->images.at(i)->pixelAt(0, 0), 200.0 + i);
        QCOMPARE(series->images.at(i)->energy, 8000.0 + 10 * i);
    }
    QCOMPARE(selector->ui->Count->text(), QStringLiteral("3"));

    // The old run handed over at most the two images before the held file, in
    // order, and then stopped; they were deleted on arrival. (With several
    // readers they may still have been waiting for their turn when the
    // series was replaced, and then they were not handed over at all.)
    QList<QPair<int, int>> emitted;
    for (const QList<QVariant> &args : qAsConst(loadedSpy))
        emitted << qMakePair(args.at(1).toInt(), args.at(2).toInt());
    const int old = emitted.size() - 3;
    QVERIFY2(old >= 0 && old <= 2, qPrintable(QString::number(emitted.size())));
    for (int k = 0; k < old; ++k) {
        QCOMPARE(emitted.at(k).first, k);
        QVERIFY(!loader->isCurrentRun(emitted.at(k).second));
    }
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(emitted.at(old + k).first, k);
        QVERIFY(loader->isCurrentRun(emitted.at(old + k).second));
    }
}

void TestLoadTiff::severalFilesReadAtOnceDeliveredInOrder()
{
    // Three readers: the three held files at the head of the list are read
    // at the same time, and nothing is handed over before the first of them
    // has been read.
    loader->readers = 3;
    QStringList files = makeFiles(QStringLiteral("img_"), 6, 100);
    std::vector<std::unique_ptr<HeldFile>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(makeHeld(QStringLiteral("slow%1.tif").arg(i)));
        files[i] = held.back()->path();
    }
    emit series->loadFiles(files, 1, 0, 0);
    for (int i = 0; i < 3; ++i)
        QVERIFY(held[size_t(i)]->waitUntilHeld());
    QVERIFY(loader->busy.load());
    QTest::qWait(50);
    QVERIFY(series->events.isEmpty());
    // The held files are unreadable, skipped; the rest arrives in order.
    for (int i = 2; i >= 0; --i)
        held[size_t(i)]->release();
    QTRY_COMPARE(series->finishes, 1);
    QCOMPARE(series->events, (QStringList{"L3", "L4", "L5", "F"}));
    for (int k = 0; k < 3; ++k)
        QCOMPARE(series->images.at(k)->pixelAt(0, 0), 103.0 + k);
}

void TestLoadTiff::oneReaderReadsInOrder()
{
    loader->readers = 1;
    const QStringList files = makeFiles(QStringLiteral("img_"), 7, 10, {3});
    emit series->loadFiles(files, 2, 0, 0);
    QTRY_COMPARE(series->finishes, 1);
    QCOMPARE(series->events, (QStringList{"L0", "L2", "L4", "L6", "F"}));
}

namespace {

// While it lives, every thread started without attributes of its own (as
// std::thread starts them) asks for a stack larger than any address space:
// no such thread can start, as when the memory or the threads of the
// process have run out. Threads started before keep running.
class NoNewThreads
{
public:
    NoNewThreads()
    {
        m_saved = pthread_getattr_default_np(&m_old) == 0;
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        m_set = pthread_attr_setstacksize(&huge, size_t(1) << 50) == 0 && pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
    }
    ~NoNewThreads()
    {
        if (m_saved) {
            pthread_setattr_default_np(&m_old);
            pthread_attr_destroy(&m_old);
        }
    }
    NoNewThreads(const NoNewThreads &) = delete;
    NoNewThreads &operator=(const NoNewThreads &) = delete;
    bool ok() const { return m_saved && m_set; }

private:
    pthread_attr_t m_old;
    bool m_saved = false;
    bool m_set = false;
};

} // namespace

void TestLoadTiff::readersThatCannotStart_data()
{
    QTest::addColumn<int>("readers");
    QTest::newRow("one reader") << 1;
    QTest::newRow("three readers") << 3;
}

void TestLoadTiff::readersThatCannotStart()
{
    // The reader threads of a run are started in the worker's thread; a
    // start that failed (std::system_error from std::thread) left the run
    // with a thread object still joinable or an exception out of the slot:
    // the program ended in terminate. Now the worker reads the files itself,
    // every image arrives in order, and the run ends as usual.
    QFETCH(int, readers);
    loader->readers = readers;
    const QStringList files = makeFiles(QStringLiteral("img_"), 5, 40, {2});
    MessageCapture log;
    {
        NoNewThreads noThreads;
        QVERIFY(noThreads.ok());
        // The guard holds: a thread cannot be started here either.
        bool started = true;
        try {
            std::thread t([] {});
            t.join();
        } catch (const std::system_error &) {
            started = false;
        }
        QVERIFY(!started);
        emit series->loadFiles(files, 1, 0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(series->finishes, 1, 20000);
    }
    QCOMPARE(series->events, (QStringList{"L0", "L1", "L3", "L4", "F"}));
    QCOMPARE(series->images.size(), 4);
    const double values[] = {40, 41, 43, 44};
    for (int k = 0; k < 4; ++k)
        QCOMPARE(series->images.at(k)->pixelAt(0, 0), values[k]);
    QVERIFY(!series->busyAtFinish);
    QVERIFY2(log.has({"Not enough memory or threads for the image readers:", QStringLiteral("0 of %1 started").arg(readers)}),
             qPrintable(log.lines().join('\n')));
}

void TestLoadTiff::addedRunQueuedBeforeNewSelectionIsDropped()
{
    QStringList first = makeFiles(QStringLiteral("a_"), 3, 100);
    const std::unique_ptr<HeldFile> held = makeHeld(QStringLiteral("slow.tif"));
    first[1] = held->path();
    const QStringList added = makeFiles(QStringLiteral("b_"), 2, 200);
    const QStringList replacing = makeFiles(QStringLiteral("c_"), 2, 300);

    emit series->loadFiles(first, 1, 0, 0);
    QVERIFY(held->waitUntilHeld());
    // "Add": queued behind the running run, the series is kept.
    emit series->loadFiles(added, 1, 0, 0);
    // "New" before the added files were read: both earlier runs are outdated.
    series->replace();
    emit series->loadFiles(replacing, 1, 0, 0);
    held->release();

    QTRY_COMPARE(series->finishes, 3);
    QCOMPARE(series->images.size(), 2);
    QCOMPARE(series->images.at(0)->fileName, replacing.at(0));
    QCOMPARE(series->images.at(1)->fileName, replacing.at(1));
    QCOMPARE(series->events, (QStringList{"F", "F", "L0", "L1", "F"}));

    // An image of a current run that is null is not accepted either.
    QVERIFY(!loader->acceptImage(nullptr, 0));
}

QTEST_MAIN(TestLoadTiff)
#include "tst_loadtiff.moc"
