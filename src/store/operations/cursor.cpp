#include "store/operations/cursor.h"

#include "store/engine/dialect.h"
#include "store/engine/sqlite_handle.h"
#include "store/operations/accounts.h"
#include "store/reads/kept.h"
#include "store/reads/order.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QVariant>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelumbar::store {

// --- Binding ----------------------------------------------------------------------------

Binding::Binding(Cursor& cursor, QString field) : m_cursor(&cursor), m_field(std::move(field))
{
    m_cursor->attach(this);
}

Binding::~Binding()
{
    if (m_cursor)
        m_cursor->detach(this);
}

void Binding::noteChange()
{
    if (m_refilling || !m_cursor)
        return;
    m_changed = true;
    m_order = m_cursor->nextOrder();
}

void Binding::start()
{
    refill(m_cursor && m_cursor->hasRow() ? m_cursor->Fields(m_field) : QString());
}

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
    m_at = At::Bof;
    if (!step(Step::First)) { // the first row; BOF and EOF at once when the table is empty
        if (error)
            *error = m_error;
        close();
        return false;
    }
    refillBindings();
    return true;
}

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
    for (QSqlQuery* q : {&m_first, &m_last, &m_next, &m_previous, &m_placeQuery})
        *q = QSqlQuery();
    m_conn.close();
    m_open = false;
    m_at = At::Bof;
    m_empty = true;
    m_assigned.clear();
    m_adding = m_editing = m_deleted = false;
}

void Cursor::prepareMoves()
{
    const QSqlDatabase db = m_conn.database();
    m_kept = order::kept(db, *m_table);
    // The kept order: (susunan, turutan), one index; else the key alone.
    const QString place = m_kept ? u"\"%1\""_s.arg(order::kColumn) : u"\"%1\""_s.arg(kKey);
    const QString by =
        m_kept ? u"\"%1\", \"%2\""_s.arg(order::kColumn, kKey) : u"\"%1\""_s.arg(kKey);
    const QString byDesc = m_kept ? u"\"%1\" DESC, \"%2\" DESC"_s.arg(order::kColumn, kKey)
                                  : u"\"%1\" DESC"_s.arg(kKey);
    const QString row =
        m_kept ? u"(\"%1\", \"%2\")"_s.arg(order::kColumn, kKey) : u"\"%1\""_s.arg(kKey);
    const QString at = m_kept ? u"(?, ?)"_s : u"?"_s;
    const QString t = m_table->name;
    const QString select = u"SELECT \"%1\", %2 FROM \"%3\""_s.arg(kKey, place, t);
    for (QSqlQuery* q : {&m_first, &m_last, &m_next, &m_previous, &m_placeQuery}) {
        *q = QSqlQuery(db);
        q->setForwardOnly(true);
    }
    m_first.prepare(u"%1 ORDER BY %2 LIMIT 1"_s.arg(select, by));
    m_last.prepare(u"%1 ORDER BY %2 LIMIT 1"_s.arg(select, byDesc));
    m_next.prepare(u"%1 WHERE %2 > %3 ORDER BY %4 LIMIT 1"_s.arg(select, row, at, by));
    m_previous.prepare(u"%1 WHERE %2 < %3 ORDER BY %4 LIMIT 1"_s.arg(select, row, at, byDesc));
    m_placeQuery.prepare(u"SELECT %1 FROM \"%2\" WHERE \"%3\" = ?"_s.arg(place, t, kKey));
    m_movesGeneration = m_conn.generation();
}

bool Cursor::readPlace()
{
    m_placeQuery.bindValue(0, m_key);
    if (!m_placeQuery.exec())
        return fail(storeFailure(m_placeQuery.lastError()));
    const bool found = m_placeQuery.next();
    if (found)
        m_place = m_placeQuery.value(0).toLongLong();
    m_placeQuery.finish();
    return found;
}

bool Cursor::anyRow()
{
    if (!m_first.exec()) {
        fail(storeFailure(m_first.lastError()));
        return !m_empty;
    }
    const bool any = m_first.next();
    m_first.finish();
    return any;
}

