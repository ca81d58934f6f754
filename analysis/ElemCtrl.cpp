#include "ElemCtrl.h"

#include <QFontMetrics>

namespace {

// A field just wide enough for the widest text it usually shows, in the
// font it is shown in (frame and text margins included).
void fitWidth(QLineEdit *e, const QString &sample)
{
    const QMargins m = e->textMargins();
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(sample) + m.left() + m.right() + 10);
}

} // namespace

ElemCtrl::ElemCtrl(QWidget *parent)
    : QFrame(parent),
      dmutMap(QStringLiteral("Elem Ctrl 0")),
      ratioMap(QStringLiteral("Elem Ctrl N")),
      muPlusMap(QStringLiteral("Elem Ctrl MP")),
      muMinusMap(QStringLiteral("Elem Ctrl MM")),
      deMap(QStringLiteral("Elem Ctrl DE")),
      roiMap(QStringLiteral("Elem Ctrl ROI")),
      nroiMap(QStringLiteral("Elem Ctrl NROI"))
{
    setupUi(this);
    fitWidth(Name, QStringLiteral("Mn-LIII"));
    fitWidth(No, QStringLiteral("110"));
    fitWidth(Eng, QStringLiteral("88888.8"));
    fitWidth(PrePostDE, QStringLiteral("88.8"));
    // Six significant digits with a sign and an exponent.
    fitWidth(DMuT, QStringLiteral("-8.88888e-05"));
    fitWidth(Ratio, QStringLiteral("-8.88888e-05"));
    fitWidth(DE, QStringLiteral("-888.888"));
    fitWidth(ROIs, QStringLiteral("88888.8"));
    fitWidth(ROIe, QStringLiteral("88888.8"));
    fitWidth(ThDMut, QStringLiteral("0.888"));
    // Four significant digits with a sign and an exponent.
    fitWidth(ROI, QStringLiteral("-8.888e-05"));
    fitWidth(NROI, QStringLiteral("-8.888e-05"));
    fitWidth(StdRatio, QStringLiteral("0.888888"));

    atomicNumber = 0;
    edge = 0;
    muPlus = 0;
    muMinus = 0;
    connect(StdRatio, SIGNAL(editingFinished()), this, SLOT(newStdRatio()));
}

// The maps are members and go in reverse order of declaration (nroiMap
// first), before the frame and its widgets.
ElemCtrl::~ElemCtrl() = default;

void ElemCtrl::newStdRatio()
{
    const double v = StdRatio->text().toDouble();
    StdRatio->setText(QString::number(v, 'g', 6));
    stdRatio = v;
}
