// Fuzz target: the reading of a file of readings, with the rules it must keep. A file read is
// read again the same once written out as the program writes it; nothing crashes or hangs.
#include "readings/csv.h"

#include <cstdint>
#include <cstdlib>

using namespace kelumbar::readings;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString why;
    const auto file =
        csv::parse(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), &why);
    if (!file) {
        check(!why.isEmpty());
        return 0;
    }
    // Lines in the order of the file, after the header.
    int last = 1;
    QList<csv::Line> kept;
    for (const csv::Line& l : file->lines) {
        check(l.line > last);
        last = l.line;
        check(l.no == l.no.trimmed() && l.bacaan == l.bacaan.trimmed());
        if (!(l.no.isEmpty() && l.gerai.isEmpty() && l.bacaan.isEmpty() && l.tarikh.isEmpty()))
            kept << l;
    }
    const auto back = csv::parse(csv::write(kept), &why);
    check(back.has_value());
    check(back->lines.size() == kept.size() && back->gerai && back->tarikh);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const csv::Line& a = kept[i];
        const csv::Line& b = back->lines[i];
        check(a.no == b.no && a.gerai == b.gerai && a.bacaan == b.bacaan && a.tarikh == b.tarikh);
    }
    return 0;
}
