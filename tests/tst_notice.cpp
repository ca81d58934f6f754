// A failure notice as the user reads it: the paths its reason names stand on
// one line each, and lines break at blanks.
#include <QtTest>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include "Notice.h"
#include "NoticeCheck.h"
#include "PanelCheck.h"

namespace {

// The label's text laid out as the label lays it out: a document without
// margin, word wrap at the width of the label's contents. text: what it
// reads, line ends as '\n'; starts: the index in text of each line's first
// character; overflow: a line is wider than the label (its end cut off).
struct Laid
{
    QString text;
    QVector<int> starts;
    bool overflow = false;
};

Laid layOut(const QLabel *label)
{
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    doc.setDefaultTextOption(option);
    doc.setPlainText(label->text());
    QTextFrameFormat frame = doc.rootFrame()->frameFormat();
    frame.setMargin(0);
    doc.rootFrame()->setFrameFormat(frame);
    const int width = label->contentsRect().width();
    doc.setTextWidth(width);
    doc.size(); // the whole layout, now
    // Characters without width that hold text together (word joiners) are
    // no part of what the label reads.
    const QString shown = doc.toPlainText();
    QVector<int> at(shown.size() + 1);
    Laid laid;
    for (int i = 0; i < shown.size(); i++) {
        at[i] = laid.text.size();
        if (shown.at(i) != QChar(0x2060))
            laid.text += shown.at(i);
    }
    at[shown.size()] = laid.text.size();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); i++) {
            const QTextLine line = layout->lineAt(i);
            laid.starts << at[block.position() + line.textStart()];
            if (line.naturalTextWidth() > width + 0.5)
                laid.overflow = true;
        }
    }
    return laid;
}

} // namespace

class TstNotice : public QObject
{
    Q_OBJECT
private slots:
    void pathsStayWhole_data();
    void pathsStayWhole();
};

void TstNotice::pathsStayWhole_data()
{
    // fits: every path of the reason is one a notice holds on a line.
    QTest::addColumn<QString>("why");
    QTest::addColumn<bool>("fits");
    const QString path = "/home/user/data/beamtime-2026/sample-A/I1_7015_0000.tif";
    const QString deep = "/mnt/beamline/BL-07/2026-03-14/sample-A/xanes_3/I0_7015_0000.tif";
    QTest::newRow("path and reason") << path + ": No such file or directory" << true;
    QTest::newRow("path inside a sentence")
        << "cannot read the reference scan file " + path + ": line 3: the angle is no number" << true;
    QTest::newRow("two files") << path + ": No such file or directory\n" + deep + ": the image is 8 x 6, not 20 x 10"
                               << true;
    QTest::newRow("deep path") << deep + ": Permission denied" << true;
    QTest::newRow("no path") << "the image is 8 x 6, not 20 x 10 as the I1 series; it was left out of the series"
                             << true;
    // A path wider than any screen breaks, and only after a separator.
    QString endless = "/data";
    for (int i = 0; i < 20; i++)
        endless += QString("/directory_number_%1").arg(i);
    QTest::newRow("path wider than the screen") << endless + "/I1.tif: No such file or directory" << false;
}

void TstNotice::pathsStayWhole()
{
    QFETCH(QString, why);
    QFETCH(bool, fits);
    QWidget window;
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMessageBox *box = Notice::failure(&window, "The batch file was not loaded.", why);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QCOMPARE(box->informativeText(), why);
    // The label the reason is shown in.
    auto *label = box->findChild<QLabel *>("FailureNoticeReason");
    if (!label)
        label = box->findChild<QLabel *>("qt_msgbox_informativelabel");
    QVERIFY(label && label->isVisible());
    QVERIFY(PanelCheck::saveShot(box, QString("notice-%1").arg(QTest::currentDataTag()).replace(' ', '_')));

    const Laid laid = layOut(label);
    QCOMPARE(laid.text, why);
    QVERIFY(laid.starts.size() >= 2);
    QVERIFY2(!laid.overflow, "a line is wider than the notice");
    // A line begins after a blank; inside a path only when the path is
    // wider than the notice, and then after a separator.
    const int width = label->contentsRect().width();
    const QFontMetrics fm(label->font());
    for (int s : laid.starts) {
        if (s == 0 || why.at(s - 1).isSpace())
            continue;
        int from = s, to = s;
        while (from > 0 && !why.at(from - 1).isSpace())
            --from;
        while (to < why.size() && !why.at(to).isSpace())
            ++to;
        const QString run = why.mid(from, to - from);
        QVERIFY2(!fits && fm.horizontalAdvance(run) > width && why.at(s - 1) == '/',
                 qPrintable(QString("a line begins inside \"%1\" at \"%2\" (label %3 px wide)")
                                .arg(run, why.mid(s, 20))
                                .arg(width)));
    }
    // The notice fits on the screen.
    QVERIFY(box->frameGeometry().width() <= box->screen()->availableGeometry().width());
    QCOMPARE(noticecheck::take().size(), 1);
}

QTEST_MAIN(TstNotice)
#include "tst_notice.moc"
