// Fuzz target: the reading of a bank's CSV file, with the rules it must keep, and the checks of
// a QR text and of a Ref-1 on what it reads.
#include "bank/csv.h"
#include "bank/emv.h"
#include "bank/ref1.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

using namespace kelumbar::bank;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The rows written back as CSV with every field quoted.
QString written(const QList<QStringList>& rows, QChar delimiter)
{
    QString out;
    for (const QStringList& row : rows) {
        QStringList fields;
        for (QString f : row)
            fields << QLatin1Char('"') + f.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                          QLatin1Char('"');
        out += fields.join(delimiter) + QLatin1String("\r\n");
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const csv::Parsed p = csv::read(bytes);
    check(p.rows.size() == p.lines.size());
    check(p.delimiter == QLatin1Char(',') || p.delimiter == QLatin1Char(';') ||
          p.delimiter == QLatin1Char('\t'));
    for (qsizetype i = 1; i < p.lines.size(); ++i)
        check(p.lines[i] > p.lines[i - 1]);
    for (const QStringList& row : p.rows) {
        check(!row.isEmpty());
        for (const QString& f : row) {
            const Ref1Read r = readRef1(f);
            check(r.key.has_value() == r.why.isEmpty());
            if (r.key)
                check(luhnHolds(f.trimmed()));
        }
    }
    // What was read, written back quoted, reads as the same rows.
    if (p.error.isEmpty()) {
        const QString again = written(p.rows, p.delimiter);
        const csv::Parsed q = csv::parse(again, p.delimiter);
        check(q.error.isEmpty());
        check(q.rows == p.rows);
    }
    // A QR text's check never throws; a text it takes keeps taking it made dynamic.
    const QString text = csv::decode(bytes);
    if (emv::refusal(text).isEmpty())
        check(emv::refusal(
                  emv::dynamicCode(text, QStringLiteral("1.00"), QStringLiteral("000012344")))
                  .isEmpty());
    return 0;
}
