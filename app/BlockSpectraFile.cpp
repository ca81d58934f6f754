/*
 * Formats the spectra export as text into a memory buffer and hands it to a save file in chunks of
 * about a megabyte. open() must come first: it sizes the buffer and opens the save file. Each line
 * writer reserves room for its longest possible text, formats straight into the buffer, advances
 * used and flushes once FlushSize is reached. After a failed write, later flushes drop their bytes
 * and commit() cancels the file. Energy texts are cached by point index and reused from block to
 * block.
 */
#include "BlockSpectraFile.h"

#include <charconv>
#include <cstring>

#include "AreaIterator.h"
#include "Spectrum.h"
#include "TextUtil.h"
#include "WholeFile.h"

namespace {

constexpr size_t FlushSize = 1 << 20;
// Longest decimal int with its sign.
constexpr int IntMaxChars = 11;

char *putInt(char *out, int v)
{
    return std::to_chars(out, out + IntMaxChars, v).ptr;
}

char *putText(char *out, const char *text)
{
    const size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

} // namespace

BlockSpectraFile::BlockSpectraFile(const QString &fileName)
    : file(fileName)
{
}

BlockSpectraFile::~BlockSpectraFile()
{
    // A file that was not committed never takes the target's name.
    if (file.isOpen())
        file.cancelWriting();
}

bool BlockSpectraFile::open()
{
    // The 4096 bytes past FlushSize leave room for a line begun just below the flush mark;
    // reserve() still grows the buffer for a longer line.
    buffer.resize(FlushSize + 4096);
    used = 0;
    // Unbuffered: the 1 MB chunks go straight to the file, and a failed write
    // is seen at once (never only when commit() closes the file).
    failed = !openForSaving(file, QIODevice::WriteOnly | QIODevice::Unbuffered, &error);
    return !failed;
}

char *BlockSpectraFile::reserve(size_t n)
{
    // The buffer only grows, and a resize may move it, so the pointer returned is good only until
    // the next reserve().
    if (buffer.size() < used + n)
        buffer.resize(used + n);
    return buffer.data() + used;
}

void BlockSpectraFile::flush()
{
    if (used == 0)
        return;
    // Once a write has failed the bytes are dropped, but used is still reset so the buffer does
    // not keep growing.
    if (!failed && !writeBytes(file, QByteArray::fromRawData(buffer.data(), int(used)), &error))
        failed = true;
    used = 0;
}

void BlockSpectraFile::flushIfFull()
{
    if (used >= FlushSize)
        flush();
}

void BlockSpectraFile::writeHeader(bool xafs, const AreaIterator &it)
{
    // 512 bytes hold the six fixed texts and the twelve ints, each at most IntMaxChars long.
    char *const start = reserve(512);
    char *p = start;
    auto pair = [&](const char *key, int a, int b) {
        p = putText(p, key);
        p = putInt(p, a);
        *p++ = ' ';
        p = putInt(p, b);
    };
    p = putText(p, xafs ? "# Korvelin Save Xafs Spectra 1.0\n" : "# Korvelin Save Raw Spectra 1.0\n");
    pair("# X-Range (x0, x1), steps : ", it.x0, it.x1);
    *p++ = ' ';
    p = putInt(p, it.blocksPerRow());
    *p++ = '\n';
    pair("# Y-Range (y0, y1), steps : ", it.y0, it.y1);
    *p++ = ' ';
    p = putInt(p, it.rowCount());
    *p++ = '\n';
    pair("# Full Width, Height      : ", it.mapWidth, it.mapHeight);
    *p++ = '\n';
    pair("# Bin Half Width, Height  : ", it.halfW, it.halfH);
    *p++ = '\n';
    pair("# Step dX, dY             : ", it.stepX, it.stepY);
    *p++ = '\n';
    p = putText(p, "# End of Header\n");
    used += size_t(p - start);
}

char *BlockSpectraFile::putEnergy(char *out, int i, double e)
{
    const size_t k = size_t(i);
    if (k >= energyKeys.size()) {
        energyKeys.resize(k + 1);
        energyTexts.resize(k + 1);
        // A length of zero in byte 16 marks an entry with no text yet, so index k is formatted on
        // its first use.
        energyTexts[k][16] = 0;
    }
    std::array<char, 17> &t = energyTexts[k];
    // Compared bit for bit: the text of a NaN is never taken from the cache.
    if (t[16] == 0 || std::memcmp(&energyKeys[k], &e, sizeof e) != 0) {
        energyKeys[k] = e;
        t[16] = char(appendDoubleG6(t.data(), e) - t.data());
    }
    std::memcpy(out, t.data(), 16);
    return out + t[16];
}

void BlockSpectraFile::writeXafsLine(int x, int y, double shift, const Spectrum &energies, const Spectrum &values)
{
    const int n = energies.count();
    const int nv = values.count();
    // Worst case of the line: x and y, the shift, three spaces and the newline, then two numbers
    // and two spaces per point; for example, 100 points take 2*11 + DoubleG6MaxChars + 4 + 100 *
    // (2*DoubleG6MaxChars + 2) bytes.
    char *const start = reserve(size_t(2 * IntMaxChars + DoubleG6MaxChars + 4)
                                + size_t(n) * (2 * DoubleG6MaxChars + 2));
    char *p = putInt(start, x);
    *p++ = ' ';
    p = putInt(p, y);
    *p++ = ' ';
    p = appendDoubleG6(p, shift);
    for (int i = 0; i < n; i++) {
        *p++ = ' ';
        p = putEnergy(p, i, energies.xAt(i));
        *p++ = ' ';
        // Points past the end of values are written as 0, so every line has as many pairs as
        // energies has points.
        p = appendDoubleG6(p, i < nv ? values.yAt(i) : 0.0);
    }
    *p++ = '\n';
    used += size_t(p - start);
    flushIfFull();
}

void BlockSpectraFile::writeRawLine(int x, int y, const Spectrum &raw)
{
    const int n = raw.count();
    char *const start = reserve(size_t(2 * IntMaxChars + 2) + size_t(n) * (2 * DoubleG6MaxChars + 2));
    char *p = putInt(start, x);
    *p++ = ' ';
    p = putInt(p, y);
    for (int i = 0; i < n; i++) {
        *p++ = ' ';
        p = putEnergy(p, i, raw.xAt(i));
        *p++ = ' ';
        p = appendDoubleG6(p, raw.yAt(i));
    }
    *p++ = '\n';
    used += size_t(p - start);
    flushIfFull();
}

bool BlockSpectraFile::commit()
{
    flush();
    if (failed) {
        // Closes and removes the temporary file; the target stays as it was.
        file.cancelWriting();
        file.commit();
        return false;
    }
    // A failure to rename is kept in failed, so ok() also reports it after commit().
    if (!finishSaving(file, &error))
        failed = true;
    return !failed;
}
