#include "copy.h"

#include "store/operations/import_rows.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"
#include "store/steps/database.h"

#include <QFile>
#include <QFileInfo>
#include <QVariant>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <mdbtools.h>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace kelumbar::import {

namespace {

// Room for one value as libmdb writes it; a value that fills it would have been cut short.
constexpr size_t kBindSize = 64 * 1024;

struct MdbCloser
{
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableCloser
{
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using MdbPtr = std::unique_ptr<MdbHandle, MdbCloser>;
using TablePtr = std::unique_ptr<MdbTableDef, TableCloser>;

// One of the four tables as found in the Access file: for each field of the table,
// the number of the file's column that holds it (from 1, as libmdb counts).
struct Source
{
    const store::Table* table = nullptr;
    TablePtr def;
    std::vector<int> columns;
};

QString fromMdb(const char* text)
{
    return QString::fromUtf8(text);
}

QString notAccess(const QString& path)
{
    return u"Fail \"%1\" bukan pangkalan data Access yang dapat dibaca."_s.arg(path);
}

QString broken(const QString& path, const QString& table)
{
    return u"Fail \"%1\" rosak: jadual %2 tidak dapat dibaca dengan lengkap."_s.arg(path, table);
}

QByteArray jet3Charset(unsigned codePage)
{
    static const unsigned windows[] = {874,  932,  936,  949,  950,  1250, 1251,
                                       1252, 1253, 1254, 1255, 1256, 1257, 1258};
    if (std::find(std::begin(windows), std::end(windows), codePage) == std::end(windows))
        return "CP1252";
    const QByteArray name = "CP" + QByteArray::number(codePage);
    const iconv_t probe = iconv_open("UTF-8", name.constData());
    if (probe == iconv_t(-1))
        return "CP1252";
    iconv_close(probe);
    return name;
}

void removeTarget(const QString& target)
{
    for (const auto& suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s})
        QFile::remove(target + suffix);
}

// Finds the four tables and their fields, letter case ignored; names what is missing.
QString findSources(MdbHandle* mdb, const QString& path, std::vector<Source>& out)
{
    if (!mdb_read_catalog(mdb, MDB_TABLE))
        return notAccess(path);
    QStringList tables, fields;
    for (const store::Table& t : store::schema()) {
        MdbCatalogEntry* found = nullptr;
        for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry) &&
                fromMdb(entry->object_name).compare(t.name, Qt::CaseInsensitive) == 0) {
                found = entry;
                break;
            }
        }
        if (!found) {
            tables << t.name;
            continue;
        }
        Source s;
        s.table = &t;
        s.def.reset(mdb_read_table(found));
        if (!s.def || !mdb_read_columns(s.def.get()))
            return broken(path, t.name);
        QStringList absent;
        for (const auto& f : t.fields) {
            int number = 0;
            for (unsigned int c = 0; c < s.def->num_cols; ++c) {
                auto* col = static_cast<MdbColumn*>(g_ptr_array_index(s.def->columns, c));
                if (fromMdb(col->name).compare(f.name, Qt::CaseInsensitive) == 0) {
                    number = int(c) + 1;
                    break;
                }
            }
            if (number == 0)
                absent << f.name;
            s.columns.push_back(number);
        }
        if (!absent.isEmpty())
            fields << u"jadual %1 tiada ruangan %2"_s.arg(t.name, absent.join(u", "));
        out.push_back(std::move(s));
    }
    QStringList missing;
    if (!tables.isEmpty())
        missing << u"tiada jadual %1"_s.arg(tables.join(u", "));
    missing << fields;
    if (!missing.isEmpty())
        return u"Fail \"%1\" bukan pangkalan data bil air: %2."_s.arg(path, missing.join(u"; "));
    for (const Source& s : out) {
        if ((s.table == &store::password() || s.table == &store::harga()) && s.def->num_rows == 0)
            return u"Fail \"%1\": jadual %2 tidak mempunyai sebarang rekod."_s.arg(path,
                                                                                   s.table->name);
    }
    return {};
}

