// The element row and the background-value panel of the element analysis:
// their forms (object names, texts, tool tips, columns, defaults), the
// standard ratio taken from the row's field, the row's seven result maps,
// the Japanese texts, and how both look.
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextDocument>
#include <QTranslator>
#include <QtTest>

#include "AElemsConds.h"
#include "DrawingTestUtil.h"
#include "ElemCtrl.h"
#include "PanelCheck.h"

namespace {

// This stops the whole run with qFatal when the named child is missing, so callers can use the
// result without checking it. findChild searches all descendants by object name.
template <typename T = QWidget>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// Column of the widget named name in the first grid layout of w.
int columnOf(QWidget *w, const QString &name)
{
    // Failures get their own codes: -2 means w has no grid layout, -1 means the widget is on a row
    // other than 0, and -3 means no item has that name. Real columns are 0 or more, so a failed
    // QCOMPARE shows which case happened.
    auto *grid = qobject_cast<QGridLayout *>(w->layout());
    if (!grid)
        return -2;
    for (int i = 0; i < grid->count(); ++i) {
        QWidget *c = grid->itemAt(i)->widget();
        if (c && c->objectName() == name) {
            int row, col, rs, cs;
            grid->getItemPosition(i, &row, &col, &rs, &cs);
            return row == 0 ? col : -1;
        }
    }
    return -3;
}

// Tool tips are stored as rich text. Rendering them through QTextDocument turns each paragraph
// into a line, so tests can compare against plain sentences joined by newlines.
QString plainToolTip(QWidget *w)
{
    QTextDocument doc;
    doc.setHtml(w->toolTip());
    return doc.toPlainText();
}

// This is the exact style sheet of the highlighted fields. newRowFields compares whole style
// sheets against it, while engShowsWhite looks for it inside a longer one.
const QString kYellow = QStringLiteral("background-color: rgb(255, 255, 231);");

QList<Analyzed2DRes *> mapsOf(ElemCtrl &r)
{
    // The order must match the names list in newRowMaps, which is compared index by index.
    return {&r.dmutMap, &r.ratioMap, &r.muPlusMap, &r.muMinusMap, &r.deMap, &r.roiMap, &r.nroiMap};
}

// Colour of the field's background, away from its text and frame.
QRgb fieldBackground(QWidget *w, bool textRight)
{
    const QImage img = w->grab().toImage();
    // The sample is taken on the middle row, on the side away from the text: 4 pixels from the
    // left when the text is right-aligned, otherwise 5 pixels from the right. This avoids both the
    // glyphs and the frame.
    const int x = textRight ? 4 : img.width() - 5;
    return img.pixel(x, img.height() / 2);
}

void savePng(QWidget *w, const QString &name)
{
    savePicture(w->grab().toImage(), name + QStringLiteral(".png"));
}

} // namespace

class TestElemCtrl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void newRowFields_data();
    void newRowFields();
    void newRowSwitchesAndValues();
    void newRowMaps();
    void toolTips_data();
    void toolTips();
    void formColumns();
    void engShowsWhite();
    void stdRatioTyped_data();
    void stdRatioTyped();
    void stdRatioOnlyOnEditingFinished();
    void backgroundPanel_data();
    void backgroundPanel();
    void backgroundPanelColumns();
    void japanese();
    void look_data();
    void look();
};

void TestElemCtrl::initTestCase()
{
    // Registers the compiled resource so that the :/ translation path used by japanese and look
    // can be loaded.
    Q_INIT_RESOURCE(korvelin);
}

