#include "cursor.h"

#include "order.h"
#include "sqlite_handle.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QVariant>
#include <algorithm>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace kelumbar::store {

// --- Binding ----------------------------------------------------------------------------

Binding::Binding(Cursor& cursor, QString field) : m_cursor(&cursor), m_field(std::move(field))
{
    m_cursor->attach(this);
}

// Cursor and binding hold plain pointers to each other, and whichever goes first undoes the link:
// here the binding leaves the cursor's list, while a cursor that goes first sets m_cursor to null.
Binding::~Binding()
{
    if (m_cursor)
        m_cursor->detach(this);
}

// Marks the text as changed by the user. The stamp comes from the same nextOrder() that setField
// uses, which lets Update decide between a typed text and an assigned value for one field.
void Binding::noteChange()
{
    if (m_refilling || !m_cursor)
        return;
    m_changed = true;
    m_order = m_cursor->nextOrder();
}

// Reads through Fields, so a value assigned but not yet stored is shown before the one of the row;
// without a row the text is blank.
void Binding::start()
{
    refill(m_cursor && m_cursor->hasRow() ? m_cursor->Fields(m_field) : QString());
}

// Puts a value of the cursor's into the control. m_refilling is up while setText runs, so that a
// noteChange it brings about is not taken for typing. Whatever was typed before is lost, so
// callers store or drop it first.
void Binding::refill(const QString& value)
{
    m_refilling = true;
    setText(value);
    m_refilling = false;
    m_changed = false;
}

// --- Cursor -----------------------------------------------------------------------------

Cursor::Cursor(QString path, const Table& table) : m_table(&table), m_conn(std::move(path)) {}

Cursor::~Cursor()
{
    // Bindings may outlive the cursor: with the pointer null, noteChange does nothing, start shows
    // a blank and the destructor has nothing to detach.
    for (Binding* b : std::as_const(m_bindings))
        b->m_cursor = nullptr;
    close();
}

void Cursor::attach(Binding* b)
{
    m_bindings.append(b);
}

void Cursor::detach(Binding* b)
{
    m_bindings.removeAll(b);
}

// Returns false so that a caller can set the message and give up in one statement.
bool Cursor::fail(const QString& message)
{
    m_error = message;
    return false;
}

bool Cursor::open(QString* error)
{
    m_error.clear();
    if (!m_conn.open(&m_error)) {
        if (error)
            *error = m_error;
        return false;
    }
    prepareRowQuery();
    m_open = true;
    if (!loadKeys()) {
        if (error)
            *error = m_error;
        close();
        return false;
    }
    m_pos = 0; // the first row; BOF and EOF at once when the table is empty
    loadRow();
    refillBindings();
    return true;
}

// The columns are selected in the order of m_table->fields, so that value i of the result is field
// i in m_values; loadRow depends on it.
void Cursor::prepareRowQuery()
{
    QStringList cols;
    for (const auto& f : m_table->fields)
        cols << u"\"%1\""_s.arg(f.name);
    m_rowQuery = QSqlQuery(m_conn.database());
    m_rowQuery.setForwardOnly(true);
    m_rowQuery.prepare(
        u"SELECT %1 FROM \"%2\" WHERE \"%3\" = ?"_s.arg(cols.join(u','), m_table->name, kKey));
    m_rowQueryGeneration = m_conn.generation();
}

void Cursor::close()
{
    m_journal.reset();
    m_rowQuery = QSqlQuery();
    m_conn.close();
    m_open = false;
    m_keys.clear();
    m_assigned.clear();
    m_adding = m_editing = m_deleted = false;
}

bool Cursor::loadKeys()
{
    QSqlQuery q(m_conn.database());
    q.setForwardOnly(true);
    if (!q.exec(u"PRAGMA data_version"_s) || !q.next())
        return fail(storeFailure(q.lastError()));
    m_dataVersion = q.value(0).toLongLong();
    m_keysGeneration = m_conn.generation();
    m_kept = order::kept(m_conn.database(), *m_table);
    q.finish();
    // Straight from SQLite: the keys of a whole table are read at every change of another window.
    sqlite3* h = sqliteHandle(m_conn.database());
    const QByteArray sql =
        u"SELECT \"%1\" FROM \"%2\" ORDER BY %3"_s
            .arg(kKey, m_table->name, order::orderBy(m_conn.database(), *m_table))
            .toUtf8();
    sqlite3_stmt* st = nullptr;
    if (!h || sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return fail(h ? storeFailure(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(h)),
                                               QSqlError::StatementError,
                                               QString::number(sqlite3_extended_errcode(h))))
                      : u"Pangkalan data tidak dibuka."_s);
    }
    m_keys.clear();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        m_keys.push_back(sqlite3_column_int64(st, 0));
    const QString why = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(h));
    const int code = sqlite3_extended_errcode(h);
    sqlite3_finalize(st);
    m_positions.clear();
    if (!why.isEmpty())
        return fail(storeFailure(
            QSqlError(QString(), why, QSqlError::StatementError, QString::number(code))));
    return true;
}

