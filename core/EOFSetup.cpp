#include "EOFSetup.h"

#include <QButtonGroup>
#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <cmath>

#include "Globals.h"
#include "Notice.h"
#include "ScreenFit.h"
#include "TextLines.h"
#include "ui_EngOfFilesSetup.h"

const QStringList EOFSetup::builtInPatterns = {
    QStringLiteral("\\d\\d\\d\\d_\\d\\d\\d\\d"),
    QStringLiteral("\\d\\d\\d\\d_\\d\\d"),
    QStringLiteral("\\d\\d\\d\\d_\\d\\deV"),
    QStringLiteral("\\d\\d\\d\\d\\.\\d\\d\\d\\d"),
    QStringLiteral("\\d\\d\\d\\d\\.\\d\\d"),
    QStringLiteral("\\d\\d\\d\\d\\.\\d\\deV"),
    QStringLiteral("\\d\\d_\\d\\d\\d\\d\\d\\dKeV"),
    QStringLiteral("\\d_\\d\\d\\d\\d\\d\\dKeV"),
};

namespace {

// Form fields are read as numbers each time they are needed; text that is no
// number reads 0.
double fieldValue(const QLineEdit *edit)
{
    return edit->text().toDouble();
}

int fieldInt(const QLineEdit *edit)
{
    return edit->text().toInt(nullptr, 10);
}

QString numberText(double x)
{
    return QString::number(x, 'g', 6);
}

// The background of a field whose text cannot be used.
const char *const InvalidFieldStyle = "background-color: rgb(255, 190, 150);";

// Marks edit as holding a text that is not used, with why as its tool tip;
// an empty why gives the field its own style back.
void markField(QLineEdit *edit, const QString &ownStyle, const QString &why)
{
    edit->setStyleSheet(why.isEmpty() ? ownStyle : QLatin1String(InvalidFieldStyle));
    edit->setToolTip(why);
}

} // namespace

EOFSetup::EOFSetup(QWidget *parent)
    : QFrame(parent), ui(new Ui::EngOfFilesSetup)
{
    ui->setupUi(this);
    ScreenFit::install(this);

    sourceGroup = new QButtonGroup(this);
    sourceGroup->addButton(ui->FromFileName);
    sourceGroup->addButton(ui->FromFileNum);
    sourceGroup->addButton(ui->FromRefFile);
    evenGroup = new QButtonGroup(this);
    evenGroup->addButton(ui->EvenInEnergy);
    evenGroup->addButton(ui->EvenInAngle);
    ui->FromFileName->setChecked(true);
    ui->EvenInAngle->setChecked(true);

    patternStyle = ui->Pattern->styleSheet();
    ui->PatternList->addItems(builtInPatterns);
    ui->Pattern->setText(builtInPatterns.first());
    newPattern();
    connect(ui->Pattern, &QLineEdit::textChanged, this, &EOFSetup::markPattern);
    numOfPointsStyle = ui->NumOfPoints->styleSheet();
    takenCount = fieldInt(ui->NumOfPoints);
    connect(ui->NumOfPoints, &QLineEdit::textChanged, this, &EOFSetup::markNumOfPoints);

    refFileDialog.setDirectory(dataRoot);
    refFileDialog.setFileMode(QFileDialog::AnyFile);
    refFileDialog.setAcceptMode(QFileDialog::AcceptOpen);
    refFileDialog.setNameFilters({QStringLiteral("XAFS Data File (*.dat)"),
                                  QStringLiteral("Any Files (* *.*)")});

    connect(ui->Start, &QLineEdit::editingFinished, this, &EOFSetup::newStart);
    connect(ui->Delta, &QLineEdit::editingFinished, this, &EOFSetup::newDelta);
    connect(ui->End, &QLineEdit::editingFinished, this, &EOFSetup::newEnd);
    connect(ui->NumOfPoints, &QLineEdit::editingFinished, this, &EOFSetup::newNumOfPoints);
    connect(ui->Pattern, &QLineEdit::editingFinished, this, &EOFSetup::newPattern);
    connect(ui->PatternList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int i) {
                if (i >= 0)
                    newPatternSelected(ui->PatternList->itemText(i));
            });
    connect(ui->SelRefFile, &QPushButton::clicked, &refFileDialog, &QFileDialog::show);
    // A file the user picked that is refused is shown to them; a batch
    // statement calls refFileSelected itself and logs the refusal instead.
    connect(&refFileDialog, &QFileDialog::fileSelected, this, [this](const QString &fileName) {
        refFileSelected(fileName);
        if (!refFileRefusal.isEmpty())
            Notice::failure(this, tr("The reference scan file was not read."), fileName + ": " + refFileRefusal);
    });
}

