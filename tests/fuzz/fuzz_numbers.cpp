// Fuzz target: the number reader and the money formatter, with the rules they must keep.
#include "store/figures/numbers.h"

#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace kelumbar::numbers;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto d = readDouble(text);
    const auto f = readSingle(text);
    const auto m = money(QStringView(text));
    check(billField(text).size() >= 8 || billField(text) == text);

    if (!d) {
        check(!m);
        check(moneyOrSame(text) == text);
        return 0;
    }
    check(std::isfinite(*d));
    // What is written reads back as the same value, to 15 significant digits.
    const QString written = writeDouble(*d);
    const auto back = readDouble(written);
    check(back.has_value());
    check(*back == *d || std::fabs(*back - *d) <= std::fabs(*d) * 1e-14);
    if (f) {
        const auto fb = readSingle(writeSingle(*f));
        check(fb.has_value());
        check(*fb == *f || std::fabs(*fb - *f) <= std::fabs(*f) * 1e-6f);
    }

    // The money text is a number again, in its own form, and within half a cent.
    check(m.has_value());
    check(moneyOrSame(*m) == *m);
    const auto mv = readDouble(*m);
    check(mv.has_value());
    const qsizetype point = m->indexOf(u'.');
    check(point > 0 && point == m->size() - 3);
    if (std::fabs(*d) < 1e12)
        check(std::fabs(*mv - *d) <= 0.005 + std::fabs(*d) * 1e-12);
    return 0;
}
