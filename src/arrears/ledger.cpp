#include "ledger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;
using kelumbar::store::journal::Kind;

namespace kelumbar::arrears {

namespace {

constexpr char kKey[] = "\"Jumlah_perlu_bayar\":[";
// Less one for the terminating zero that sizeof counts and the journal text does not hold.
constexpr qsizetype kKeyLength = sizeof kKey - 1;

struct Named
{
    Kind kind;
    QByteArray utf8;
};

const std::vector<Named>& kinds()
{
    // Built once, on first use. The loop runs from 0 to NotisPemotongan, so a kind placed after
    // that one in the enum would not be recognised by kindOf().
    static const std::vector<Named> all = [] {
        std::vector<Named> out;
        for (int k = 0; k <= int(Kind::NotisPemotongan); ++k)
            out.push_back({Kind(k), store::journal::name(Kind(k)).toUtf8()});
        return out;
    }();
    return all;
}

std::optional<Kind> kindOf(QByteArrayView jenis)
{
    // Sizes are compared first so that memcmp stays within both texts.
    for (const Named& n : kinds())
        if (n.utf8.size() == jenis.size() &&
            std::memcmp(n.utf8.constData(), jenis.data(), size_t(jenis.size())) == 0)
            return n.kind;
    return std::nullopt;
}

QDate dateOf(QByteArrayView masa)
{
    // Only the first ten characters are read, so "2024-03-05 10:20" gives 5 March 2024; the size
    // check keeps the indexes below in range.
    if (masa.size() < 10 || masa[4] != '-' || masa[7] != '-')
        return {};
    int v[3] = {0, 0, 0};
    const int from[3] = {0, 5, 8}, length[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < length[p]; ++i) {
            const char c = masa[from[p] + i];
            if (c < '0' || c > '9')
                return {};
            v[p] = v[p] * 10 + (c - '0');
        }
    // A day that does not exist, such as 31 February, comes out as an invalid date.
    return QDate(v[0], v[1], v[2]);
}

std::optional<Sen> amount(QByteArrayView text)
{
    const auto r = money::stored(text);
    return r ? std::optional(*r) : std::nullopt;
}

// One value of the pair: a string (its amount) or null. False when it is neither, or a string
// with an escape, which the whole document is read for instead.
bool value(QByteArrayView json, qsizetype& i, std::optional<Sen>& out)
{
    // On success `i` is left just past the value, where the caller looks for the comma.
    if (json.sliced(i).startsWith("null")) {
        i += 4;
        out.reset();
        return true;
    }
    if (i >= json.size() || json[i] != '"')
        return false;
    const qsizetype start = ++i;
    while (i < json.size() && json[i] != '"') {
        if (json[i] == '\\')
            return false;
        ++i;
    }
    if (i >= json.size())
        return false;
    // Text that is no amount leaves `out` empty, yet the value counts as read.
    out = amount(json.sliced(start, i - start));
    ++i;
    return true;
}

// The total payable before and after, as the entry's changes record them; false when they do not
// name it.
bool fromDocument(QByteArrayView perubahan, std::optional<Sen>& before, std::optional<Sen>& after)
{
    const QJsonObject o = QJsonDocument::fromJson(perubahan.toByteArray()).object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.key().compare(u"Jumlah_perlu_bayar", Qt::CaseInsensitive) != 0)
            continue;
        const QJsonArray pair = it.value().toArray();
        const auto read = [](const QJsonValue& v) {
            return v.isString() ? money::stored(v.toString()).sen : std::nullopt;
        };
        // at() past the end of the array gives an undefined value, so a short pair reads as no
        // amount.
        before = read(pair.at(0));
        after = read(pair.at(1));
        return true;
    }
    return false;
}

// Where kKey begins in the changes, or nullptr: each 'J' found by memchr is compared in place,
// quicker than a general search for so few of them.
const char* find(QByteArrayView perubahan)
{
    const char* p = perubahan.data();
    const char* const end = p + perubahan.size();
    while (end - p >= kKeyLength) {
        const char* j = static_cast<const char*>(memchr(p + 1, 'J', size_t(end - p - 1)));
        if (!j || end - (j - 1) < kKeyLength)
            return nullptr;
        if (std::memcmp(j - 1, kKey, size_t(kKeyLength)) == 0)
            return j - 1;
        p = j;
    }
    return nullptr;
}

// On overflow `a` still receives the wrapped sum, so a caller must set m_tooLarge instead of
// relying on it.
bool addTo(qint64& a, qint64 b)
{
    return !__builtin_add_overflow(a, b, &a);
}

} // namespace