EOFSetup::~EOFSetup()
{
    delete ui;
}

double EOFSetup::angleToEnergy(double degrees) const
{
    return hc / (2.0 * std::sin(degrees / 180.0 * pi) * units.d);
}

bool EOFSetup::energyToAngle(double energy, double &degrees) const
{
    const double s = hc / energy / (2.0 * units.d);
    if (!(s >= -1.0 && s <= 1.0))
        return false;
    degrees = std::asin(s) / pi * 180.0;
    return true;
}

double EOFSetup::energyOfFile(const QString &fileName, int index, EnergyOrigin *origin)
{
    EnergyOrigin found;
    double energy;
    if (ui->FromFileName->isChecked()) {
        energy = energyByName(fileName, index, &found);
    } else if (fromRefTable()) {
        found.source = EnergyOrigin::FromRefTable;
        energy = energyByRefFile(index);
    } else {
        found.source = EnergyOrigin::FromNumber;
        energy = energyByNumber(index);
    }
    if (origin)
        *origin = found;

    // An energy that is not finite (a zero angle, zero steps) would poison
    // every spectrum of the series; the file gets its index instead, as a
    // name that does not match does.
    if (!std::isfinite(energy)) {
        qDebug() << "No finite energy for file" << fileName << "at index" << index
                 << "; the index is used instead";
        energy = index;
    }
    return energy;
}

QString EOFSetup::patternError(const QString &text)
{
    const QRegularExpression re(text);
    if (re.isValid())
        return QString();
    return QStringLiteral("%1 at character %2").arg(re.errorString()).arg(re.patternErrorOffset());
}

bool EOFSetup::takePattern(const QString &text)
{
    if (!patternError(text).isEmpty())
        return false;
    takenPattern = text;
    ui->Pattern->setText(text);
    return true;
}

QString EOFSetup::patternInUse() const
{
    const QString text = ui->Pattern->text();
    return patternError(text).isEmpty() ? text : takenPattern;
}

void EOFSetup::markPattern()
{
    const QString why = patternError(ui->Pattern->text());
    markField(ui->Pattern, patternStyle,
              why.isEmpty() ? QString()
                            : tr("Not a regular expression: %1. Files get their energy by the pattern %2.")
                                  .arg(why, takenPattern));
}

QString EOFSetup::countError(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (!ok)
        return QStringLiteral("\"%1\" is no whole number").arg(text);
    if (n < 1)
        return QStringLiteral("%1 is less than 1").arg(n);
    return QString();
}

int EOFSetup::countInUse() const
{
    return countError(ui->NumOfPoints->text()).isEmpty() ? fieldInt(ui->NumOfPoints) : takenCount;
}

void EOFSetup::markNumOfPoints()
{
    const QString why = countError(ui->NumOfPoints->text());
    markField(ui->NumOfPoints, numOfPointsStyle,
              why.isEmpty() ? QString()
                            : tr("Not a number of steps: %1. Files get their energy by %2 steps.")
                                  .arg(why)
                                  .arg(takenCount));
}

double EOFSetup::energyByName(const QString &fileName, int index, EnergyOrigin *origin) const
{
    double value = index;
    // A pattern the user typed that is not valid is not used (the field is
    // marked): the one taken before stays in use.
    origin->pattern = patternInUse();
    const QRegularExpression pattern(origin->pattern);
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (match.hasMatch()) {
        origin->matchStart = match.capturedStart(0);
        origin->matchLength = match.capturedLength(0);
        QString text = match.captured(0).toUpper();
        text.replace(QLatin1Char('_'), QLatin1Char('.'));
        text.remove(QStringLiteral("KEV"));
        text.remove(QStringLiteral("EV"));
        value = text.toDouble();
    }
    const double factor = fieldValue(ui->Factor);
    if (factor > 0)
        value *= factor;
    return value;
}