void TestElemCtrl::newRowFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("yellow");
    QTest::addColumn<int>("align");
    // Alignment is compared as an int, so the set of flags must match exactly, AlignTrailing
    // included; Name is the only centred field.
    const int right = Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter;
    QTest::newRow("Name") << "Name" << "H" << true << true << int(Qt::AlignCenter);
    QTest::newRow("No") << "No" << "1" << true << true << right;
    // Eng is editable and its style sheet is more than the yellow one, so it counts as not yellow
    // here; engShowsWhite covers what it actually shows.
    QTest::newRow("Eng") << "Eng" << "0.0" << false << false << right;
    QTest::newRow("PrePostDE") << "PrePostDE" << "20" << false << false << right;
    QTest::newRow("DMuT") << "DMuT" << "0.0" << true << true << right;
    QTest::newRow("Ratio") << "Ratio" << "1.0" << true << true << right;
    // DE, ROI and NROI are editable yet carry the yellow style of the read-only fields.
    QTest::newRow("DE") << "DE" << "0" << false << true << right;
    QTest::newRow("ROIs") << "ROIs" << "7000" << false << false << right;
    QTest::newRow("ROIe") << "ROIe" << "7005" << false << false << right;
    QTest::newRow("ThDMut") << "ThDMut" << "0.1" << false << false << right;
    QTest::newRow("ROI") << "ROI" << "0" << false << true << right;
    QTest::newRow("NROI") << "NROI" << "0" << false << true << right;
    QTest::newRow("StdRatio") << "StdRatio" << "1.0" << false << false << right;
}

void TestElemCtrl::newRowFields()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, readOnly);
    QFETCH(bool, yellow);
    QFETCH(int, align);
    ElemCtrl r;
    auto *e = r.findChild<QLineEdit *>(name);
    QVERIFY(e);
    QCOMPARE(e->text(), text);
    QCOMPARE(e->isReadOnly(), readOnly);
    // yellow means the whole style sheet equals kYellow; a sheet that only contains it does not
    // count.
    QCOMPARE(e->styleSheet() == kYellow, yellow);
    QCOMPARE(int(e->alignment()), align);
}

void TestElemCtrl::newRowSwitchesAndValues()
{
    ElemCtrl r;
    QCOMPARE(r.objectName(), QStringLiteral("ElemCtrl"));
    QCOMPARE(r.windowTitle(), QStringLiteral("Frame"));
    QCOMPARE(r.frameShape(), QFrame::NoFrame);
    // This is the size the form is created with; look then lays the row out at 1522 or 1400
    // pixels.
    QCOMPARE(r.size(), QSize(1522, 22));
    QCOMPARE(r.layout()->contentsMargins(), QMargins(0, 0, 0, 0));

    QVERIFY(child<QCheckBox>(&r, "NoNeg")->isChecked());
    QVERIFY(child<QCheckBox>(&r, "Use")->isChecked());
    QVERIFY(!child<QRadioButton>(&r, "MainTarget")->isChecked());
    QVERIFY(!child<QRadioButton>(&r, "Show")->isChecked());
    QCOMPARE(child<QCheckBox>(&r, "NoNeg")->text(), QStringLiteral("No Neg"));
    QCOMPARE(child<QCheckBox>(&r, "Use")->text(), QStringLiteral("Use"));
    QCOMPARE(child<QRadioButton>(&r, "MainTarget")->text(), QStringLiteral("Target"));
    QCOMPARE(child<QRadioButton>(&r, "Show")->text(), QStringLiteral("Show"));
    // The two radios of a row belong to the window's groups, not to each
    // other: checking one leaves the other alone, either way.
    auto *target = child<QRadioButton>(&r, "MainTarget");
    auto *show = child<QRadioButton>(&r, "Show");
    target->setChecked(true);
    QVERIFY(!show->isChecked());
    show->setChecked(true);
    // Had the two radios been auto-exclusive, checking show would have cleared target.
    QVERIFY(target->isChecked());
    target->setChecked(false);
    QVERIFY(show->isChecked());

    QCOMPARE(r.atomicNumber, 0);
    QCOMPARE(r.edge, 0);
    // Before any answer the values are what the form shows.
    QCOMPARE(r.dmut, 0.0);
    QCOMPARE(r.ratio, 1.0);
    QCOMPARE(r.stdRatio, 1.0);
    QCOMPARE(r.muPlus, 0.0);
    QCOMPARE(r.muMinus, 0.0);
}

