#include "kiraan.h"

#include "store/numbers.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace kelumbar::accounts {

void Boxes::set(int n, const QString& text)
{
    const bool changed = m_t[size_t(n)] != text;
    m_t[size_t(n)] = text;
    if (n == 14 && changed)
        m_t[13] = text;
}

namespace {

// Reads and writes numbers on a copy of the boxes; the first failure is kept and every
// later read gives 0 and every later write is skipped, so a refused step changes nothing.
class Calc
{
public:
    explicit Calc(const Boxes& b) : boxes(b) {}

    double read(int n) { return readText(boxes[n], n); }
    double readText(const QString& text, int box)
    {
        if (refusal)
            return 0;
        const auto v = numbers::readDouble(text);
        if (!v) {
            refusal = Refusal{numbers::tooLargeForDouble(text) ? Refusal::Why::TooLarge
                                                               : Refusal::Why::NotANumber,
                              box};
            return 0;
        }
        return *v;
    }
    void write(int n, double value)
    {
        if (refusal)
            return;
        if (!std::isfinite(value)) {
            refusal = Refusal{Refusal::Why::TooLarge, n};
            return;
        }
        boxes.set(n, numbers::writeDouble(value));
    }
    void copy(int to, int from)
    {
        if (!refusal)
            boxes.set(to, boxes[from]);
    }
    // Total payable: arrears plus bill plus other charges.
    void total()
    {
        const double arrears = read(15);
        const double bill = read(14);
        const double other = read(16);
        write(17, (arrears + bill) + other);
    }
    // Charge from the price and the quantity, then the minimum charge below 3.
    void charge(const QString& kadarTetap)
    {
        const double price = read(12);
        const double quantity = read(11);
        write(13, price * quantity);
        if (!refusal && read(13) < 3)
            write(13, readText(kadarTetap, kKadarTetap));
    }
    Outcome finish(Boxes& out)
    {
        if (!refusal)
            out = boxes;
        return refusal;
    }

    Boxes boxes;
    Outcome refusal;
};

} // namespace

Outcome ok(Boxes& b, const QString& kadarTetap)
{
    Calc k(b);
    const double current = k.read(9);
    const double previous = k.read(8);
    k.write(10, current - previous);
    k.copy(11, 10);
    k.charge(kadarTetap);
    k.copy(14, 13);
    k.total();
    return k.finish(b);
}

void bentuk(Boxes& b)
{
    for (int n : {10, 13, 14, 15, 16, 17, 18, 19, 11})
        b.set(n, numbers::moneyOrSame(b[n]));
}

Outcome tutupBacaan(Boxes& b, const QString& kadarTetap)
{
    Calc k(b);
    k.read(17); // the old total is named by its own box, not by the arrears it becomes
    if (k.refusal)
        return k.refusal;
    Boxes c = b;
    c.set(15, c[17]);
    c.set(16, u"0"_s);
    if (auto r = ok(c, kadarTetap))
        return r;
    b = c;
    return {};
}

Outcome simpan(Boxes& b, bool usage, bool charge, bool total, const QString& kadarTetap)
{
    Calc k(b);
    if (usage) {
        const double current = k.read(9);
        const double previous = k.read(8);
        k.write(10, current - previous);
        if (charge)
            k.copy(11, 10);
    }
    if (charge) {
        k.charge(kadarTetap);
        if (total)
            k.copy(14, 13);
    }
    if (total)
        k.total();
    return k.finish(b);
}

Outcome bilTetap(Boxes& b)
{
    Calc k(b);
    k.read(17);
    k.copy(15, 17);
    k.total();
    return k.finish(b);
}

Outcome baki(Boxes& b)
{
    Calc k(b);
    const double payable = k.read(17);
    const double paid = k.read(18);
    k.write(19, payable - paid);
    return k.finish(b);
}

Outcome tutupBayaran(Boxes& b)
{
    Calc k(b);
    k.read(19);
    k.copy(15, 19);
    for (int n : {14, 13, 16, 17, 18, 19})
        if (!k.refusal)
            k.boxes.set(n, u"0"_s);
    k.total();
    return k.finish(b);
}

Outcome ubahHarga(Boxes& b, const QString& kadarTetap)
{
    Calc k(b);
    k.charge(kadarTetap);
    k.copy(14, 13);
    k.total();
    return k.finish(b);
}

QStringList blockList(const QStringList& geraiInOrder)
{
    QStringList list;
    QString previous;
    for (const QString& g : geraiInOrder) {
        if (g != previous)
            list << previous;
        previous = g;
    }
    list << previous;
    return list;
}

} // namespace kelumbar::accounts