qsizetype Cursor::positionOf(qint64 key) const
{
    if (m_positions.isEmpty() && !m_keys.empty()) {
        m_positions.reserve(qsizetype(m_keys.size()));
        for (size_t i = 0; i < m_keys.size(); ++i)
            m_positions.insert(m_keys[i], qsizetype(i));
    }
    return m_positions.value(key, -1);
}

// Another window may have added or removed rows since the keys were read: read them again
// and stay on the same row (or on the one that followed it, when it is gone).
void Cursor::syncWithOthers()
{
    QSqlQuery q(m_conn.database());
    // Rows read on an earlier opening of the connection (another file) are read afresh too.
    if (!q.exec(u"PRAGMA data_version"_s) || !q.next() ||
        (q.value(0).toLongLong() == m_dataVersion && m_keysGeneration == m_conn.generation()))
        return;
    const bool bof = isBOF(), eof = isEOF();
    const std::vector<qint64> old = m_keys;
    const qsizetype was = m_pos;
    const bool wasDeleted = m_deleted;
    if (!loadKeys())
        return;
    if (bof) {
        m_pos = -1;
    } else if (eof) {
        m_pos = qsizetype(m_keys.size());
    } else {
        // The same row, or the first of those that followed it that is still there.
        m_pos = qsizetype(m_keys.size());
        for (qsizetype i = was; i < qsizetype(old.size()); ++i) {
            if (const qsizetype at = positionOf(old[size_t(i)]); at >= 0) {
                m_pos = at;
                break;
            }
        }
        m_deleted = wasDeleted || m_pos >= qsizetype(m_keys.size()) ||
                    m_keys[size_t(m_pos)] != old[size_t(was)];
    }
}

void Cursor::loadRow()
{
    m_values.clear();
    if (!hasRow())
        return;
    if (m_rowQueryGeneration != m_conn.generation())
        prepareRowQuery(); // the connection was opened again, which ends its prepared queries
    m_rowQuery.bindValue(0, m_keys[size_t(m_pos)]);
    if (m_rowQuery.exec() && m_rowQuery.next()) {
        const int n = int(m_table->fields.size());
        m_values.reserve(n);
        for (int i = 0; i < n; ++i)
            m_values << m_rowQuery.value(i).toString();
    } else if (m_rowQuery.lastError().isValid()) {
        m_error = storeFailure(m_rowQuery.lastError());
    }
    m_rowQuery.finish();
}

// Shows the loaded row in the bindings, overwriting typed texts and their change marks. Bindings
// are blank without a row, while a new one is being added, and for a field the table does not
// have.
void Cursor::refillBindings()
{
    for (Binding* b : std::as_const(m_bindings)) {
        const int i = m_table->indexOf(b->field());
        b->refill(hasRow() && !m_adding && i >= 0 ? m_values.value(i) : QString());
    }
}

template <typename Step> bool Cursor::move(Step step)
{
    if (!m_open)
        return fail(u"Pangkalan data tidak dibuka."_s);
    if (!storeChanges())
        return false;
    m_conn.follow();
    syncWithOthers();
    step();
    m_deleted = false;
    m_pos = std::clamp<qsizetype>(m_pos, -1, qsizetype(m_keys.size()));
    loadRow();
    refillBindings();
    return true;
}

bool Cursor::MoveFirst()
{
    return move([this] { m_pos = 0; });
}

bool Cursor::MoveLast()
{
    return move([this] { m_pos = m_keys.empty() ? 0 : qsizetype(m_keys.size()) - 1; });
}