void TestElemCtrl::newRowMaps()
{
    ElemCtrl r;
    const QStringList names{"Elem Ctrl 0",  "Elem Ctrl N",   "Elem Ctrl MP",  "Elem Ctrl MM",
                            "Elem Ctrl DE", "Elem Ctrl ROI", "Elem Ctrl NROI"};
    const QList<Analyzed2DRes *> maps = mapsOf(r);
    QCOMPARE(maps.size(), names.size());
    for (int k = 0; k < maps.size(); ++k) {
        Analyzed2DRes *m = maps.at(k);
        QCOMPARE(m->name, names.at(k));
        QCOMPARE(m->width(), 0);
        QCOMPARE(m->height(), 0);
        QVERIFY(!m->data);
        QVERIFY(!m->procData);
        QVERIFY(!m->img());
        QVERIFY(!m->imgValid);
        QVERIFY(!m->fixedScale);
        // Both the value range and the fixed range start inverted, with a minimum of 1e300 above a
        // maximum of -1e300.
        QCOMPARE(m->minValue, 1e300);
        QCOMPARE(m->maxValue, -1e300);
        QCOMPARE(m->fixedMin, 1e300);
        QCOMPARE(m->fixedMax, -1e300);
    }
    // Each map is its own: a scan sized to an area fills one without the
    // others.
    AreaIterator it;
    it.init(4, 3, 0, 0, QRectF(0, 0, 4, 3), -1, -1);
    // resetToArea sizes roiMap to the 4x3 area, after which the cell (1, 1) can hold a value and
    // read it back.
    r.roiMap.resetToArea(it);
    r.roiMap.setData(1, 1, 0, 0, 2.5);
    QCOMPARE(r.roiMap.valueAt(1, 1), 2.5);
    // The other maps keep null data after roiMap is sized, so sizing one map does not allocate the
    // others.
    QVERIFY(!r.nroiMap.data);
    QVERIFY(!r.deMap.data);
}

void TestElemCtrl::toolTips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tip");
    QTest::newRow("Eng") << "Eng" << "Expected Absorption Edge.";
    QTest::newRow("PrePostDE") << "PrePostDE" << "dmut is calculated as mu(E0+dE) - mu(E0-dE).";
    QTest::newRow("Ratio") << "Ratio"
                           << "Relative strength of the dmut against the dmut of selecte element as Target.";
    QTest::newRow("DE") << "DE"
                        << "Position of the absorption edge, where the mut is ( mu(E0+dE) + mu(E0-dE) ) / 2.";
    QTest::newRow("ROIs") << "ROIs" << "Start position of the ROI.";
    QTest::newRow("ROIe") << "ROIe" << "End position of the ROI.";
    QTest::newRow("ThDMut") << "ThDMut"
                            << "Threshold value of the dmut.\nWhen the dmut is less than the Threshold, most of the "
                               "values (ROI, dmut,...) is set at BG Val.";
    QTest::newRow("NoNeg") << "NoNeg" << "When the ROI is negative, the BG value is used instead of the calculated one.";
    QTest::newRow("ROI") << "ROI" << "ROI Value";
    QTest::newRow("NROI") << "NROI" << "Normalized ROI value calculated as ROI / dmut.";
    // An empty expected tip checks that the widget has no tip at all; the rich-text checks are
    // skipped for it.
    QTest::newRow("StdRatio has none") << "StdRatio" << "";
    QTest::newRow("Name has none") << "Name" << "";
}

void TestElemCtrl::toolTips()
{
    QFETCH(QString, name);
    QFETCH(QString, tip);
    ElemCtrl r;
    QWidget *w = r.findChild<QWidget *>(name);
    QVERIFY(w);
    if (!tip.isEmpty()) {
        // Rich text, one paragraph per sentence.
        QVERIFY(Qt::mightBeRichText(w->toolTip()));
        // Each newline in the expected plain text stands for one more paragraph: ThDMut's tip has
        // one newline, so it needs two <p> tags.
        QCOMPARE(w->toolTip().count(QStringLiteral("<p>")), tip.count('\n') + 1);
    }
    QCOMPARE(plainToolTip(w), tip);
}