double EOFSetup::energyByNumber(int index) const
{
    const double start = fieldValue(ui->Start);
    const double delta = fieldValue(ui->Delta);
    const double end = fieldValue(ui->End);
    // No steps left every energy undefined, and a negative count stepped
    // beyond End: a count typed that is none is not used.
    const int steps = countInUse();
    const double m = start + index * delta;
    const int unit = ui->DisplayUnit->currentIndex();

    if (unit == 2)
        return angleToEnergy(m);
    if (ui->EvenInEnergy->isChecked())
        return unit == 1 ? m * 1000.0 : m;
    if (unit != 0 && unit != 1)
        return m;

    // Even steps in monochromator angle between the angles of Start and End.
    const double scale = unit == 1 ? 1000.0 : 1.0;
    const double eStart = start * scale;
    const double eEnd = end * scale;
    double thStart = 0, thEnd = 0;
    const bool startOk = energyToAngle(eStart, thStart);
    const bool endOk = energyToAngle(eEnd, thEnd);
    if (!startOk || !endOk) {
        // Below hc / 2d there is no Bragg angle: step evenly in energy
        // instead of inventing an angle.
        qDebug() << "No Bragg angle for" << (startOk ? "End" : "Start")
                 << (startOk ? eEnd : eStart) << "eV (below"
                 << hc / (2.0 * units.d) << "eV); stepping evenly in energy";
        return eStart + (eEnd - eStart) / steps * index;
    }
    const double theta = thStart + (thEnd - thStart) / steps * index;
    return angleToEnergy(theta);
}

bool EOFSetup::fromRefTable() const
{
    return !ui->FromFileName->isChecked() && ui->FromRefFile->isChecked() && !ui->FromFileNum->isChecked();
}

QString EOFSetup::refTableShortfall(int index) const
{
    if (!fromRefTable() || refEnergies.isEmpty() || index < refEnergies.size())
        return QString();
    return QStringLiteral("the reference scan file %1 has energies for %2 files only: file %3 of the list and "
                          "every later file get its last energy, %4 eV")
        .arg(refTableFile)
        .arg(refEnergies.size())
        .arg(refEnergies.size() + 1)
        .arg(refEnergies.last(), 0, 'f', 2);
}

double EOFSetup::energyByRefFile(int index) const
{
    if (refEnergies.isEmpty())
        return index + 8000.0;
    if (index < 0)
        return refEnergies.first();
    if (index >= refEnergies.size())
        return refEnergies.last();
    return refEnergies.at(index);
}

void EOFSetup::refFileSelected(const QString &fileName)
{
    QFile file(fileName);
    QString why;
    if (!TextLines::openRegular(file, &why)) {
        qDebug() << "Can't open ref file" << fileName << ":" << why;
        refFileRefusal = why;
        return;
    }
    QTextStream in(&file);
    TextLines lines(in);
    QString first;
    lines.readLine(first);
    first = first.simplified();
    // Read aside: a file refused part-way leaves the table it had.
    const QVector<double> before = refEnergies;
    bool read;
    if (first.section(QLatin1Char(' '), 0, 0) == QLatin1String("9809"))
        read = readRef9809(lines, &why);
    else
        read = readRefEnergies(lines, QString(), 0, &why);
    file.close();
    if (lines.failed())
        why = lines.error();
    if (lines.failed() || !read) {
        refEnergies = before;
        refFileRefusal = why;
        qDebug().noquote() << "Ref file" << fileName << "refused:" << refFileRefusal;
        return;
    }
    refFileRefusal.clear();
    refTableFile = fileName;
    ui->RefFilePath->setText(fileName);
}

bool EOFSetup::readRef9809(TextLines &in, QString *why)
{
    return readRefEnergies(in, QStringLiteral("Offset"), 1, why);
}