bool Cursor::MoveNext()
{
    // After a deletion the position already names the row that followed.
    return move([this] {
        if (!m_deleted)
            ++m_pos;
    });
}

bool Cursor::MovePrevious()
{
    return move([this] { --m_pos; });
}

bool Cursor::MoveTo(qint64 key)
{
    return move([this, key] {
        const qsizetype at = positionOf(key);
        m_pos = at >= 0 ? at : qsizetype(m_keys.size());
    });
}

// An assigned value comes before the stored one, even before Update. Text typed in a binding is
// not seen here until it is stored. An unknown field, a missing row and an unassigned field of a
// new row all give an empty text.
QString Cursor::Fields(QStringView name) const
{
    const int i = m_table->indexOf(name);
    if (i < 0)
        return {};
    if (auto it = m_assigned.constFind(i); it != m_assigned.cend())
        return it->first;
    if (m_adding || !hasRow())
        return {};
    return m_values.value(i);
}

// Keeps the value for the next Update; nothing is written yet. An unknown field name is ignored,
// and a second value for the same field replaces the first.
void Cursor::setField(QStringView name, const QString& value)
{
    const int i = m_table->indexOf(name);
    if (i >= 0)
        m_assigned.insert(i, {value, nextOrder()});
}

void Cursor::Edit()
{
    m_editing = hasRow();
}

// Begins a new row after storing what is pending. The position and m_values still describe the row
// shown before, which is how CancelUpdate can bring it back without reading the database.
bool Cursor::AddNew()
{
    if (!storeChanges())
        return false;
    m_assigned.clear();
    m_editing = false;
    m_adding = true;
    for (Binding* b : std::as_const(m_bindings))
        b->refill(QString());
    return true;
}

void Cursor::CancelUpdate()
{
    m_pendingEvent.reset();
    m_assigned.clear();
    m_adding = m_editing = false;
    refillBindings();
}

// A row being added counts as a change by itself, so moving away from an untouched new row stores
// it with the default values.
bool Cursor::hasPendingChanges() const
{
    if (m_adding || !m_assigned.isEmpty())
        return true;
    return std::any_of(m_bindings.cbegin(), m_bindings.cend(),
                       [](const Binding* b) { return b->isChanged(); });
}

bool Cursor::storeChanges(const Event& event)
{
    if (!hasPendingChanges())
        return true;
    // Without a row, Update would refuse and a move could never leave the end of the table, so the
    // changes are dropped and the result is success.
    if (!m_adding && !hasRow()) { // nothing to store into
        m_assigned.clear();
        m_editing = false;
        for (Binding* b : std::as_const(m_bindings))
            b->m_changed = false;
        return true;
    }
    return Update(event);
}

// Pairs values with field names in the order of the table; a list that is too short gives empty
// texts for the rest.
journal::Row Cursor::row(const QStringList& values) const
{
    journal::Row out;
    for (int i = 0; i < m_table->fields.size(); ++i)
        out << std::pair{m_table->fields[i].name, values.value(i)};
    return out;
}

