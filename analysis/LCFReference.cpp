#include "LCFReference.h"

#include <QDebug>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include "Analyzed2DRes.h"
#include "XafsFileSelect.h"
#include "ui_XafsFileSelect.h"

namespace {

// Lets a number field grow beyond its designed width where the font needs
// more room to show the widest text it takes (a wide screen font).
void fitWidthTo(QLineEdit *e, const QString &widest)
{
    const int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
    // QLineEdit keeps 2 pixels on each side of the text inside its frame.
    const int need = e->fontMetrics().horizontalAdvance(widest) + 2 * frame + 4 + 2;
    e->setMaximumWidth(std::max(e->maximumWidth(), need));
}

// The row's look while its background lines come too close.
const char *const WarningJumpStyle = "background-color: rgb(255, 190, 150);";
const char *const WarningFormStyle = "color: rgb(190, 0, 0);";

const char *const GapClose = QT_TRANSLATE_NOOP(
    "LCFReference", "The background lines come within %1 % of the edge jump at %2 eV: the normalised spectrum "
                    "runs away there and the fits read it wrong.");
const char *const GapCrossed = QT_TRANSLATE_NOOP(
    "LCFReference", "The background lines cross near %1 eV: the normalised spectrum runs away there and the fits "
                    "read it wrong.");
const char *const NoJump = QT_TRANSLATE_NOOP(
    "LCFReference", "The edge jump is 0 or not a number: the spectrum cannot be normalised.");
const char *const NoEdge = QT_TRANSLATE_NOOP(
    "LCFReference", "The spectrum has no edge: its values run from %1 to %2 and its edge jump is %3, so it cannot be "
                    "normalised.");
const char *const TryLines = QT_TRANSLATE_NOOP("LCFReference", "Straight lines (Victreen unticked) may fit better.");
const char *const LeftOut = QT_TRANSLATE_NOOP("LCFReference", "The row takes no part in the fits.");
// R and T of a row that takes no part.
const char *const NoResult = "-";

} // namespace

LCFReference::LCFReference(QWidget *parent)
    : QFrame(parent)
{
    setupUi(this);
    maps.append(new Analyzed2DRes(QStringLiteral("LCF Ref 1")));
    maps.append(new Analyzed2DRes(QStringLiteral("LCF Ref 2")));
    fitWidthTo(R, QStringLiteral("-100.00"));
    fitWidthTo(T, QStringLiteral("-8.88888e-88"));
    fitWidthTo(DMut, QStringLiteral("0.0888888"));
    fitWidthTo(MidE, QStringLiteral("88888.8"));
    jumpStyle = DMut->styleSheet();
    XFS->showUse(true);
    useOffset = true;
    // The offset and energy shift start as DeltaE reads; newDeltaE reaches
    // nobody yet.
    editedDeltaE();
    weight = 0;

    connect(XFS, &XafsFileSelect::newFile, this, &LCFReference::newFile);
    connect(XFS, &XafsFileSelect::cleared, this, &LCFReference::dropFile);
    connect(XFS, &XafsFileSelect::changedUse, this, &LCFReference::changedUse);
    connect(DeltaE, &QLineEdit::editingFinished, this, &LCFReference::editedDeltaE);
    connect(IsVictreen, &QCheckBox::toggled, this, &LCFReference::toggledIsVictreen);
}

LCFReference::~LCFReference()
{
    // The frame's destructor hides the row and so takes the focus from a
    // line edit, which then reports editingFinished: nothing of the row may
    // run by then.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
    qDeleteAll(maps);
    maps.clear();
}

void LCFReference::setLCFWeight(double w)
{
    weight = w;
    R->setText(QString::asprintf("%5.2f", w * 100));
}

void LCFReference::setLCFAmount(double a)
{
    T->setText(QString::number(a, 'g', 6));
}

void LCFReference::clearLCFResult()
{
    weight = 0;
    if (cannotNormalise)
        return;
    R->clear();
    T->clear();
}

bool LCFReference::isUsed() const
{
    return XFS->ui->Use->isChecked() && XFS->loaded && !cannotNormalise;
}

bool LCFReference::leftOutOfFits() const
{
    return XFS->ui->Use->isChecked() && XFS->loaded && cannotNormalise;
}

LcfReferenceInput LCFReference::requestInput() const
{
    LcfReferenceInput in;
    in.used = isUsed();
    in.spectrum = *this;
    return in;
}

void LCFReference::newFile(const QString &fileName)
{
    if (!load(fileName, &loadRefusal)) {
        // Not a loaded reference: nothing of an earlier file stays for the
        // fits or the plot, the picker shows no file, and the row does not
        // count as used until a file loads.
        qDebug().noquote() << "Cannot read the reference spectrum file" << fileName;
        qDebug().noquote() << "Reference spectrum refused:" << loadRefusal;
        XFS->refuse(tr("The reference spectrum was not loaded."), fileName + QStringLiteral(": ") + loadRefusal);
        // The picker's clear reaches dropFile.
        XFS->clear();
        return;
    }
    loadRefusal.clear();
    refit(IsVictreen->isChecked());
    showEdge();
    emit newFileSelected();
    changed();
}