bool Cursor::step(Step s)
{
    if (m_movesGeneration != m_conn.generation())
        prepareMoves(); // the connection was opened again, which ends its prepared queries
    m_error.clear();
    // From where the current row stands now: it may have moved, or gone (then from where it was).
    if (m_at == At::Row && (s == Step::Next || s == Step::Previous)) {
        if (!readPlace() && !m_error.isEmpty())
            return false;
    }
    QSqlQuery* q = nullptr;
    switch (s) {
    case Step::First:
        q = &m_first;
        break;
    case Step::Last:
        q = &m_last;
        break;
    case Step::Next:
        if (m_at == At::Eof) {
            m_empty = !anyRow();
            return m_error.isEmpty();
        }
        q = m_at == At::Bof ? &m_first : &m_next;
        break;
    case Step::Previous:
        if (m_at == At::Bof) {
            m_empty = !anyRow();
            return m_error.isEmpty();
        }
        q = m_at == At::Eof ? &m_last : &m_previous;
        break;
    }
    if (q == &m_next || q == &m_previous) {
        int i = 0;
        if (m_kept)
            q->bindValue(i++, m_place);
        q->bindValue(i, m_key);
    }
    if (!q->exec())
        return fail(storeFailure(q->lastError()));
    if (q->next()) {
        m_key = q->value(0).toLongLong();
        m_place = q->value(1).toLongLong();
        m_at = At::Row;
        m_empty = false;
    } else if (s == Step::First || s == Step::Last) {
        m_at = At::Bof; // no row at all: both ends at once
        m_empty = true;
    } else {
        // Past an end; the table may have been emptied by another meanwhile.
        q->finish();
        m_at = s == Step::Next ? At::Eof : At::Bof;
        m_empty = !anyRow();
    }
    q->finish();
    m_deleted = false;
    loadRow();
    return m_error.isEmpty();
}

qsizetype Cursor::recordCount() const
{
    QSqlQuery q(m_conn.database());
    return q.exec(u"SELECT COUNT(*) FROM \"%1\""_s.arg(m_table->name)) && q.next()
               ? q.value(0).toLongLong()
               : 0;
}

qsizetype Cursor::position() const
{
    if (m_at == At::Bof)
        return -1;
    QSqlQuery q(m_conn.database());
    if (m_at == At::Eof)
        return recordCount();
    q.prepare(m_kept ? u"SELECT COUNT(*) FROM \"%1\" WHERE (\"%2\", \"%3\") < (?, ?)"_s.arg(
                           m_table->name, order::kColumn, kKey)
                     : u"SELECT COUNT(*) FROM \"%1\" WHERE \"%2\" < ?"_s.arg(m_table->name, kKey));
    if (m_kept)
        q.addBindValue(m_place);
    q.addBindValue(m_key);
    return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
}

void Cursor::loadRow()
{
    m_values.clear();
    if (!hasRow())
        return;
    if (m_rowQueryGeneration != m_conn.generation())
        prepareRowQuery(); // the connection was opened again, which ends its prepared queries
    m_rowQuery.bindValue(0, m_key);
    if (m_rowQuery.exec() && m_rowQuery.next()) {
        const int n = int(m_table->fields.size());
        m_values.reserve(n);
        for (int i = 0; i < n; ++i)
            m_values << m_rowQuery.value(i).toString();
    } else if (m_rowQuery.lastError().isValid()) {
        m_error = storeFailure(m_rowQuery.lastError());
    } else if (m_table == &bilAir()) {
        // The move found the account by the index of the kept order and the table has no row
        // for it: unless another window deleted it meanwhile, the file is damaged, and the
        // account is never shown as one with every field empty.
        m_rowQuery.finish();
        m_error = missingAccount(m_conn.database(), m_key, true);
    }
    m_rowQuery.finish();
}

void Cursor::refillBindings()
{
    for (Binding* b : std::as_const(m_bindings)) {
        const int i = m_table->indexOf(b->field());
        b->refill(hasRow() && !m_adding && i >= 0 ? m_values.value(i) : QString());
    }
}

template <typename Action> bool Cursor::move(Action action)
{
    if (!m_open)
        return fail(u"Pangkalan data tidak dibuka."_s);
    if (!storeChanges())
        return false;
    m_conn.follow();
    const bool ok = action();
    refillBindings();
    return ok;
}

bool Cursor::MoveFirst()
{
    return move([this] { return step(Step::First); });
}

bool Cursor::MoveLast()
{
    return move([this] { return step(Step::Last); });
}

bool Cursor::MoveNext()
{
    // After a deletion the next row is the one that followed the row deleted.
    return move([this] { return step(Step::Next); });
}

bool Cursor::MovePrevious()
{
    return move([this] { return step(Step::Previous); });
}

bool Cursor::MoveTo(qint64 key)
{
    return move([this, key] {
        if (m_movesGeneration != m_conn.generation())
            prepareMoves();
        m_error.clear();
        m_key = key;
        m_deleted = false;
        if (readPlace()) {
            m_at = At::Row;
            m_empty = false;
        } else {
            m_at = At::Eof;
            m_empty = !anyRow();
        }
        loadRow();
        return m_error.isEmpty();
    });
}

