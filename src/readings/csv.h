#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

// A file of readings from a handheld or a spreadsheet: CSV in UTF-8 with or without a
// byte-order mark, fields between commas or semicolons, quoted or not, lines ending in CRLF or
// LF. Its header names the columns No, Gerai (optional), Bacaan and Tarikh (optional), in any
// order and letter case; other columns are left. No widgets.
namespace kelumbar::readings::csv {

// One line of readings: where it begins in the file (1 for the header) and its texts, blanks
// around taken off.
struct Line
{
    int line = 0;
    QString no, gerai, bacaan, tarikh;
};

struct File
{
    bool gerai = false, tarikh = false; // the header names these columns
    QList<Line> lines;
};

// The largest file read, and the most lines.
inline constexpr qsizetype kMaxBytes = 16 * 1024 * 1024;
inline constexpr qsizetype kMaxLines = 200'000;

// The lines of a file of readings, blank lines left out. No value, and in `why` the Malay
// reason, for a file that is no text, has no header, or lacks one of the columns No and Bacaan.
std::optional<File> parse(QByteArrayView bytes, QString* why = nullptr);

// The file of `lines` as this program would write it: a header of the four columns and every
// text quoted. What parse() reads back from it is `lines` again.
QByteArray write(const QList<Line>& lines);

} // namespace kelumbar::readings::csv
