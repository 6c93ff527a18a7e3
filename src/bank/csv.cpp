/*
 * Turns the raw bytes of a bank file into rows of text fields. read runs the whole path: decode
 * settles the encoding, delimiterOf tries each candidate delimiter by parsing the head of the
 * text, and parse then splits the full text with the winner. Because the trial uses the same
 * parser, quoted delimiters and line breaks do not mislead the choice. An unclosed quote is
 * reported in the result, along with the rows read so far.
 */
#include "csv.h"

#include <QMap>
#include <QStringDecoder>
#include <array>

using namespace Qt::StringLiterals;

namespace kelumbar::bank::csv {

namespace {

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves unused stand for themselves.
constexpr std::array<char16_t, 32> kHigh{
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178'};

// Only 0x80 to 0x9F need the table; other bytes equal their code point. Thus 0x80 becomes the euro
// sign from kHigh[0], and 0xE9 becomes U+00E9.
QString windows1252(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = quint8(ch);
        out += b >= 0x80 && b < 0xA0 ? QChar(kHigh[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

} // namespace

QString decode(QByteArrayView bytes, Encoding* found)
{
    auto say = [&](Encoding e) {
        if (found)
            *found = e;
    };
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        say(Encoding::Utf16);
        QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                      : QStringConverter::Utf16BE);
        return d.decode(bytes.sliced(2));
    }
    const QByteArrayView body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
    // Stateless makes a sequence cut off at the end of the bytes count as an error too, so such a
    // file falls through to Windows-1252.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (!utf8.hasError()) {
        say(Encoding::Utf8);
        return text;
    }
    say(Encoding::Windows1252);
    return windows1252(body);
}

Parsed parse(QStringView text, QChar delimiter)
{
    Parsed out;
    out.delimiter = delimiter;
    QStringList row;
    QString field;
    int line = 1, rowLine = 1;
    bool quoted = false, inField = false;
    int quoteLine = 1;
    auto endRow = [&] {
        row << field;
        out.rows << row;
        out.lines << rowLine;
        row.clear();
        field.clear();
        // Cleared so that a line break at the very end of the text leaves nothing pending and
        // makes no extra row.
        inField = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // CR LF inside quotes counts as one line: the CR is passed over and the LF
                // counted. The break itself stays in the field as it was.
                if (c == u'\n' || (c == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == delimiter) {
            row << field;
            field.clear();
            // A delimiter opens the next field even if nothing follows, so "a," at the end of the
            // text gives two fields, the second empty.
            inField = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            endRow();
            ++line;
            // A row is numbered by the line it starts on, so after a field with a quoted break the
            // numbers run ahead of the row count.
            rowLine = line;
        } else if (c == u'"' && field.trimmed().isEmpty()) {
            field.clear(); // blanks before the quote
            quoted = true;
            quoteLine = line;
            inField = true;
        } else {
            field += c;
            inField = true;
        }
    }
    if (quoted) {
        out.error = u"Petikan (\") yang dibuka pada baris %1 tidak ditutup."_s.arg(quoteLine);
    }
    // Takes in a last row that has no line break after it, including one cut short by an unclosed
    // quote.
    if (inField || !field.isEmpty() || !row.isEmpty())
        endRow();
    return out;
}

QChar delimiterOf(QStringView text)
{
    // The first lines, whole: a quoted line break stays inside its field.
    QChar best = u',';
    int bestLines = 0, bestFields = 1;
    for (QChar d : {QChar(u','), QChar(u';'), QChar(u'\t')}) {
        QStringView head = text.left(8192);
        const Parsed p = parse(head, d);
        // Maps a number of fields to how many of the first 20 rows have it. Rows left whole say
        // nothing for the delimiter and are not counted.
        QMap<qsizetype, int> counts;
        for (qsizetype i = 0; i < p.rows.size() && i < 20; ++i)
            if (p.rows[i].size() > 1)
                ++counts[p.rows[i].size()];
        int lines = 0;
        qsizetype fields = 1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > lines || (it.value() == lines && it.key() > fields)) {
                lines = it.value();
                fields = it.key();
            }
        // Agreement between rows comes before the number of fields: five rows of 8 fields by
        // semicolon beat two rows of 2 by comma. On a full tie the earlier candidate stays.
        if (lines > bestLines || (lines == bestLines && lines > 0 && fields > bestFields)) {
            best = d;
            bestLines = lines;
            bestFields = int(fields);
        }
    }
    return best;
}

Parsed read(QByteArrayView bytes)
{
    Encoding e = Encoding::Utf8;
    const QString text = decode(bytes, &e);
    Parsed p = parse(text, delimiterOf(text));
    p.encoding = e;
    return p;
}

} // namespace kelumbar::bank::csv