QString Cursor::typedTexts() const
{
    QStringList out;
    for (const Binding* b : m_bindings)
        if (b->isChanged())
            out << u"%1 \"%2\""_s.arg(b->name(), b->text());
    return out.join(u", ");
}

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
    if (!m_adding && !hasRow()) { // nothing to store into
        m_assigned.clear();
        m_editing = false;
        for (Binding* b : std::as_const(m_bindings))
            b->m_changed = false;
        return true;
    }
    return Update(event);
}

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
        m_hasJournal = dialect::hasTable(db, journal::kTable);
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
    m_stale = false;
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
                q.addBindValue(m_key);
                if (!q.exec()) {
                    err = q.lastError();
                    return false;
                }
                if (!q.next()) {
                    err = refusal(u"Rekod ini telah dipadam oleh tetingkap lain."_s);
                    return false;
                }
                before.clear();
                for (int i = 0; i < m_table->fields.size(); ++i)
                    before << q.value(i).toString();
                q.finish();
                // The system values are one row that every window and counter may change: one
                // changed since this cursor showed it is refused, never overwritten field by
                // field.
                if (m_table == &harga() && before != m_values) {
                    m_stale = true;
                    err = refusal(settingsChangedSinceShown(db));
                    return false;
                }
                after = before;
            }
            for (int i : order)
                after[i] = values[i].first;
            // A new account joins its block; one whose block changes goes to the end of its new
            // block.
            place = m_kept && gerai >= 0 && (m_adding || before.value(gerai) != after.value(gerai));
            const bool keeps = m_table == &bilAir() && kept::available(db);
            std::optional<kept::Placed> was;
            if (keeps && !m_adding && !(was = kept::placedOf(db, m_key, err)))
                return false;
            bool renumbered = false;
            QString sql;
            QStringList columns = cols;
            QVariantList binds = bound;
            if (place) {
                const auto at =
                    order::placeInBlock(db, after.value(gerai), m_adding ? 0 : m_key, err);
                if (!at)
                    return false;
                follows = at->after;
                renumbered = at->renumbered;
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
                sql += dialect::returningKey(db);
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
                q.bindValue(int(binds.size()), m_key);
            if (!q.exec()) {
                err = q.lastError();
                return false;
            }
            if (!m_adding && q.numRowsAffected() != 1) {
                err = refusal(u"Rekod ini telah dipadam oleh tetingkap lain."_s);
                return false;
            }
            if (m_adding)
                newKey = dialect::insertedKey(q);
            if (keeps) { // the runs and totals of the blocks, as the store keeps them
                const auto now = kept::placedOf(db, m_adding ? newKey : m_key, err);
                if (!now || !(m_adding ? kept::added(db, *now, err)
                                       : kept::changed(db, *was, *now, err, renumbered)))
                    return false;
            }
            return writeJournal(db, event, m_adding ? newKey : m_key, before, after, err);
        },
        &m_error);
    if (!ok) {
        if (m_stale) { // what was typed is not stored later over the changed row either
            m_assigned.clear();
            m_editing = false;
            m_pendingEvent.reset();
        } else if (named || m_pendingEvent) {
            m_pendingEvent = event; // the next store of these changes is the same event
        }
        return false;
    }
    m_pendingEvent.reset();

    if (m_adding) {
        // The new row is the current one, where its place put it.
        m_key = newKey;
        m_at = At::Row;
        m_empty = false;
        m_deleted = false;
        readPlace();
    } else if (place) {
        readPlace();
    }
    m_adding = m_editing = false;
    m_assigned.clear();
    loadRow();
    for (Binding* b : std::as_const(m_bindings))
        b->m_changed = false;
    return true;
}

void Cursor::placed(qint64 key)
{
    if (m_movesGeneration != m_conn.generation())
        prepareMoves();
    m_key = key;
    m_deleted = false;
    if (readPlace()) {
        m_at = At::Row;
        m_empty = false;
    }
    loadRow();
}

void Cursor::removed(qint64 key)
{
    if (hasRow() && key == m_key)
        m_deleted = true;
}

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
    const qint64 key = m_key;
    Event event = given;
    event.kind = journal::Kind::Padam;
    const bool ok = m_conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            const bool keeps = m_table == &bilAir() && kept::available(db);
            std::optional<kept::Placed> was;
            if (keeps && !(was = kept::placedOf(db, key, err)))
                return false;
            QSqlQuery q(db);
            q.prepare(u"DELETE FROM \"%1\" WHERE \"%2\" = ?"_s.arg(m_table->name, kKey));
            q.bindValue(0, key);
            if (!q.exec()) {
                err = q.lastError();
                return false;
            }
            if (keeps && !kept::removed(db, *was, err))
                return false;
            return writeJournal(db, event, key, m_values, {}, err);
        },
        &m_error);
    if (!ok)
        return false;
    m_pendingEvent.reset();
    m_deleted = true;
    m_assigned.clear();
    m_editing = false;
    for (Binding* b : std::as_const(m_bindings))
        b->m_changed = false;
    return true;
}

} // namespace kelumbar::store
