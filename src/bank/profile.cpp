#include "profile.h"

#include "store/operations/settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace kelumbar::bank {

namespace {

const QString kPrefix = u"bank_profil:"_s;
// Does not begin with kPrefix, which has a colon where this has an underscore, so profileNames()
// does not list it as a profile.
const QString kLast = u"bank_profil_akhir"_s;

} // namespace

// The keys must match those in fromJson(). Renaming one would make profiles already stored fall
// back to the default for that value.
QString Profile::toJson() const
{
    const QJsonObject o{
        {u"nama"_s, nama},
        {u"lajur_id"_s, idColumn},
        {u"lajur_tarikh"_s, dateColumn},
        {u"lajur_masa"_s, timeColumn},
        {u"lajur_amaun"_s, amountColumn},
        {u"lajur_ref1"_s, refColumn},
        {u"langkau_atas"_s, skipTop},
        {u"langkau_bawah"_s, skipBottom},
        {u"format_tarikh"_s, dateFormat},
        {u"treler"_s, trailer},
        {u"treler_bilangan"_s, trailerCountColumn},
        {u"treler_jumlah"_s, trailerTotalColumn},
    };
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Only text that is not a JSON object is refused. A key that is missing or of the wrong type keeps
// the default of a fresh Profile, so a profile stored without some key still loads.
std::optional<Profile> Profile::fromJson(const QString& json)
{
    const QJsonDocument d = QJsonDocument::fromJson(json.toUtf8());
    if (!d.isObject())
        return std::nullopt;
    const QJsonObject o = d.object();
    Profile p;
    p.nama = o.value(u"nama").toString();
    p.idColumn = o.value(u"lajur_id").toInt(p.idColumn);
    p.dateColumn = o.value(u"lajur_tarikh").toInt(p.dateColumn);
    p.timeColumn = o.value(u"lajur_masa").toInt(p.timeColumn);
    p.amountColumn = o.value(u"lajur_amaun").toInt(p.amountColumn);
    p.refColumn = o.value(u"lajur_ref1").toInt(p.refColumn);
    p.skipTop = o.value(u"langkau_atas").toInt(p.skipTop);
    p.skipBottom = o.value(u"langkau_bawah").toInt(p.skipBottom);
    p.dateFormat = o.value(u"format_tarikh").toString(p.dateFormat);
    p.trailer = o.value(u"treler").toBool(p.trailer);
    p.trailerCountColumn = o.value(u"treler_bilangan").toInt(p.trailerCountColumn);
    p.trailerTotalColumn = o.value(u"treler_jumlah").toInt(p.trailerTotalColumn);
    return p;
}

// Gives the first problem found, or an empty text when the profile can be used. Columns count from
// 1, so 0 means not chosen; only the time column may be 0.
QString Profile::problem() const
{
    const std::pair<int, const char16_t*> needed[]{{idColumn, u"ID transaksi"},
                                                   {dateColumn, u"tarikh"},
                                                   {amountColumn, u"amaun"},
                                                   {refColumn, u"Ref-1"}};
    for (const auto& [column, what] : needed)
        if (column < 1)
            return u"Pilih lajur %1."_s.arg(QString::fromUtf16(what));
    if (timeColumn < 0 || skipTop < 0 || skipBottom < 0)
        return u"Bilangan baris dan lajur tidak boleh negatif."_s;
    // The trailer's columns matter only when the profile has a trailer, so they may stay unset
    // otherwise.
    if (trailer && (trailerCountColumn < 1 || trailerTotalColumn < 1))
        return u"Pilih lajur bilangan dan jumlah treler."_s;
    if (dateFormat.trimmed().isEmpty())
        return u"Format tarikh tidak boleh kosong."_s;
    return {};
}

// The list is built on the first call and shared by later ones, so the returned reference stays
// valid.
const QStringList& dateFormats()
{
    static const QStringList f{u"dd/MM/yyyy HH:mm:ss"_s,
                               u"dd/MM/yyyy HH:mm"_s,
                               u"dd/MM/yyyy"_s,
                               u"d/M/yyyy H:mm:ss"_s,
                               u"d/M/yyyy"_s,
                               u"dd-MM-yyyy HH:mm:ss"_s,
                               u"dd-MM-yyyy"_s,
                               u"yyyy-MM-dd HH:mm:ss"_s,
                               u"yyyy-MM-dd"_s,
                               u"yyyyMMddHHmmss"_s,
                               u"yyyyMMdd"_s};
    return f;
}

std::optional<QDateTime> readBankTime(const QString& date, const QString& time,
                                      const QString& format)
{
    const QString d = date.trimmed(), t = time.trimmed(), f = format.trimmed();
    if (d.isEmpty() || f.isEmpty())
        return std::nullopt;
    // A format with hours expects date and time together in the date cell, and the time cell is
    // then ignored.
    const bool hasTime = f.contains(u'H') || f.contains(u'h');
    if (hasTime) {
        const QDateTime at = QDateTime::fromString(d, f);
        return at.isValid() ? std::optional<QDateTime>(at) : std::nullopt;
    }
    const QDate day = QDate::fromString(d, f);
    if (!day.isValid())
        return std::nullopt;
    // With no time given, the payment is dated at midnight of its day.
    if (t.isEmpty())
        return QDateTime(day, QTime(0, 0));
    // The first format that fits wins: "14:30:05" fits the first, "1430" only the last. A time
    // that fits none fails the whole read instead of becoming midnight, and preview() then refuses
    // the row.
    for (const QString& tf :
         {u"HH:mm:ss"_s, u"H:mm:ss"_s, u"HH:mm"_s, u"H:mm"_s, u"HHmmss"_s, u"HHmm"_s}) {
        const QTime at = QTime::fromString(t, tf);
        if (at.isValid())
            return QDateTime(day, at);
    }
    return std::nullopt;
}

QStringList profileNames(const QSqlDatabase& db)
{
    QStringList out;
    QSqlQuery q(db);
    // Compares the start of the key exactly. With LIKE, the underscore in the prefix would match
    // any character.
    q.prepare(u"SELECT kunci FROM tetapan WHERE substr(kunci, 1, ?) = ? ORDER BY kunci"_s);
    q.addBindValue(kPrefix.size());
    q.addBindValue(kPrefix);
    if (q.exec())
        while (q.next())
            out << q.value(0).toString().mid(kPrefix.size());
    return out;
}

std::optional<Profile> storedProfile(const QSqlDatabase& db, const QString& nama)
{
    const QString json = store::settings::value(db, kPrefix + nama);
    if (json.isEmpty())
        return std::nullopt;
    auto p = Profile::fromJson(json);
    // The name in the key wins over the one inside the JSON, so the profile carries the name it
    // was asked for by.
    if (p)
        p->nama = nama;
    return p;
}

QString lastProfile(const QSqlDatabase& db)
{
    return store::settings::value(db, kLast);
}

// The name is trimmed once and used for the key, the JSON and the last-used entry, so the three
// agree. The last-used name is written only after the profile was stored, so a failed first write
// does not make it point to a profile that is not there. False can also mean that only the second
// write failed.
bool storeProfile(QSqlDatabase& db, const Profile& profile, QSqlError& err)
{
    const QString nama = profile.nama.trimmed();
    Profile p = profile;
    p.nama = nama;
    return store::settings::setValue(db, kPrefix + nama, p.toJson(), {}, err) &&
           store::settings::setValue(db, kLast, nama, {}, err);
}

} // namespace kelumbar::bank
