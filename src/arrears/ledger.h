#pragma once

#include "store/figures/money.h"
#include "store/journal/journal.h"

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QStringList>
#include <array>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

// The age of an account's arrears, from its journal alone. Every bill (a reading's charge, a
// fixed bill, a price change's new bill, an opening balance) is a charge dated by its entry;
// every payment and credit pays the oldest charge still open first; a cancelled payment reopens
// what it paid. What each entry did is the change of the total payable it recorded (before and
// after); a total that moved between two entries (a change made outside the program) counts at
// the entry that first saw it. No widgets.
namespace kelumbar::arrears {

using money::Sen;

// One entry of an account as the ageing reads it.
struct Movement
{
    qint64 entry = 0;
    QDate date; // the local date of the entry
    std::optional<store::journal::Kind> kind;
    // The total payable the entry found and the one it left; no value where it names none (the
    // first entry of an account found none) or its text is no amount.
    std::optional<Sen> before, after;
};

// From an entry's texts as stored (UTF-8): its key, masa, jenis, baki and perubahan.
Movement movementOf(qint64 entry, QByteArrayView masa, QByteArrayView jenis, QByteArrayView baki,
                    QByteArrayView perubahan);
Movement movementOf(const store::journal::Entry& entry);

// A charge still open, with what is left of it.
struct Open
{
    qint64 entry = 0; // the entry that charged it
    QDate date;
    Sen left;
};

// The key given to what an account's stored total holds beyond its journal: after every entry.
inline constexpr qint64 kBeyondJournal = std::numeric_limits<qint64>::max();

// A list held inside its owner while it is short, as an account's charges and payments mostly
// are: the ages of a million accounts are then worked out without a memory block of each
// account's own to reach and grow at every entry. Past N the list moves to the heap for good.
template <typename T, size_t N> class ShortList
{
public:
    bool empty() const { return size() == 0; }
    size_t size() const { return onHeap() ? m_heap.size() : m_size; }
    const T* cbegin() const { return onHeap() ? m_heap.data() : m_inline.data(); }
    const T* cend() const { return cbegin() + size(); }
    const T& operator[](size_t i) const { return cbegin()[i]; }
    const T& back() const { return cbegin()[size() - 1]; }
    T& back() { return (onHeap() ? m_heap.data() : m_inline.data())[size() - 1]; }
    void push_back(const T& v)
    {
        if (onHeap()) {
            m_heap.push_back(v);
        } else if (m_size < N) {
            m_inline[m_size++] = v;
        } else {
            m_heap.reserve(2 * N);
            m_heap.assign(m_inline.cbegin(), m_inline.cend());
            m_heap.push_back(v);
            m_size = 0;
        }
    }
    template <typename... A> void emplace_back(A&&... a) { push_back(T{std::forward<A>(a)...}); }
    void pop_back()
    {
        if (onHeap())
            m_heap.pop_back();
        else
            --m_size;
    }

private:
    // Once on the heap the list stays there (a copy of an emptied one starts again inside).
    bool onHeap() const { return m_heap.capacity() != 0; }

    std::array<T, N> m_inline{};
    std::vector<T> m_heap;
    quint32 m_size = 0; // inside
};

struct Ages;

// The charges of one account and what has been paid against them, oldest first.
class Ledger
{
public:
    // The next entry of the account, in the order of the journal.
    void apply(const Movement& m);
    // The total payable the account holds as stored, where it is not what its journal leaves
    // (changed outside the program): the difference is charged or credited as of `date`.
    void settle(Sen stored, const QDate& date);

    // What the account owes: its open charges less its credit (negative: in credit).
    Sen total() const;
    // Whether the journal gave the account a total at all.
    bool seen() const { return m_seen; }
    // The open charges, oldest first; none when the account is in credit.
    QList<Open> open() const;
    // What is still open of the charges made before entry `entry`.
    Sen openBefore(qint64 entry) const;
    // What is open of the charges older than `days` days on `asOf`.
    Sen olderThan(int days, const QDate& asOf) const;
    // The last payment that was not taken back: its entry (0 when none) and date.
    qint64 lastPayment() const { return m_payments.empty() ? 0 : m_payments.back().first; }
    QDate lastPaymentDate() const
    {
        return m_payments.empty() ? QDate() : m_payments.back().second;
    }
    // A sum grew past what 64 bits hold: the ages of this account cannot be told.
    bool tooLarge() const { return m_tooLarge; }

private:
    struct Charged
    {
        qint64 entry;
        QDate date;
        qint64 upTo; // the sen of every charge up to and including this one
    };
    void charge(qint64 entry, const QDate& date, qint64 sen);
    void credit(qint64 sen);
    void reopen(qint64 entry, const QDate& date, qint64 sen);
    void lowerNewest(qint64 sen);
    qint64 charged() const { return m_charges.empty() ? 0 : m_charges.back().upTo; }
    // The first charge not wholly paid.
    const Charged* firstOpen() const;
    friend Ages agesOf(const Ledger& ledger, const QDate& asOf);

    ShortList<Charged, 8> m_charges;
    qint64 m_paid = 0; // the sen paid or credited against the charges, oldest first
    qint64 m_total = 0;
    bool m_seen = false;
    bool m_tooLarge = false;
    ShortList<std::pair<qint64, QDate>, 4> m_payments;
};

// The ledger of an account's entries (oldest first) up to the end of local date `asOf`; an entry
// after it ends the account's story there.
Ledger allocate(const QList<store::journal::Entry>& entries, const QDate& asOf);

// The ages: 0-30, 31-60, 61-90, 91-120 days, and older.
inline constexpr int kBuckets = 5;
// The column of a charge `days` old.
int bucketOf(int days);
// "0–30 hari", "31–60 hari", "61–90 hari", "91–120 hari", "Lebih 120 hari".
const QStringList& bucketHeadings();

struct Ages
{
    std::array<Sen, kBuckets> buckets{};
    Sen jumlah; // the total payable; negative for a credit, which is in no column

    // What the columns add up to: the arrears.
    Sen owed() const;
    Ages& operator+=(const Ages& other);
};
Ages agesOf(const Ledger& ledger, const QDate& asOf);

} // namespace kelumbar::arrears
