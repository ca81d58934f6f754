// Reading a text file line by line, or word by word, with a bound on what
// one line or word may hold, for every text reader of the program (spectrum
// files, reference scan files, text images, ".emp" files). Endless input (a
// device such as /dev/zero, a pipe, a large file without line breaks) is
// refused with a reason instead of being read as one endless line.
#ifndef KORVELIN_TEXTLINES_H
#define KORVELIN_TEXTLINES_H

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

class TextLines
{
public:
    // Longest line the readers take, in characters.
    static constexpr int MaxLineLength = 1 << 20;
    // Longest word readWord takes whole; longer words come back cut.
    static constexpr int MaxWordLength = 64;

    // Opens file read-only (with the extra mode, Text by default) for a
    // reader of text or images. False, with the reason in why, when it is
    // not a regular file (a device, a pipe, a directory: their text may
    // never end, and opening a pipe waits for a writer) or cannot be opened;
    // such a file is refused before it is opened.
    static bool openRegular(QFile &file, QString *why, QIODevice::OpenMode extra = QIODevice::Text);

    // Reads from in, from its current position. With crEndsLines a CR alone
    // ends a line as well as LF and CR LF (files of old Macs).
    explicit TextLines(QTextStream &in, bool crEndsLines = false, int maxLength = MaxLineLength);

    // The next line without its line end. False at the end of the text, and
    // when the line is longer than the bound (failed() then tells). Reads
    // nothing ahead: the stream stands after the line returned.
    bool readLine(QString &line);
    // The next word (white space and line ends separate words); a word
    // longer than MaxWordLength comes back as its first MaxWordLength + 1
    // characters, the rest skipped. False at the end of the text. Reads the
    // stream ahead in blocks: do not read lines after words.
    bool readWord(QString &word);
    // Line (counted from 1) of the last line or word read.
    int lineNumber() const { return m_line; }
    // Column (from 1) of the last word read.
    int column() const { return m_wordColumn; }
    // The last line was longer than the bound.
    bool failed() const { return m_tooLong; }
    // Why reading stopped early: "line 3 is longer than 1048576 characters".
    QString error() const;

private:
    bool fillBlock();

    QTextStream &m_in;
    bool m_crEndsLines;
    int m_max;
    int m_line = 0;
    bool m_tooLong = false;
    QStringList m_pending; // lines split off at CRs, not yet returned
    // readWord's block of text and position in it.
    QString m_block;
    int m_at = 0;
    int m_column = 0;
    int m_wordColumn = 0;
    bool m_midLine = false; // readWord has seen a character of the line
};

#endif
