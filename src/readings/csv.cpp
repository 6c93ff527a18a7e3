/*
 * Turns the bytes of a readings file into lines of texts, and such lines back into bytes. parse()
 * refuses by size, zero bytes and encoding before it looks at the text; then delimiterOf() picks
 * the separator, records() splits the text into numbered records, and the first record kept gives
 * each named column its place. Readings and dates stay plain texts here, so a bad number is no
 * error at this stage. A refusal yields a reason and no partial result.
 */
#include "csv.h"

#include <QStringDecoder>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace kelumbar::readings::csv {

namespace {

struct Record
{
    // Where the record begins, counted from 1; a record with quoted line ends covers several
    // lines.
    int line;
    QStringList fields;
};

// Returns false every time, so that a caller can set the reason and give up in one statement. A
// null `why` only drops the reason.
bool fail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

// The delimiter of the file: a semicolon when its first line has more of them outside quotes
// than commas.
QChar delimiterOf(QStringView text)
{
    int commas = 0, semicolons = 0;
    bool quoted = false;
    for (QChar c : text) {
        // A doubled quote flips the state twice and so leaves it as it was.
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted && c == u',')
            ++commas;
        else if (!quoted && c == u';')
            ++semicolons;
    }
    // A tie goes to the comma, as in a heading line with neither sign.
    return semicolons > commas ? u';' : u',';
}

// Every record of the text, a quoted field running over lines as it may.
bool records(QStringView text, QChar delimiter, QList<Record>& out, QString* why)
{
    int line = 1;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        Record r{line, {}};
        QString field;
        for (;;) {
            if (i < n && text[i] == u'"' && field.trimmed().isEmpty()) {
                // A quoted field: "" stands for one quote; it may hold delimiters and line ends.
                field.clear();
                // Kept for the message: a missing close is noticed only at the end of the text,
                // when `line` has moved on.
                const int opened = line;
                ++i;
                for (;;) {
                    if (i >= n)
                        return fail(
                            why,
                            u"Tanda petik yang dibuka pada baris %1 tidak ditutup."_s.arg(opened));
                    const QChar c = text[i];
                    if (c == u'"') {
                        if (i + 1 < n && text[i + 1] == u'"') {
                            field += u'"';
                            i += 2;
                            continue;
                        }
                        // Text between the closing quote and the delimiter is joined to the field
                        // by the loop below: "12"3 gives 123.
                        ++i;
                        break;
                    }
                    // A CRLF inside quotes counts once, at its LF; a CR alone counts itself.
                    // Counting both would push up the numbers of all later lines.
                    if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text[i + 1] == u'\n')))
                        ++line;
                    field += c;
                    ++i;
                }
            }
            // The rest of the field up to the delimiter or the line's end.
            while (i < n && text[i] != delimiter && text[i] != u'\n' && text[i] != u'\r')
                field += text[i++];
            r.fields << field.trimmed();
            field.clear();
            // A delimiter at the very end of the text goes round once more and adds an empty last
            // field, so "a," gives two fields.
            if (i < n && text[i] == delimiter) {
                ++i;
                continue;
            }
            break;
        }
        // The line's end: CRLF, LF or CR.
        if (i < n && text[i] == u'\r')
            ++i;
        if (i < n && text[i] == u'\n')
            ++i;
        // Blank lines are counted though not kept, so that the numbers match the file as an editor
        // shows it. A line of delimiters alone is blank too.
        ++line;
        const bool blank = std::all_of(r.fields.cbegin(), r.fields.cend(),
                                       [](const QString& f) { return f.isEmpty(); });
        if (!blank)
            out << r;
        // The one extra record is the header.
        if (out.size() > kMaxLines + 1)
            return fail(why,
                        u"Fail ini mempunyai lebih daripada %1 baris bacaan."_s.arg(kMaxLines));
    }
    return true;
}

QString quoted(const QString& text)
{
    return u'"' + QString(text).replace(u"\""_s, u"\"\""_s) + u'"';
}

} // namespace

std::optional<File> parse(QByteArrayView bytes, QString* why)
{
    if (bytes.size() > kMaxBytes) {
        fail(why, u"Fail ini terlalu besar untuk fail bacaan (lebih daripada %1 MB)."_s.arg(
                      kMaxBytes / 1024 / 1024));
        return std::nullopt;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // Tested before decoding, because a zero byte is valid UTF-8 and the decoder would let it
    // through.
    if (bytes.contains('\0')) {
        fail(why, u"Fail ini bukan fail teks: ia mengandungi aksara binari."_s);
        return std::nullopt;
    }
    // Stateless makes a sequence cut off at the end of the bytes an error instead of one awaiting
    // more input. hasError() tells something only after the conversion to QString has run.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(bytes);
    if (decode.hasError()) {
        fail(why, u"Fail ini bukan fail teks UTF-8."_s);
        return std::nullopt;
    }
    QList<Record> all;
    if (!records(text, delimiterOf(text), all, why))
        return std::nullopt;
    if (all.isEmpty()) {
        fail(why, u"Fail ini kosong: tiada baris tajuk."_s);
        return std::nullopt;
    }
    const QStringList& header = all.first().fields;
    // Leaves -1 for a heading that is absent and still returns true; false means the heading comes
    // twice. The search therefore goes on after the first match.
    const auto column = [&](QStringView name, int* at) {
        *at = -1;
        for (qsizetype k = 0; k < header.size(); ++k)
            if (header[k].compare(name, Qt::CaseInsensitive) == 0) {
                if (*at >= 0)
                    return fail(why, u"Lajur %1 berulang dalam baris tajuk."_s.arg(name));
                *at = int(k);
            }
        return true;
    };
    int no, gerai, bacaan, tarikh;
    if (!column(u"No", &no) || !column(u"Gerai", &gerai) || !column(u"Bacaan", &bacaan) ||
        !column(u"Tarikh", &tarikh))
        return std::nullopt;
    for (const auto& [at, name] : {std::pair{no, u"No"_s}, std::pair{bacaan, u"Bacaan"_s}})
        if (at < 0) {
            fail(why, u"Lajur %1 tiada dalam baris tajuk fail (baris pertama mesti menamakan lajur "
                      u"No, Bacaan "
                      "dan, jika ada, Gerai dan Tarikh)."_s.arg(name));
            return std::nullopt;
        }
    File out;
    out.gerai = gerai >= 0;
    out.tarikh = tarikh >= 0;
    out.lines.reserve(all.size() - 1);
    for (qsizetype k = 1; k < all.size(); ++k) {
        const Record& r = all[k];
        // An absent column and a row shorter than the header both give an empty text, so a short
        // row stays a line for the caller to judge.
        const auto at = [&](int c) { return c >= 0 ? r.fields.value(c) : QString(); };
        out.lines << Line{r.line, at(no), at(gerai), at(bacaan), at(tarikh)};
    }
    return out;
}

// The unquoted header holds three commas and no semicolon, so delimiterOf() picks the comma on
// reading back, whatever the texts contain.
QByteArray write(const QList<Line>& lines)
{
    QString out = u"No,Gerai,Bacaan,Tarikh\r\n"_s;
    for (const Line& l : lines)
        out += QStringList{quoted(l.no), quoted(l.gerai), quoted(l.bacaan), quoted(l.tarikh)}.join(
                   u',') +
               u"\r\n"_s;
    return out.toUtf8();
}

} // namespace kelumbar::readings::csv
