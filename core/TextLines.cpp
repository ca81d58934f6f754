/*
 * Reads text in bounded pieces: openRegular refuses non-regular files before opening them,
 * readLine returns one line at a time with a cap on its length, and readWord scans words from
 * 64K-character blocks. Both readers share the line counter, and readWord reads ahead of what it
 * returns, so one reader should not follow the other.
 */
#include "TextLines.h"

#include "RegularFile.h"

bool TextLines::openRegular(QFile &file, QString *why, QIODevice::OpenMode extra)
{
    // Checked before open, so a pipe or device is never opened and open cannot block.
    const QString refused = regularfile::refusal(file.fileName());
    if (!refused.isEmpty()) {
        if (why)
            *why = refused;
        return false;
    }
    if (!file.open(QIODevice::ReadOnly | extra)) {
        if (why)
            *why = file.errorString();
        return false;
    }
    return true;
}

TextLines::TextLines(QTextStream &in, bool crEndsLines, int maxLength)
    : m_in(in), m_crEndsLines(crEndsLines), m_max(maxLength)
{
}

QString TextLines::error() const
{
    return m_tooLong ? QStringLiteral("line %1 is longer than %2 characters").arg(m_line).arg(m_max) : QString();
}

bool TextLines::readLine(QString &line)
{
    // Failure is sticky: every later call returns false.
    if (m_tooLong)
        return false;
    // Pieces left by an earlier CR split come first; each counts as its own line.
    if (!m_pending.isEmpty()) {
        line = m_pending.takeFirst();
        ++m_line;
        return true;
    }
    if (m_in.atEnd())
        return false;
    // One character more than the bound tells a line that is too long
    // without reading the rest of it.
    const QString text = m_in.readLine(qint64(m_max) + 1);
    // Counted even for a too-long line, so error() can name it.
    ++m_line;
    if (text.size() > m_max) {
        m_tooLong = true;
        return false;
    }
    // "a\rb\r" splits into "a", "b", "": the trailing empty piece is dropped, "a" is returned, "b"
    // waits in m_pending.
    if (m_crEndsLines && text.contains(QLatin1Char('\r'))) {
        m_pending = text.split(QLatin1Char('\r'));
        if (text.endsWith(QLatin1Char('\r')))
            m_pending.removeLast(); // the CR ended the last line
        line = m_pending.takeFirst();
        return true;
    }
    line = text;
    return true;
}

bool TextLines::fillBlock()
{
    m_block = m_in.read(1 << 16);
    m_at = 0;
    return !m_block.isEmpty();
}

bool TextLines::readWord(QString &word)
{
    word.clear();
    // Lines are counted at their first character (an empty line at its line
    // feed), columns from the start of the line.
    auto step = [this](QChar c) {
        ++m_at;
        if (c == QLatin1Char('\n')) {
            // The LF of a line that already has characters adds nothing, since its first character
            // counted it.
            if (!m_midLine)
                ++m_line;
            m_midLine = false;
            return;
        }
        if (!m_midLine) {
            ++m_line;
            m_midLine = true;
            m_column = 0;
        }
        ++m_column;
    };
    for (;;) {
        if (m_at >= m_block.size() && !fillBlock())
            return false;
        const QChar c = m_block.at(m_at);
        if (!c.isSpace())
            break;
        step(c);
    }
    for (;;) {
        if (m_at >= m_block.size() && !fillBlock())
            break;
        const QChar c = m_block.at(m_at);
        if (c.isSpace())
            break;
        step(c);
        if (word.isEmpty())
            m_wordColumn = m_column;
        // Keeps at most MaxWordLength + 1 characters; the rest of the word is consumed but not
        // stored.
        if (word.size() <= MaxWordLength)
            word.append(c);
    }
    return true;
}
