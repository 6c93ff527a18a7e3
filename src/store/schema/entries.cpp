#include "store/schema/entries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace kelumbar::store::journal {

namespace {

constexpr std::array<std::pair<Kind, const char16_t*>, 25> kNames{{
    {Kind::BakiAwal, u"Baki awal"},
    {Kind::AkaunBaru, u"Akaun baru"},
    {Kind::Kemaskini, u"Kemaskini"},
    {Kind::BacaanBaru, u"Bacaan baru"},
    {Kind::BilTetap, u"Bil tetap"},
    {Kind::Bayaran, u"Bayaran"},
    {Kind::UbahHarga, u"Ubah harga"},
    {Kind::Padam, u"Padam"},
    {Kind::CajMinimum, u"Caj minimum"},
    {Kind::Tetapan, u"Tetapan"},
    {Kind::TukarKataLaluan, u"Tukar kata laluan"},
    {Kind::BatalBayaran, u"Batal bayaran"},
    {Kind::SusunSemula, u"Susun semula"},
    {Kind::Pemulihan, u"Pemulihan"},
    {Kind::NotisPeringatan, u"Notis peringatan"},
    {Kind::NotisPemotongan, u"Notis pemotongan"},
    {Kind::PembetulanBacaan, u"Pembetulan bacaan"},
    {Kind::BatalBacaan, u"Batal bacaan"},
    {Kind::TukarMeter, u"Tukar meter"},
    {Kind::BacaanAnggaran, u"Bacaan anggaran"},
    {Kind::PenggunaBaru, u"Pengguna baru"},
    {Kind::UbahPengguna, u"Ubah pengguna"},
    {Kind::SetKataLaluan, u"Set kata laluan"},
    {Kind::LogMasuk, u"Log masuk"},
    {Kind::LogMasukGagal, u"Log masuk gagal"},
}};

Clock& clockSlot()
{
    static Clock clock;
    return clock;
}

} // namespace

QString name(Kind kind)
{
    for (const auto& [k, n] : kNames)
        if (k == kind)
            return QString::fromUtf16(n);
    return {};
}

std::optional<Kind> kindNamed(const QString& text)
{
    for (const auto& [k, n] : kNames)
        if (text == QStringView(n))
            return k;
    return std::nullopt;
}

QList<Change> Entry::changes() const
{
    QList<Change> out;
    const QJsonObject o = QJsonDocument::fromJson(perubahan.toUtf8()).object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QJsonArray pair = it.value().toArray();
        Change c{it.key(), std::nullopt, std::nullopt};
        if (pair.size() > 0 && pair[0].isString())
            c.before = pair[0].toString();
        if (pair.size() > 1 && pair[1].isString())
            c.after = pair[1].toString();
        out << c;
    }
    return out;
}

QDateTime Entry::time() const
{
    return QDateTime::fromString(masa, Qt::ISODate);
}

void setClock(Clock clock)
{
    clockSlot() = std::move(clock);
}

bool clockIsSet()
{
    return bool(clockSlot());
}

QDateTime now()
{
    return clockSlot() ? clockSlot()() : QDateTime::currentDateTime();
}

QString isoTime(const QDateTime& time)
{
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(u"yyyy-MM-dd'T'HH:mm:ss"_s) +
           u"%1%2:%3"_s.arg(offset < 0 ? u"-"_s : u"+"_s)
               .arg(minutes / 60, 2, 10, QChar(u'0'))
               .arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString readingKinds()
{
    return u"jenis IN ('%1', '%2', '%3', '%4', '%5', '%6')"_s.arg(
        name(Kind::BacaanBaru), name(Kind::BakiAwal), name(Kind::AkaunBaru),
        name(Kind::PembetulanBacaan), name(Kind::BatalBacaan), name(Kind::BacaanAnggaran));
}

QStringList createStatements()
{
    return {
        u"CREATE TABLE sejarah (id INTEGER PRIMARY KEY AUTOINCREMENT, masa TEXT NOT NULL, "
        "turutan INTEGER, \"No\" TEXT, \"Gerai\" TEXT, \"Nama\" TEXT, jenis TEXT NOT NULL, "
        "bacaan TEXT, kegunaan TEXT, caj TEXT, bayaran TEXT, baki TEXT, perubahan TEXT NOT NULL, "
        "catatan TEXT, rantai TEXT NOT NULL)"_s,
        u"CREATE INDEX sejarah_akaun ON sejarah (turutan, id)"_s,
        u"CREATE TRIGGER sejarah_tiada_ubah BEFORE UPDATE ON sejarah "
        "BEGIN SELECT RAISE(ABORT, 'Sejarah tidak boleh diubah.'); END"_s,
        u"CREATE TRIGGER sejarah_tiada_padam BEFORE DELETE ON sejarah "
        "BEGIN SELECT RAISE(ABORT, 'Sejarah tidak boleh dipadam.'); END"_s,
    };
}

} // namespace kelumbar::store::journal