Movement movementOf(qint64 entry, QByteArrayView masa, QByteArrayView jenis, QByteArrayView baki,
                    QByteArrayView perubahan)
{
    Movement m;
    m.entry = entry;
    m.date = dateOf(masa);
    m.kind = kindOf(jenis);
    // The journal writes its changes as compact JSON: the pair of the total is read on its bytes.
    const char* found = find(perubahan);
    bool named = false;
    if (found) {
        qsizetype i = (found - perubahan.data()) + kKeyLength;
        named = value(perubahan, i, m.before) && i < perubahan.size() && perubahan[i] == ',' &&
                value(perubahan, ++i, m.after);
        if (!named)
            named = fromDocument(perubahan, m.before, m.after);
    } else if (perubahan.size() > 2) {
        // Another spelling of the name: the fields are matched whatever their letter case.
        const QByteArray lower = perubahan.toByteArray().toLower();
        if (lower.contains("\"jumlah_perlu_bayar\""))
            named = fromDocument(perubahan, m.before, m.after);
    }
    if (!named) {
        // Unchanged by this entry: what it found is what it left, its balance.
        m.after = amount(baki);
        m.before = m.after;
    }
    return m;
}

Movement movementOf(const store::journal::Entry& e)
{
    // The UTF-8 temporaries live until the call returns, and a Movement keeps no view of them.
    return movementOf(e.id, e.masa.toUtf8(), e.jenis.toUtf8(), e.baki.toUtf8(),
                      e.perubahan.toUtf8());
}

void Ledger::charge(qint64 entry, const QDate& date, qint64 sen)
{
    qint64 upTo = charged();
    if (!addTo(upTo, sen)) {
        m_tooLarge = true;
        return;
    }
    // One entry can charge twice in apply(), for a change made outside the journal and for its
    // own. Both share its date and are kept as one charge, so each entry appears once.
    if (!m_charges.empty() && m_charges.back().entry == entry)
        m_charges.back().upTo = upTo;
    else
        m_charges.push_back({entry, date, upTo});
}

void Ledger::credit(qint64 sen)
{
    if (!addTo(m_paid, sen))
        m_tooLarge = true;
}

void Ledger::reopen(qint64 entry, const QDate& date, qint64 sen)
{
    // Lowering the paid sum reopens the charges paid last, with their own dates. With running sums
    // 1000 and 3000 and 2500 paid, taking back 2000 leaves 500 paid: 500 open of the first charge
    // and all 2000 of the second. Only what exceeds the paid sum becomes a new charge.
    const qint64 back = std::min(sen, m_paid);
    m_paid -= back;
    if (sen > back)
        charge(entry, date, sen - back);
}

void Ledger::lowerNewest(qint64 sen)
{
    // Whole charges are dropped from the newest back until one is larger than the rest. With
    // running sums 1000 and 1500, lowering by 700 removes the newest (500) and takes 200 from the
    // other, leaving 800. m_paid is untouched, so lowering a bill already paid leaves the account
    // in credit.
    while (sen > 0 && !m_charges.empty()) {
        const qint64 before = m_charges.size() > 1 ? m_charges[m_charges.size() - 2].upTo : 0;
        const qint64 amount = m_charges.back().upTo - before;
        if (amount > sen) {
            m_charges.back().upTo -= sen;
            return;
        }
        m_charges.pop_back();
        sen -= amount;
    }
    if (sen > 0)
        credit(sen);
}

void Ledger::apply(const Movement& m)
{
    // An entry without a total is passed over; any change it made is then picked up by the next
    // entry's `before`.
    if (!m.after)
        return;
    const qint64 after = m.after->count();
    // Without a `before`, the entry is taken to start from the last known total, so no outside
    // change is counted. Apart from overflow, charged() - m_paid equals m_total again at the end
    // of each call.
    const qint64 before = m.before ? m.before->count() : m_total;
    m_seen = true;
    // What changed between the last entry and this one, outside the journal; for the first entry
    // of an account, what it found there.
    if (before > m_total)
        charge(m.entry, m.date, before - m_total);
    else if (before < m_total)
        credit(m_total - before);

    const qint64 delta = after - before;
    const auto kind = m.kind;
    if (kind == Kind::Bayaran)
        m_payments.emplace_back(m.entry, m.date);
    // A cancellation is taken to concern the newest payment left: after payments 5 and 8, it makes
    // 5 the last payment again.
    if (kind == Kind::BatalBayaran && !m_payments.empty())
        m_payments.pop_back();
    if (delta > 0) {
        if (kind == Kind::BatalBayaran)
            reopen(m.entry, m.date, delta);
        else
            charge(m.entry, m.date, delta);
    } else if (delta < 0) {
        // A new price makes the bill it prices again, the newest charge, smaller.
        if (kind == Kind::UbahHarga)
            lowerNewest(-delta);
        else
            credit(-delta);
    }
    m_total = after;
}