void TestElemCtrl::formColumns()
{
    ElemCtrl r;
    const QStringList order{
        "MainTarget", "Name",   "No",      "Eng",      "label",  "line_4", "label_4", "PrePostDE", "label_5",
        "line",       "label_2", "DMuT",   "RatioLabel", "Ratio", "line_5", "label_6", "DE",        "label_7",
        "line_2",     "label_8", "ROIs",   "ROIe",     "label_9", "label100", "ThDMut", "NoNeg",    "ROI",
        "NROI",       "line_6", "label_3", "StdRatio", "Use",    "line_3", "Show"};
    // The expected column is the index plus 1 because column 0 is left empty.
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(columnOf(&r, order.at(i)), i + 1);
    // Column 0 stays empty.
    auto *grid = qobject_cast<QGridLayout *>(r.layout());
    QCOMPARE(grid->rowCount(), 1);
    QVERIFY(!grid->itemAtPosition(0, 0));

    const QHash<QString, QString> captions{{"label", "[eV]"},     {"label_4", "Pre/Post dE"}, {"label_5", "[eV]"},
                                           {"label_2", "dmut"},   {"RatioLabel", "Ratio"},    {"label_6", "dE"},
                                           {"label_7", "[eV]"},   {"label_8", "ROI"},         {"label_9", "[eV]"},
                                           {"label100", "Th dmut"}, {"label_3", "Std. Ratio"}};
    // QHash iteration order is unspecified, but each caption is checked on its own, so the order
    // does not matter.
    for (auto it = captions.cbegin(); it != captions.cend(); ++it)
        QCOMPARE(r.findChild<QLabel *>(it.key())->text(), it.value());
    // These six frames are the vertical separators that divide the row into groups.
    for (const char *line : {"line_4", "line", "line_5", "line_2", "line_6", "line_3"}) {
        auto *f = child<QFrame>(&r, line);
        QCOMPARE(f->frameShape(), QFrame::VLine);
        QCOMPARE(f->frameShadow(), QFrame::Sunken);
    }
}

// Eng carries the yellow of the read-only fields and then white in its style
// sheet: the later declaration holds, so it shows white.
void TestElemCtrl::engShowsWhite()
{
    ElemCtrl r;
    r.show();
    QVERIFY(QTest::qWaitForWindowExposed(&r));
    auto *eng = child<QLineEdit>(&r, "Eng");
    QVERIFY(eng->styleSheet().contains(kYellow));
    QVERIFY(eng->styleSheet().indexOf(kYellow) < eng->styleSheet().indexOf("rgb(255, 255, 255)"));
    // The sample is taken at x 4 because these fields' text is right-aligned. No and DE show
    // rgb(255, 255, 231), the yellow of kYellow.
    QCOMPARE(fieldBackground(eng, true), qRgb(255, 255, 255));
    QCOMPARE(fieldBackground(child<QLineEdit>(&r, "No"), true), qRgb(255, 255, 231));
    QCOMPARE(fieldBackground(child<QLineEdit>(&r, "DE"), true), qRgb(255, 255, 231));
}

void TestElemCtrl::stdRatioTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byTab");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("value");
    // Text is taken only on Return or Tab and is then rewritten in short form, so 0.5000 shows as
    // 0.5.
    QTest::newRow("0.5000 Return") << "0.5000" << false << "0.5" << 0.5;
    QTest::newRow("0.5000 Tab") << "0.5000" << true << "0.5" << 0.5;
    // Text that does not parse as a whole number becomes 0 and shows as 0. Trailing letters make
    // it unparsed; surrounding blanks do not.
    QTest::newRow("abc") << "abc" << false << "0" << 0.0;
    QTest::newRow("empty") << "" << false << "0" << 0.0;
    QTest::newRow("2.5x is no number") << "2.5x" << false << "0" << 0.0;
    QTest::newRow("blanks around") << " 2.5 " << false << "2.5" << 2.5;
    // Six significant digits shown, the whole value kept.
    QTest::newRow("long") << "1234567" << false << "1.23457e+06" << 1234567.0;
    QTest::newRow("small") << "0.0000123" << true << "1.23e-05" << 0.0000123;
    QTest::newRow("negative") << "-3" << false << "-3" << -3.0;
}