bool EOFSetup::readRefEnergies(TextLines &in, const QString &startKey, int column, QString *why)
{
    qDebug() << "reading simple";
    refEnergies.clear();

    QString line;
    if (!startKey.isEmpty()) {
        bool found = false;
        while (!found && in.readLine(line))
            found = line.simplified().startsWith(startKey);
        if (!found) {
            if (!in.failed())
                *why = QStringLiteral("no line begins with \"%1\"").arg(startKey);
            return false;
        }
    }

    // Line k of the table is the energy of the file at index k: a line that
    // gave no energy, dropped, would give every later file the energy of
    // the next one; taken, an energy that is none. Such a file is refused
    // with its line. Comment lines and blank lines are no data lines.
    while (in.readLine(line)) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QString simple = line.simplified();
        if (simple.isEmpty())
            continue;
        const QStringList tokens = simple.split(QLatin1Char(' '));
        if (tokens.size() <= column) {
            *why = QStringLiteral("line %1 has no angle in column %2").arg(in.lineNumber()).arg(column + 1);
            return false;
        }
        bool ok = false;
        const QString &angle = tokens.at(column);
        const double theta = angle.toDouble(&ok);
        if (!ok) {
            *why = QStringLiteral("line %1: the angle \"%2\" is not a number").arg(in.lineNumber()).arg(angle);
            return false;
        }
        // A Bragg angle lies above 0 and at most at 90 degrees. Beyond, the
        // sine gives a negative, an infinite or an absurd energy (180 gave
        // 2.2e13 eV), or, just above 90, the energy of an angle below 90.
        if (!(theta > 0.0 && theta <= 90.0)) {
            *why = QStringLiteral("line %1: the angle %2 lies outside 0 to 90 degrees (0 excluded)")
                       .arg(in.lineNumber())
                       .arg(angle);
            return false;
        }
        const double energy = angleToEnergy(theta);
        if (!(energy <= maxRefEnergy)) {
            *why = QStringLiteral("line %1: the angle %2 gives %3 eV, more than 1 MeV")
                       .arg(in.lineNumber())
                       .arg(angle)
                       .arg(energy, 0, 'g', 3);
            return false;
        }
        refEnergies.append(energy);
    }
    if (refEnergies.isEmpty() && !in.failed()) {
        *why = QStringLiteral("no line holds an angle");
        return false;
    }
    return true;
}

void EOFSetup::endFromDelta()
{
    const double start = fieldValue(ui->Start);
    const double delta = fieldValue(ui->Delta);
    // A count typed that is none is not used here either: End follows the
    // count the files get their energies by.
    const int steps = countInUse();
    ui->End->setText(numberText(start + steps * delta));
}

void EOFSetup::deltaFromEnd()
{
    const double start = fieldValue(ui->Start);
    const double end = fieldValue(ui->End);
    if (!countError(ui->NumOfPoints->text()).isEmpty()) {
        // No step size for a count that is none; Delta keeps its value.
        qDebug().noquote() << QStringLiteral("Number of points is %1: Delta not changed").arg(ui->NumOfPoints->text());
        return;
    }
    ui->Delta->setText(numberText((end - start) / fieldInt(ui->NumOfPoints)));
}

void EOFSetup::newStart()
{
    endFromDelta();
}

void EOFSetup::newDelta()
{
    endFromDelta();
}

void EOFSetup::newEnd()
{
    deltaFromEnd();
}

void EOFSetup::newNumOfPoints()
{
    // A text that is no number of steps is not taken: the field shows why
    // (markNumOfPoints), and Delta and the count in use stay.
    if (countError(ui->NumOfPoints->text()).isEmpty())
        takenCount = fieldInt(ui->NumOfPoints);
    deltaFromEnd();
}

void EOFSetup::newPattern()
{
    const QString text = ui->Pattern->text();
    // A text that is no regular expression is not taken: the field shows
    // why (markPattern), and the list and the factor stay.
    const QString why = patternError(text);
    if (!why.isEmpty()) {
        qDebug().noquote() << "Pattern" << text << "is not a regular expression:" << why
                           << "; the pattern" << takenPattern << "stays in use";
        return;
    }
    takenPattern = text;
    ui->Factor->setText(text.toUpper().contains(QStringLiteral("KEV")) ? QStringLiteral("1000")
                                                                        : QStringLiteral("1"));
    int at = ui->PatternList->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at < 0) {
        ui->PatternList->addItem(text);
        at = ui->PatternList->count() - 1;
    }
    ui->PatternList->setCurrentIndex(at);
}

void EOFSetup::newPatternSelected(const QString &text)
{
    ui->Pattern->setText(text);
    newPattern();
}