// Copies the rows of one table in the order the file holds them.
QString copyRows(Source& s, const QString& path, store::ImportRows& insert, qint64& done,
                 qint64 total, const Progress& progress)
{
    const store::Table& t = *s.table;
    const size_t n = s.columns.size();
    std::vector<std::vector<char>> buffers(n, std::vector<char>(kBindSize + 1, '\0'));
    std::vector<int> lengths(n, 0);
    mdb_rewind_table(s.def.get());
    for (size_t i = 0; i < n; ++i)
        mdb_bind_column(s.def.get(), s.columns[i], buffers[i].data(), &lengths[i]);

    qint64 rows = 0;
    while (mdb_fetch_row(s.def.get())) {
        // A damaged page chain can lead back to pages already read.
        if (++rows > qint64(s.def->num_rows))
            return broken(path, t.name);
        for (size_t i = 0; i < n; ++i) {
            const int length = lengths[i];
            if (length < 0 || size_t(length) >= kBindSize - 1)
                return u"Fail \"%1\": nilai dalam ruangan %2 jadual %3 terlalu panjang."_s.arg(
                    path, t.fields[qsizetype(i)].name, t.name);
            const QString text = QString::fromUtf8(buffers[i].data(), length);
            if (t.fields[qsizetype(i)].kind == store::Kind::SmallInt) {
                if (text.isEmpty()) {
                    insert.bind(QVariant(QMetaType(QMetaType::Int)));
                    continue;
                }
                bool ok = false;
                const int value = text.trimmed().toInt(&ok);
                if (!ok || value < std::numeric_limits<qint16>::min() ||
                    value > std::numeric_limits<qint16>::max())
                    return u"Fail \"%1\": nilai \"%2\" dalam ruangan %3 jadual %4 bukan nombor "
                           u"bulat "
                           "yang dapat disimpan."_s.arg(path, text, t.fields[qsizetype(i)].name,
                                                        t.name);
                insert.bind(value);
            } else {
                insert.bind(text);
            }
        }
        if (QString why; !insert.add(&why))
            return u"Rekod jadual %1 tidak dapat disimpan: %2"_s.arg(t.name, why);
        ++done;
        if (progress && done % 100 == 0)
            progress(done, total);
    }
    if (rows != qint64(s.def->num_rows))
        return broken(path, t.name);
    if (progress)
        progress(done, total);
    return {};
}

QString fill(std::vector<Source>& sources, const QString& path, const QString& target, qint64 total,
             const Progress& progress)
{
    store::ImportRows rows(target);
    QString why;
    if (!rows.open(&why))
        return u"Pangkalan data baharu tidak dapat dibuka: %1"_s.arg(why);
    qint64 done = 0;
    for (Source& s : sources) {
        if (!rows.start(*s.table, &why))
            return why;
        if (QString message = copyRows(s, path, rows, done, total, progress); !message.isEmpty())
            return message;
    }
    if (!rows.commit(&why))
        return u"Pangkalan data baharu tidak dapat disimpan: %1"_s.arg(why);
    return {};
}

} // namespace

QString copyAccessFile(const QString& source, const QString& target, const Progress& progress)
{
    const QFileInfo info(source);
    if (!info.isFile() || !info.isReadable())
        return u"Fail \"%1\" tidak dapat dibuka."_s.arg(source);
    const QByteArray file = QFile::encodeName(source);
    // Access 97 files carry no Unicode: their text is in the Windows code page named in the
    // file's header, Western (1252) unless it names another that can be converted.
    ::setenv("MDB_JET3_CHARSET", "CP1252", 1);
    MdbPtr mdb(mdb_open(file.constData(), MDB_NOFLAGS));
    if (!mdb)
        return notAccess(source);
    if (IS_JET3(mdb.get())) {
        const QByteArray named = jet3Charset(mdb->f->code_page);
        if (named != "CP1252") {
            ::setenv("MDB_JET3_CHARSET", named.constData(), 1);
            mdb.reset(mdb_open(file.constData(), MDB_NOFLAGS));
            if (!mdb)
                return notAccess(source);
        }
    }
    // Without a Unicode target libmdb would replace every accented letter.
    const char* charset = mdb_target_charset(mdb.get());
    if (!charset || qstrcmp(charset, "UTF-8") != 0)
        return u"Teks fail \"%1\" tidak dapat dibaca dengan betul: pustaka mdbtools tidak menyokong UTF-8."_s
            .arg(source);
    mdb_set_bind_size(mdb.get(), kBindSize);
    // Date fields, if any, come out in the form the screens write.
    mdb_set_date_fmt(mdb.get(), "%d/%m/%Y");
    mdb_set_shortdate_fmt(mdb.get(), "%d/%m/%Y");

    std::vector<Source> sources;
    QString message = findSources(mdb.get(), source, sources);
    if (!message.isEmpty())
        return message;
    qint64 total = 0;
    for (const Source& s : sources)
        total += s.def->num_rows;
    if (progress)
        progress(0, total);

    QString error;
    if (!store::createEmptyTables(target, &error))
        return error;
    message = fill(sources, source, target, total, progress);
    if (!message.isEmpty())
        removeTarget(target);
    return message;
}

} // namespace kelumbar::import