void TestElemCtrl::stdRatioTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, byTab);
    QFETCH(QString, shown);
    QFETCH(double, value);
    ElemCtrl r;
    r.show();
    // The window must be active, not just exposed, so that the click gives the field keyboard
    // focus and the key events reach it.
    QVERIFY(QTest::qWaitForWindowActive(&r));
    auto *e = child<QLineEdit>(&r, "StdRatio");
    QTest::mouseClick(e, Qt::LeftButton);
    QTRY_VERIFY(e->hasFocus());
    // Selecting all and pressing Delete removes the starting 1.0, so the typed text is the field's
    // whole content.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, typed);
    QCOMPARE(r.stdRatio, 1.0); // nothing taken while typing
    // Return ends editing directly, while Tab ends it by moving focus out of the field; both then
    // emit editingFinished.
    QTest::keyClick(e, byTab ? Qt::Key_Tab : Qt::Key_Return);
    QCOMPARE(e->text(), shown);
    QCOMPARE(r.stdRatio, value);
}

// Programmatic text changes are not taken; the next edit is.
void TestElemCtrl::stdRatioOnlyOnEditingFinished()
{
    ElemCtrl r;
    auto *e = child<QLineEdit>(&r, "StdRatio");
    // setText does not end editing, so stdRatio stays 1.0 until editingFinished is emitted by
    // hand. The text 4 is already in short form and is left unchanged.
    e->setText("4");
    QCOMPARE(r.stdRatio, 1.0);
    emit e->editingFinished();
    QCOMPARE(r.stdRatio, 4.0);
    QCOMPARE(e->text(), QStringLiteral("4"));
}

void TestElemCtrl::backgroundPanel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("BGVDMut") << "BGVDMut" << "0";
    QTest::newRow("BGVDMutR") << "BGVDMutR" << "0";
    QTest::newRow("BGVDE") << "BGVDE" << "0";
    QTest::newRow("BGVROI") << "BGVROI" << "-1";
    QTest::newRow("BGVNROI") << "BGVNROI" << "-1";
}

void TestElemCtrl::backgroundPanel()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    AElemsConds c;
    auto *e = c.findChild<QLineEdit *>(name);
    QVERIFY(e);
    QCOMPARE(e->text(), text);
    // Right alignment is checked as one bit here, not as the exact set of flags used for the row's
    // fields.
    QVERIFY(e->alignment() & Qt::AlignRight);
    QVERIFY(!e->isReadOnly());
}

void TestElemCtrl::backgroundPanelColumns()
{
    AElemsConds c;
    QCOMPARE(c.objectName(), QStringLiteral("AElemsConds"));
    QCOMPARE(c.windowTitle(), QStringLiteral("Analyze Elems Conditions"));
    QCOMPARE(c.size(), QSize(916, 38));
    // The form's widgets are the panel's own members.
    QCOMPARE(c.BGVDMut->text(), QStringLiteral("0"));
    QCOMPARE(c.BGVNROI->text(), QStringLiteral("-1"));
    const QStringList order{"label_12", "label_13", "BGVDMut", "label_14", "BGVDMutR", "label_15",
                            "BGVDE",    "label_16", "BGVROI",  "label_17", "BGVNROI"};
    const QStringList texts{"BG Values : ", "dmut", "", "dmut-Ratio", "", "dE", "", "ROI", "", "NROI", ""};
    // Columns in this panel start at 0, unlike in the row. The empty entries in texts are the
    // fields themselves, whose labels are not checked.
    for (int i = 0; i < order.size(); ++i) {
        QCOMPARE(columnOf(&c, order.at(i)), i);
        if (!texts.at(i).isEmpty())
            QCOMPARE(c.findChild<QLabel *>(order.at(i))->text(), texts.at(i));
    }
    // A spacer after the fields keeps them together at the left.
    auto *grid = qobject_cast<QGridLayout *>(c.layout());
    // The spacer sits in the column just after the last field, which is index 11 for the eleven
    // listed widgets.
    QLayoutItem *last = grid->itemAtPosition(0, order.size());
    QVERIFY(last && last->spacerItem());
    c.resize(916, 38);
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    // The spacer takes what the fields do not need.
    QVERIFY(c.BGVNROI->geometry().right() < c.width() - 20);
}

