// Energy of files: the window in which the user chooses how an image file of
// a series gets its X-ray energy (from its name, from its index in even steps
// of energy or monochromator angle, or from a reference scan file), and the
// computation of that energy when a file is added to the series.
#ifndef KORVELIN_EOFSETUP_H
#define KORVELIN_EOFSETUP_H

#include <QFileDialog>
#include <QFrame>
#include <QString>
#include <QVector>

#include "Units.h"

class TextLines;

class QButtonGroup;
class QTextStream;

namespace Ui {
class EngOfFilesSetup;
}

class EOFSetup : public QFrame
{
    Q_OBJECT
public:
    // hc in eV * Angstrom: E = hc / (2 d sin(theta)).
    static constexpr double hc = hcEvAngstrom;
    // The value of pi used by every degree / radian conversion here.
    static constexpr double pi = anglePi;

    explicit EOFSetup(QWidget *parent = nullptr);
    ~EOFSetup() override;

    // How a file's energy was found.
    struct EnergyOrigin
    {
        enum Source { FromName, FromNumber, FromRefTable };
        Source source = FromName;
        // From the name: where the pattern's first match begins in it and
        // how long it is; -1 when the name does not match.
        int matchStart = -1;
        int matchLength = 0;
        // From the name: the pattern it was matched with.
        QString pattern;
    };

    // Energy in eV of the file fileName at position index of the series list,
    // by the method chosen in the form at the moment of the call; how it was
    // found goes to origin when given.
    double energyOfFile(const QString &fileName, int index, EnergyOrigin *origin = nullptr);

    // Empty while the file at index gets its energy from its name, its
    // number or a line of the reference table; otherwise (the table is read
    // and has no line for index, so the file gets the table's last energy)
    // a sentence that says so, naming the reference file.
    QString refTableShortfall(int index) const;

    // Empty when text is a valid regular expression; otherwise what is wrong
    // with it and where ("missing closing parenthesis at character 4").
    static QString patternError(const QString &text);
    // Puts text into Pattern and takes it as the pattern in use, as a
    // statement sets it; false, with nothing changed, when it is no valid
    // regular expression.
    bool takePattern(const QString &text);
    // The pattern file names are matched with: the text of Pattern, or the
    // last valid pattern taken while Pattern holds one that is not valid.
    QString patternInUse() const;
    // Empty when text is a number of steps (a whole number of at least 1);
    // otherwise why it is none ("0 is less than 1").
    static QString countError(const QString &text);
    // The number of steps energies by number are stepped with: that of
    // NumOfPoints, or the last valid one taken while it holds none.
    int countInUse() const;

    // Energy of a Bragg angle in degrees with the spacing of units.
    double angleToEnergy(double degrees) const;
    // Bragg angle in degrees of an energy; false when the energy has no
    // Bragg angle with the spacing of units (below hc / 2d).
    bool energyToAngle(double energy, double &degrees) const;

    // The form; the series selector and the batch commands set its widgets.
    Ui::EngOfFilesSetup *ui;
    Units units;
    // Energies read from the last reference file, one per file index.
    QVector<double> refEnergies;
    // Why the last reference file was refused (it is no regular file, cannot
    // be opened, has a line longer than the readers take, a line that gives
    // no energy, or no energy at all); empty when it was read.
    QString refFileRefusal;
    // The reference file refEnergies were read from.
    QString refTableFile;
    QFileDialog refFileDialog;

    // The highest energy a reference scan file may give: no X-ray
    // absorption edge lies near 1 MeV, so a line that gives more holds no
    // monochromator angle (a tiny angle such as 1e-300 degrees gave 1e305 eV).
    static constexpr double maxRefEnergy = 1.0e6;

    // The eight built-in file-name patterns, in list order.
    static const QStringList builtInPatterns;

public slots:
    // These are called directly by the series selector after it has set a
    // field, as a user edit would trigger them.
    void newStart();
    void newDelta();
    void newEnd();
    void newNumOfPoints();
    void newPattern();
    void newPatternSelected(const QString &text);
    void refFileSelected(const QString &fileName);

private:
    double energyByName(const QString &fileName, int index, EnergyOrigin *origin) const;
    double energyByNumber(int index) const;
    double energyByRefFile(int index) const;
    // Whether energyOfFile takes the energy from the reference table.
    bool fromRefTable() const;
    // Read into refEnergies; false, with the reason in why, at a line that
    // gives no energy or when no line gives one.
    bool readRefEnergies(TextLines &in, const QString &startKey, int column, QString *why);
    bool readRef9809(TextLines &in, QString *why);
    // Marks Pattern, with the reason as its tool tip, while its text is no
    // valid regular expression.
    void markPattern();
    // Marks NumOfPoints in the same way while its text is no number of steps.
    void markNumOfPoints();
    void endFromDelta();
    void deltaFromEnd();

    // The last valid pattern taken from Pattern.
    QString takenPattern;
    // Pattern's own style sheet, given back when its text is valid again.
    QString patternStyle;
    // The last valid number of steps taken from NumOfPoints, and the
    // field's own style sheet.
    int takenCount = 0;
    QString numOfPointsStyle;

    QButtonGroup *sourceGroup;
    QButtonGroup *evenGroup;
};

Q_DECLARE_METATYPE(EOFSetup::EnergyOrigin)

#endif