void Ledger::settle(Sen stored, const QDate& date)
{
    const qint64 s = stored.count();
    // kBeyondJournal sorts after every entry. A charge applied later would break the ascending
    // order that openBefore() searches by.
    if (s > m_total)
        charge(kBeyondJournal, date, s - m_total);
    else if (s < m_total)
        credit(m_total - s);
    m_total = s;
    m_seen = true;
}

Sen Ledger::total() const
{
    // After an overflow the running sums are incomplete, so the last total recorded is given
    // instead.
    return Sen::of(m_tooLarge ? m_total : charged() - m_paid);
}

const Ledger::Charged* Ledger::firstOpen() const
{
    return std::upper_bound(m_charges.cbegin(), m_charges.cend(), m_paid,
                            [](qint64 paid, const Charged& c) { return paid < c.upTo; });
}

QList<Open> Ledger::open() const
{
    QList<Open> out;
    if (m_tooLarge)
        return out;
    for (auto it = firstOpen(); it != m_charges.cend(); ++it) {
        // Only the first open charge can be partly paid: from 1000 to 3000 with 1500 paid, 1500 is
        // left.
        const qint64 before = it == m_charges.cbegin() ? 0 : std::prev(it)->upTo;
        out.append({it->entry, it->date, Sen::of(it->upTo - std::max(before, m_paid))});
    }
    return out;
}

Sen Ledger::openBefore(qint64 entry) const
{
    // Finds the first charge not made before `entry`; the running sum just ahead of it, less what
    // was paid, is the answer. A charge by `entry` itself is left out.
    const auto after = std::lower_bound(m_charges.cbegin(), m_charges.cend(), entry,
                                        [](const Charged& c, qint64 e) { return c.entry < e; });
    if (after == m_charges.cbegin() || m_tooLarge)
        return {};
    return Sen::of(std::max<qint64>(0, std::prev(after)->upTo - m_paid));
}

Sen Ledger::olderThan(int days, const QDate& asOf) const
{
    qint64 sum = 0;
    // A charge exactly `days` old does not count yet. daysTo() gives 0 for an invalid date, so an
    // undated charge counts as new.
    for (const Open& o : open())
        if (o.date.daysTo(asOf) > days)
            sum += o.left.count();
    return Sen::of(sum);
}

Ledger allocate(const QList<store::journal::Entry>& entries, const QDate& asOf)
{
    Ledger l;
    for (const store::journal::Entry& e : entries) {
        const Movement m = movementOf(e);
        // Stops rather than skips, as the entries come oldest first; an entry without a valid date
        // is still applied.
        if (asOf.isValid() && m.date.isValid() && m.date > asOf)
            break;
        l.apply(m);
    }
    return l;
}

int bucketOf(int days)
{
    // A negative age, from a charge dated after the day asked for, also falls in the first column.
    if (days <= 30)
        return 0;
    if (days <= 60)
        return 1;
    if (days <= 90)
        return 2;
    if (days <= 120)
        return 3;
    return 4;
}

const QStringList& bucketHeadings()
{
    static const QStringList h{u"0–30 hari"_s, u"31–60 hari"_s, u"61–90 hari"_s, u"91–120 hari"_s,
                               u"Lebih 120 hari"_s};
    return h;
}

Sen Ages::owed() const
{
    qint64 sum = 0;
    for (const Sen& b : buckets)
        sum += b.count();
    return Sen::of(sum);
}

Ages& Ages::operator+=(const Ages& other)
{
    // Where money::add gives no result, the column keeps the value it had.
    for (size_t i = 0; i < buckets.size(); ++i)
        buckets[i] = money::add(buckets[i], other.buckets[i]).value_or(buckets[i]);
    jumlah = money::add(jumlah, other.jumlah).value_or(jumlah);
    return *this;
}

Ages agesOf(const Ledger& ledger, const QDate& asOf)
{
    Ages a;
    a.jumlah = ledger.total();
    if (ledger.m_tooLarge)
        return a;
    // What open() lists, added up where it stands.
    const auto* first = ledger.m_charges.cbegin();
    for (auto it = ledger.firstOpen(); it != ledger.m_charges.cend(); ++it) {
        const qint64 before = it == first ? 0 : std::prev(it)->upTo;
        Sen& b = a.buckets[size_t(bucketOf(int(it->date.daysTo(asOf))))];
        b = Sen::of(b.count() + (it->upTo - std::max(before, ledger.m_paid)));
    }
    return a;
}

} // namespace kelumbar::arrears