// The Japanese translation carries both contexts: what a user reads is
// translated; the terms of the field stay.
void TestElemCtrl::japanese()
{
    QTranslator tr;
    QVERIFY(tr.load(QStringLiteral(":/Korvelin_ja_JP.qm")));
    // Texts are translated when a widget is built, so only the widgets created inside the block
    // below show Japanese.
    QCoreApplication::installTranslator(&tr);
    {
        // Scoping these widgets to the block destroys them before the translator is removed.
        ElemCtrl r;
        QCOMPARE(child<QRadioButton>(&r, "MainTarget")->text(), QString::fromUtf8("基準"));
        QCOMPARE(child<QCheckBox>(&r, "Use")->text(), QString::fromUtf8("使用"));
        QCOMPARE(child<QRadioButton>(&r, "Show")->text(), QString::fromUtf8("表示"));
        QCOMPARE(child<QLabel>(&r, "label_3")->text(), QString::fromUtf8("標準比"));
        QCOMPARE(child<QLabel>(&r, "label_2")->text(), QStringLiteral("dmut"));
        QCOMPARE(child<QLabel>(&r, "label")->text(), QStringLiteral("[eV]"));
        QCOMPARE(plainToolTip(child<QLineEdit>(&r, "ThDMut")),
                 QString::fromUtf8("dmut の閾値。\ndmut が閾値に満たないときは、ほとんどの値 (ROI, dmut, ...) を BG 値とします。"));
        QCOMPARE(plainToolTip(child<QLineEdit>(&r, "Ratio")),
                 QString::fromUtf8("ターゲットとして選んだ元素の dmut に対する、この元素の dmut の相対強度。"));
        // Numbers are never translated.
        QCOMPARE(child<QLineEdit>(&r, "ROIs")->text(), QStringLiteral("7000"));
        AElemsConds c;
        // The panel's window title and labels are translated, but NROI is a field term and stays
        // as it is.
        QCOMPARE(c.windowTitle(), QString::fromUtf8("元素解析条件"));
        QCOMPARE(c.label_12->text(), QString::fromUtf8("BG 値 : "));
        QCOMPARE(c.label_14->text(), QString::fromUtf8("dmut 比"));
        QCOMPARE(c.label_17->text(), QStringLiteral("NROI"));
    }
    QCoreApplication::removeTranslator(&tr);
    // Without the translator the English texts come back.
    ElemCtrl r;
    QCOMPARE(child<QRadioButton>(&r, "MainTarget")->text(), QStringLiteral("Target"));
}

void TestElemCtrl::look_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("pointSize");
    // The offscreen platform's font (12 pt) and a desktop's (9 pt): the
    // fields follow the font.
    QTest::newRow("English 1522") << false << 1522 << 0;
    QTest::newRow("Japanese 1522") << true << 1522 << 0;
    QTest::newRow("English 1400") << false << 1400 << 0;
    QTest::newRow("English 1522 9pt") << false << 1522 << 9;
    QTest::newRow("Japanese 1522 9pt") << true << 1522 << 9;
}