// The journal entry of a store, in its transaction. A file that has no journal yet (one not
// brought up to date) takes the store without one.
bool Cursor::writeJournal(QSqlDatabase& db, const Event& event, qint64 key,
                          const QStringList& before, const QStringList& after, QSqlError& err)
{
    if (!m_journal || m_journalGeneration != m_conn.generation()) {
        QSqlQuery q(db);
        if (!q.exec(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sejarah'"_s)) {
            err = q.lastError();
            return false;
        }
        m_hasJournal = q.next();
        m_journal = std::make_unique<journal::Writer>(db);
        m_journalGeneration = m_conn.generation();
    }
    const bool journalled = m_hasJournal;
    m_journal->restart();
    QList<journal::Draft> drafts;
    if (!journalled) {
    } else if (m_table == &bilAir()) {
        const journal::Kind kind = event.kind.value_or(before.isEmpty() ? journal::Kind::AkaunBaru
                                                                        : journal::Kind::Kemaskini);
        journal::Draft d =
            journal::accountEntry(kind, key, before.isEmpty() ? journal::Row{} : row(before),
                                  after.isEmpty() ? journal::Row{} : row(after));
        if (!d.changes.isEmpty() || event.kind)
            drafts << d;
    } else if (m_table == &harga()) {
        drafts = journal::hargaEntries(row(before), row(after));
    } else if (m_table == &password()) {
        if (before != after) {
            journal::Draft d;
            d.kind = journal::Kind::TukarKataLaluan; // no value of either password
            drafts << d;
        }
    }
    qint64 id = 0;
    for (journal::Draft& d : drafts) {
        d.catatan = event.note;
        if (!(id = m_journal->append(d, err)))
            return false;
    }
    if (event.also && !event.also(db, id, err))
        return false;
    m_lastEntry = id;
    return true;
}

bool Cursor::Update(const Event& given)
{
    const bool named = given.kind || given.also || !given.note.isEmpty();
    const Event event = named ? given : m_pendingEvent.value_or(Event{});
    m_error.clear();
    if (!m_open)
        return fail(u"Pangkalan data tidak dibuka."_s);
    if (!m_adding && !hasRow())
        return fail(u"Tiada rekod untuk disimpan."_s);

    // Field index -> value; of two texts for one field the one changed last stands.
    QHash<int, std::pair<QString, quint64>> values = m_assigned;
    for (const Binding* b : std::as_const(m_bindings)) {
        const int i = m_table->indexOf(b->field());
        if (i < 0 || !b->isChanged())
            continue;
        auto it = values.find(i);
        if (it == values.end() || it->second < b->m_order)
            values.insert(i, {b->text(), b->m_order});
    }

    QList<int> order = values.keys();
    std::sort(order.begin(), order.end());
    QVariantList bound;
    QStringList cols;
    for (int i : order) {
        const Field& f = m_table->fields[i];
        const QString& text = values[i].first;
        cols << u"\"%1\""_s.arg(f.name);
        if (f.kind == Kind::SmallInt) {
            bool ok = false;
            const int n = text.trimmed().toInt(&ok);
            if (!ok || n < -32768 || n > 32767)
                return fail(
                    u"Nilai \"%1\" bagi ruangan %2 bukan nombor bulat antara -32768 dan 32767."_s
                        .arg(text, f.name));
            bound << n;
        } else {
            bound << text;
        }
    }
    if (!m_adding && order.isEmpty()) {
        m_editing = false;
        return true;
    }
    // The row as it stands and as it will be stored, for the journal: read inside the store's
    // transaction, so that a change another window stored since this one read the row is the
    // "before" of this store, not lost from the journal.
    QStringList before, after;
    const int gerai = m_table->indexOf(u"Gerai");
    bool place = false;

    qint64 newKey = 0;
    qint64 follows = 0; // the account the one placed follows
    const bool ok = m_conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            QSqlQuery q(db);
            if (m_adding) {
                before.clear();
                after = QStringList(m_table->fields.size(), QString());
            } else {
                QStringList cols;
                for (const auto& f : m_table->fields)
                    cols << u"\"%1\""_s.arg(f.name);
                q.prepare(u"SELECT %1 FROM \"%2\" WHERE \"%3\" = ?"_s.arg(cols.join(u','),
                                                                          m_table->name, kKey));
                q.addBindValue(m_keys[size_t(m_pos)]);
                if (!q.exec()) {
                    err = q.lastError();
                    return false;
                }
                if (!q.next()) {
                    err = QSqlError(u"Rekod ini telah dipadam oleh tetingkap lain."_s,
                                    u"Rekod ini telah dipadam oleh tetingkap lain."_s);
                    return false;
                }
                before.clear();
                for (int i = 0; i < m_table->fields.size(); ++i)
                    before << q.value(i).toString();
                q.finish();
                after = before;
            }
            for (int i : order)
                after[i] = values[i].first;
            // A new account joins its block; one whose block changes goes to the end of its new
            // block.
            place = m_kept && gerai >= 0 && (m_adding || before.value(gerai) != after.value(gerai));
            QString sql;
            QStringList columns = cols;
            QVariantList binds = bound;
            if (place) {
                const auto at = order::placeInBlock(db, after.value(gerai),
                                                    m_adding ? 0 : m_keys[size_t(m_pos)], err);
                if (!at)
                    return false;
                follows = at->after;
                columns << u"\"%1\""_s.arg(order::kColumn);
                binds << at->susunan;
            }
            if (m_adding) {
                QStringList marks;
                for (qsizetype k = 0; k < columns.size(); ++k)
                    marks << u"?"_s;
                sql = columns.isEmpty() ? u"INSERT INTO \"%1\" DEFAULT VALUES"_s.arg(m_table->name)
                                        : u"INSERT INTO \"%1\" (%2) VALUES (%3)"_s.arg(
                                              m_table->name, columns.join(u','), marks.join(u','));
            } else {
                QStringList sets;
                for (const auto& c : std::as_const(columns))
                    sets << c + u" = ?"_s;
                sql = u"UPDATE \"%1\" SET %2 WHERE \"%3\" = ?"_s.arg(m_table->name, sets.join(u','),
                                                                     kKey);
            }
            if (!q.prepare(sql)) {
                err = q.lastError();
                return false;
            }
            for (qsizetype k = 0; k < binds.size(); ++k)
                q.bindValue(int(k), binds[k]);
            if (!m_adding)
                q.bindValue(int(binds.size()), m_keys[size_t(m_pos)]);
            if (!q.exec()) {
                err = q.lastError();
                return false;
            }
            if (!m_adding && q.numRowsAffected() != 1) {
                err = QSqlError(u"Rekod ini telah dipadam oleh tetingkap lain."_s,
                                u"Rekod ini telah dipadam oleh tetingkap lain."_s);
                return false;
            }
            newKey = q.lastInsertId().toLongLong();
            return writeJournal(db, event, m_adding ? newKey : m_keys[size_t(m_pos)], before, after,
                                err);
        },
        &m_error);
    if (!ok) {
        if (named || m_pendingEvent)
            m_pendingEvent = event; // the next store of these changes is the same event
        return false;
    }
    m_pendingEvent.reset();

    const qint64 stored = m_adding ? newKey : m_keys[size_t(m_pos)];
    if (place) {
        placed(stored, follows, !m_adding);
    } else if (m_adding) {
        m_keys.push_back(newKey);
        m_positions.clear();
        m_pos = qsizetype(m_keys.size()) - 1;
        m_deleted = false;
    }
    m_adding = m_editing = false;
    m_assigned.clear();
    loadRow();
    for (Binding* b : std::as_const(m_bindings))
        b->m_changed = false;
    return true;
}

