// The text file of the spectra of every block of an area: seven header lines
// ("# Korvelin Save Xafs Spectra 1.0" or "# Korvelin Save Raw Spectra 1.0",
// the ranges, block counts, image size, half widths and steps, "# End of
// Header"), then one line per block: its centre x and y (and, for normalised
// spectra, its energy shift), then energy and value of every point. Numbers
// are written as a text stream writes them by default.
//
// The file is written to a temporary file beside the target and takes the
// target's name only when commit() succeeds, so a failed export leaves no
// partial file and keeps a previous file of that name.
#ifndef KORVELIN_BLOCKSPECTRAFILE_H
#define KORVELIN_BLOCKSPECTRAFILE_H

#include <QSaveFile>
#include <QString>

#include <array>
#include <vector>

class AreaIterator;
class Spectrum;

class BlockSpectraFile
{
public:
    explicit BlockSpectraFile(const QString &fileName);
    ~BlockSpectraFile();

    bool open();
    // The seven header lines of the walk it; the full width and height are
    // those of the walk's map (the first I1 image).
    void writeHeader(bool xafs, const AreaIterator &it);
    // "x y shift" then " energy value" for every point of energies, the value
    // taken from values at the same index (0 where values has no point).
    void writeXafsLine(int x, int y, double shift, const Spectrum &energies, const Spectrum &values);
    // "x y" then " energy value" for every point of raw.
    void writeRawLine(int x, int y, const Spectrum &raw);
    // Writes what is buffered and renames the file into place.
    bool commit();
    // False once a write has failed; the rest of the export can be skipped.
    bool ok() const { return !failed; }
    // Why the file could not be opened or written.
    QString errorString() const { return error; }

private:
    // Room for n more characters in the buffer.
    char *reserve(size_t n);
    void flushIfFull();
    void flush();
    // Appends the text of energy e, the point's index being i (the energies
    // of all blocks are the images' energies: their text is kept).
    char *putEnergy(char *out, int i, double e);

    QSaveFile file;
    std::vector<char> buffer;
    size_t used = 0;
    bool failed = false;
    QString error;
    std::vector<double> energyKeys;
    std::vector<std::array<char, 17>> energyTexts; // length in the last byte
};

#endif
