#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The figures of the account screen, worked out on the texts of its boxes Text1..Text19.
// No widgets: the screen reads its boxes into Boxes, runs a step and writes back what changed.
namespace kelumbar::accounts {

// The texts of the boxes Text1..Text19, by number. Writing a new text into the current
// bill (14) copies it into the charge box (13), as the screen's mirror does.
class Boxes
{
public:
    const QString& operator[](int n) const { return m_t[size_t(n)]; }
    void set(int n, const QString& text);

private:
    std::array<QString, 20> m_t;
};

// Why a step refused to work: a text it reads is no number, or a result is too large to write.
struct Refusal
{
    enum class Why
    {
        NotANumber,
        TooLarge
    };
    Why why;
    int box; // 1..19, or kKadarTetap for the stored minimum charge
};
inline constexpr int kKadarTetap = 0;
// Nothing when the step was done; a refused step leaves the boxes as they were.
using Outcome = std::optional<Refusal>;

// The charge calculation: usage, charge with the minimum charge below 3, bill, total payable.
Outcome ok(Boxes& b, const QString& kadarTetap);
// The money format on Text10, Text13..Text19 and Text11, in that order.
void bentuk(Boxes& b);

// A new reading taken: the old total becomes the arrears, other charges 0, then ok.
Outcome tutupBacaan(Boxes& b, const QString& kadarTetap);
// "Simpan" of an edit with the three "Kira Semula" ticks: usage, charge, total payable.
Outcome simpan(Boxes& b, bool usage, bool charge, bool total, const QString& kadarTetap);
// A fixed bill typed into Text14: the old total becomes the arrears, then the new total.
Outcome bilTetap(Boxes& b);
// A payment typed into Text18: the balance into Text19.
Outcome baki(Boxes& b);
// After the payment: the balance becomes the arrears, every other money box 0.
Outcome tutupBayaran(Boxes& b);
// A new price in Text12: the charge, bill and total payable again (for a bill that is not 0).
Outcome ubahHarga(Boxes& b, const QString& kadarTetap);

// The stall-block list: the empty entry, then one entry per run of consecutive equal blocks.
QStringList blockList(const QStringList& geraiInOrder);

} // namespace kelumbar::accounts
