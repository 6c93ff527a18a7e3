#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The reading of a bank's CSV file: its bytes as text (UTF-8 or Windows-1252, a byte-order mark
// or none), its delimiter (a comma, a semicolon or a tab) and its rows of fields, quoted or not.
// No widgets.
namespace kelumbar::bank::csv {

enum class Encoding
{
    Utf8,
    Utf16, // with its byte-order mark
    Windows1252,
};

// The text of a file: UTF-16 after its mark, UTF-8 (its mark left out) when the bytes are UTF-8,
// else Windows-1252, which every byte is.
QString decode(QByteArrayView bytes, Encoding* found = nullptr);

// The delimiter that splits the first lines of the text into the same number of fields most
// often: ',', ';' or '\t' (',' when none splits anything).
QChar delimiterOf(QStringView text);

struct Parsed
{
    QList<QStringList> rows;
    QList<int> lines; // the line of the text each row begins on, from 1
    QString error;    // Malay, when the text ends inside a quoted field
    QChar delimiter;
    Encoding encoding = Encoding::Utf8;
};

// The rows of the text: fields between delimiters, a field in double quotes may hold delimiters,
// line breaks and "" for a quote; blanks before a quote are left out. Lines end in CR LF, LF or
// CR; a last empty line is no row.
Parsed parse(QStringView text, QChar delimiter);

// A file's bytes read: decoded, its delimiter found, parsed.
Parsed read(QByteArrayView bytes);

} // namespace kelumbar::bank::csv