void Cursor::placed(qint64 key, qint64 follows, bool wasThere)
{
    // The account now stands after the one it follows; no other row has moved. Rows another
    // window added since the keys were read are read with them again.
    if (wasThere) {
        const qsizetype at = positionOf(key);
        if (at >= 0)
            m_keys.erase(m_keys.begin() + at);
    }
    m_positions.clear();
    const qsizetype before = follows ? positionOf(follows) : -1;
    if (follows && before < 0) {
        if (loadKeys())
            m_pos = positionOf(key);
    } else {
        m_keys.insert(m_keys.begin() + (before + 1), key);
        m_positions.clear();
        m_pos = before + 1;
    }
    m_deleted = false;
    loadRow();
}

void Cursor::removed(qint64 key)
{
    const qsizetype at = positionOf(key);
    if (at < 0)
        return;
    m_keys.erase(m_keys.begin() + at);
    m_positions.clear();
    if (at < m_pos)
        --m_pos;
    else if (at == m_pos)
        m_deleted = true;
}

// Reads the current row again and shows it, discarding texts typed but not stored; values given
// through setField stay pending.
bool Cursor::refreshRow()
{
    m_error.clear();
    loadRow();
    refillBindings();
    return m_error.isEmpty();
}

bool Cursor::Delete(const Event& given)
{
    m_error.clear();
    if (!hasRow())
        return fail(u"Tiada rekod untuk dipadam."_s);
    const qint64 key = m_keys[size_t(m_pos)];
    Event event = given;
    event.kind = journal::Kind::Padam;
    const bool ok = m_conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            QSqlQuery q(db);
            q.prepare(u"DELETE FROM \"%1\" WHERE \"%2\" = ?"_s.arg(m_table->name, kKey));
            q.bindValue(0, key);
            if (!q.exec()) {
                err = q.lastError();
                return false;
            }
            return writeJournal(db, event, key, m_values, {}, err);
        },
        &m_error);
    if (!ok)
        return false;
    m_keys.erase(m_keys.begin() + m_pos);
    m_positions.clear();
    m_pendingEvent.reset();
    m_deleted = true;
    m_assigned.clear();
    m_editing = false;
    for (Binding* b : std::as_const(m_bindings))
        b->m_changed = false;
    return true;
}

} // namespace kelumbar::store