// A filled row and the background panel: nothing cut, the fields keep their
// widths and the row's extra width goes to its right end.
void TestElemCtrl::look()
{
    QFETCH(bool, japanese);
    QFETCH(int, width);
    QFETCH(int, pointSize);
    // The application font is saved so it can be restored afterwards; a pointSize of 0 keeps the
    // platform's font.
    const QFont appFont = QApplication::font();
    if (pointSize > 0) {
        QFont f = appFont;
        f.setPointSize(pointSize);
        QApplication::setFont(f);
    }
    QTranslator tr;
    if (japanese) {
        QVERIFY(tr.load(QStringLiteral(":/Korvelin_ja_JP.qm")));
        QCoreApplication::installTranslator(&tr);
    }
    {
        // The parent has 4-pixel margins and is resized to width + 8, so the row itself gets the
        // requested width, for example 1522 + 8 = 1530.
        QWidget top;
        auto *lay = new QVBoxLayout(&top);
        lay->setContentsMargins(4, 4, 4, 4);
        auto *r = new ElemCtrl;
        auto *c = new AElemsConds;
        lay->addWidget(r);
        lay->addWidget(c);
        // The fields are filled with long, negative and exponent values so the clipping checks see
        // realistic widths.
        child<QLineEdit>(r, "Name")->setText("Fe-LIII");
        child<QLineEdit>(r, "No")->setText("26");
        child<QLineEdit>(r, "Eng")->setText("7113.26");
        child<QLineEdit>(r, "DMuT")->setText("-0.00123457");
        child<QLineEdit>(r, "Ratio")->setText("-1.23457e-05");
        child<QLineEdit>(r, "DE")->setText("-3.76288");
        child<QLineEdit>(r, "ROI")->setText("-1.235e-05");
        child<QLineEdit>(r, "NROI")->setText("-0.1235");
        child<QLineEdit>(r, "StdRatio")->setText("0.123457");
        top.resize(width + 8, 80);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        // The row is as wide as asked, or as its fields need in this font
        // (the offscreen font is larger than a desktop's).
        QCOMPARE(r->width(), qMax(width, r->minimumSizeHint().width()));
        // An empty joined list means no child was reported clipped; on failure, the message shows
        // the clipped children.
        QCOMPARE(PanelCheck::clippedChildren(r).join(","), QString());
        QCOMPARE(PanelCheck::clippedChildren(c).join(","), QString());
        // Every number fits its field, also the widest usual ones.
        child<QLineEdit>(r, "PrePostDE")->setText("20.5");
        child<QLineEdit>(r, "ROIs")->setText("11919.1");
        child<QLineEdit>(r, "ThDMut")->setText("0.025");
        for (const char *n : {"Name", "No", "Eng", "PrePostDE", "DMuT", "Ratio", "DE", "ROIs", "ThDMut", "ROI",
                              "NROI", "StdRatio"}) {
            auto *e = child<QLineEdit>(r, n);
            const int room = e->width() - 8; // frame and text margins
            QVERIFY2(e->fontMetrics().horizontalAdvance(e->text()) <= room, n);
        }
        // Extra width goes to the right end, after Show.
        auto *show = child<QRadioButton>(r, "Show");
        QVERIFY(show->geometry().right() < r->width());
        // StdRatio stays at its minimum width, which shows that the spare width went to the right
        // end and not into the fields.
        QCOMPARE(child<QLineEdit>(r, "StdRatio")->width(), child<QLineEdit>(r, "StdRatio")->minimumWidth());
        // With a desktop font the row stays well inside a 1920-pixel screen
        // (about 1640 pixels, of which the six-digit results take most).
        if (pointSize == 9)
            QVERIFY2(r->minimumSizeHint().width() <= 1700, qPrintable(QString::number(r->minimumSizeHint().width())));
        // The picture name carries the language, width and point size, for example
        // elemctrl-en-1522-0pt.
        savePng(&top, QStringLiteral("elemctrl-%1-%2-%3pt").arg(japanese ? "ja" : "en").arg(width).arg(pointSize));
    }
    // Restoring the font and removing the translator lets the next data row start from the
    // platform defaults; the closing block has already destroyed the widgets.
    QApplication::setFont(appFont);
    if (japanese)
        QCoreApplication::removeTranslator(&tr);
}

// QTEST_MAIN creates a QApplication here, which the tests need because they show and grab widgets.
QTEST_MAIN(TestElemCtrl)
#include "tst_elemctrl.moc"
