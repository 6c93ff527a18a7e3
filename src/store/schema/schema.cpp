#include "store/schema/schema.h"

using namespace Qt::StringLiterals;

namespace kelumbar::store {

namespace {

QList<Field> texts(std::initializer_list<const char16_t*> names)
{
    QList<Field> out;
    for (auto n : names)
        out.append({QString::fromUtf16(n), Kind::Text});
    return out;
}

QList<Table> build()
{
    const auto account = {u"Nama",
                          u"No",
                          u"Gerai",
                          u"BTRM",
                          u"BTT",
                          u"Tarikh_bacaan_dahulu",
                          u"Tarikh_bacaan_semasa",
                          u"Bacaan_dahulu",
                          u"Bacaan_semasa",
                          u"kegunaan",
                          u"harga",
                          u"Bil_semasa",
                          u"Tunggakan",
                          u"lain_lain",
                          u"Jumlah_perlu_bayar"};
    Table bilAir{QStringLiteral("bil_air"), texts(account)};
    bilAir.fields.append({QStringLiteral("JD"), Kind::Text});
    bilAir.fields.append({QStringLiteral("b"), Kind::Text});
    Table aktif{QStringLiteral("bil_air_aktif"), texts(account)};
    aktif.fields.append({QStringLiteral("b"), Kind::Text});

    Table harga{QStringLiteral("Harga"),
                {{QStringLiteral("kadar_tetap"), Kind::Text},
                 {QStringLiteral("kiri"), Kind::SmallInt},
                 {QStringLiteral("atas"), Kind::SmallInt},
                 {QStringLiteral("jenis_kedudukan"), Kind::SmallInt},
                 {QStringLiteral("tanda"), Kind::Text}}};
    Table password{QStringLiteral("password"), {{QStringLiteral("password"), Kind::Text}}};
    return {password, harga, bilAir, aktif};
}

} // namespace

int Table::indexOf(QStringView field) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList Table::fieldNames() const
{
    QStringList out;
    for (const auto& f : fields)
        out << f.name;
    return out;
}

const QList<Table>& schema()
{
    static const QList<Table> tables = build();
    return tables;
}

const Table& password()
{
    return schema()[0];
}
const Table& harga()
{
    return schema()[1];
}
const Table& bilAir()
{
    return schema()[2];
}
const Table& bilAirAktif()
{
    return schema()[3];
}

const Table* findTable(QStringView name)
{
    for (const auto& t : schema())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString createStatement(const Table& table)
{
    QStringList cols{u"\"%1\" INTEGER PRIMARY KEY AUTOINCREMENT"_s.arg(kKey)};
    for (const auto& f : table.fields) {
        if (f.kind == Kind::SmallInt)
            cols << u"\"%1\" INTEGER CHECK (\"%1\" BETWEEN -32768 AND 32767)"_s.arg(f.name);
        else
            cols << u"\"%1\" TEXT"_s.arg(f.name);
    }
    return u"CREATE TABLE \"%1\" (%2)"_s.arg(table.name, cols.join(u", "));
}

} // namespace kelumbar::store