void LCFReference::showEdge()
{
    DMut->setText(QString::number(edgeJump, 'g', 6));
    MidE->setText(QString::number(e0, 'g', 6));
    checkBackground();
}

void LCFReference::changed()
{
    if (!settingUp)
        emit referenceChanged();
}

void LCFReference::dropFile()
{
    // Nothing of the file stays for the fits or the plot.
    forgetSpectrum();
    DMut->clear();
    MidE->clear();
    warning.clear();
    cannotNormalise = false;
    showWarning(QString());
    // Nor the results of a fit with the file: the next fit leaves the row
    // out, and its last weight would add to the others'.
    clearLCFResult();
    changed();
}

void LCFReference::checkBackground()
{
    warning.clear();
    QString shown;
    const char *text = nullptr;
    QStringList args;
    bool adviseLines = false;
    const bool leftOut = cannotNormalise;
    cannotNormalise = false;
    const EdgeScale edge = edgeScale();
    const BackgroundGap gap = narrowestBackgroundGap();
    if (count() > 0 && edge.noEdge) {
        // Whatever lines are fitted, there is no edge between them.
        text = NoEdge;
        args << QString::number(edge.lowest, 'g', 6) << QString::number(edge.highest, 'g', 6)
             << QString::number(edgeJump, 'g', 6);
        cannotNormalise = true;
    } else if (count() > 0 && !(gap.ratio >= MinBackgroundGap)) {
        // The message and its numbers: where the lines meet, or how close
        // they come and where.
        text = NoJump;
        // A gap that is no number: the edge jump it is measured against is
        // 0 or no number.
        cannotNormalise = std::isnan(gap.ratio);
        if (gap.ratio <= 0) {
            text = GapCrossed;
            args << QString::number(gap.crossing, 'f', 0);
        } else if (gap.ratio > 0) {
            text = GapClose;
            args << QString::number(100 * gap.ratio, 'g', 2) << QString::number(gap.energy, 'f', 0);
        }
        adviseLines = IsVictreen->isChecked();
    }
    if (text) {
        warning = QString::fromLatin1(text);
        shown = tr(text);
        for (const QString &a : qAsConst(args)) {
            warning = warning.arg(a);
            shown = shown.arg(a);
        }
        if (adviseLines) {
            warning += QLatin1Char(' ') + QString::fromLatin1(TryLines);
            shown += QLatin1Char(' ') + tr(TryLines);
        }
        if (cannotNormalise) {
            warning += QLatin1Char(' ') + QString::fromLatin1(LeftOut);
            shown += QLatin1Char(' ') + tr(LeftOut);
        }
        qDebug().noquote() << "Reference spectrum" << XFS->ui->Selected->text() << ":" << warning;
    }
    showWarning(shown);
    // A curve that cannot be normalised would make every fit it took part
    // in no number: the row is left out of the fits (isUsed), and shows no
    // result but "-", with the reason beside it.
    if (cannotNormalise) {
        weight = 0;
        R->setText(QLatin1String(NoResult));
        T->setText(QLatin1String(NoResult));
    } else if (leftOut) {
        R->clear();
        T->clear();
    }
    R->setToolTip(cannotNormalise ? shown : QString());
    T->setToolTip(cannotNormalise ? shown : QString());
}

void LCFReference::showWarning(const QString &shown)
{
    const bool on = !shown.isEmpty();
    DMut->setStyleSheet(on ? QLatin1String(WarningJumpStyle) : jumpStyle);
    IsVictreen->setStyleSheet(on ? QLatin1String(WarningFormStyle) : QString());
    DMut->setToolTip(shown);
    IsVictreen->setToolTip(shown);
}

void LCFReference::forgetSpectrum()
{
    XafsSpectrum empty;
    empty.inUse = inUse;
    empty.useOffset = useOffset;
    empty.offset = offset;
    empty.energyShift = energyShift;
    static_cast<XafsSpectrum &>(*this) = empty;
}

void LCFReference::changedUse(bool on)
{
    inUse = on;
}

void LCFReference::editedDeltaE()
{
    const double d = DeltaE->text().toDouble();
    energyShift = d;
    offset = d;
    emit newDeltaE();
}

void LCFReference::toggledIsVictreen(bool)
{
    refit(IsVictreen->isChecked());
    if (!XFS->loaded)
        return;
    showEdge();
    changed();
}

void LCFReference::setStd(bool use, double dE, QString file, QString mode)
{
    bool victoreenForm;
    if (mode.isEmpty() || mode.toUpper() == QLatin1String("VIC"))
        victoreenForm = true;
    else
        victoreenForm = mode.toInt(nullptr, 10) > 0;
    // The fits read the row once it is set up whole, with its offset.
    settingUp = true;
    IsVictreen->setChecked(victoreenForm);

    XFS->load(file);

    XFS->setUse(use);
    inUse = use;

    energyShift = dE;
    offset = dE;
    DeltaE->setText(QString::number(dE, 'g', 6));
    settingUp = false;
    // The file was loaded (or dropped): the reference changed.
    emit referenceChanged();
}
