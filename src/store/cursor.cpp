#include "cursor.h"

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

void Cursor::detach(Binding* b) { m_bindings.removeAll(b); }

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

void Cursor::prepareRowQuery()
{
    QStringList cols;
    for (const auto& f : m_table->fields)
        cols << u"\"%1\""_s.arg(f.name);
    m_rowQuery = QSqlQuery(m_conn.database());
    m_rowQuery.setForwardOnly(true);
    m_rowQuery.prepare(u"SELECT %1 FROM \"%2\" WHERE \"%3\" = ?"_s.arg(cols.join(u','),
                                                                        m_table->name, kKey));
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
    if (!q.exec(u"SELECT \"%1\" FROM \"%2\" ORDER BY \"%1\""_s.arg(kKey, m_table->name)))
        return fail(storeFailure(q.lastError()));
    m_keys.clear();
    while (q.next())
        m_keys.push_back(q.value(0).toLongLong());
    return true;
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
    const qint64 key = (!bof && !eof) ? m_keys[size_t(m_pos)] : 0;
    const bool wasDeleted = m_deleted;
    if (!loadKeys())
        return;
    if (bof) {
        m_pos = -1;
    } else if (eof) {
        m_pos = qsizetype(m_keys.size());
    } else {
        auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key);
        m_pos = it - m_keys.begin();
        m_deleted = wasDeleted || it == m_keys.end() || *it != key;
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
        const auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key);
        m_pos = (it != m_keys.end() && *it == key) ? qsizetype(it - m_keys.begin())
                                                   : qsizetype(m_keys.size());
    });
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

void Cursor::Edit() { m_editing = hasRow(); }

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
bool Cursor::writeJournal(QSqlDatabase& db, const Event& event, qint64 key, const QStringList& before,
                          const QStringList& after, QSqlError& err)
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
        const journal::Kind kind =
            event.kind.value_or(before.isEmpty() ? journal::Kind::AkaunBaru : journal::Kind::Kemaskini);
        journal::Draft d = journal::accountEntry(kind, key, before.isEmpty() ? journal::Row{} : row(before),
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
                return fail(u"Nilai \"%1\" bagi ruangan %2 bukan nombor bulat antara -32768 dan 32767."_s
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
    // The row as it stands and as it will be stored, for the journal.
    const QStringList before = m_adding ? QStringList() : m_values;
    QStringList after = m_adding ? QStringList(m_table->fields.size(), QString()) : m_values;
    for (int i : order)
        after[i] = values[i].first;

    qint64 newKey = 0;
    const bool ok = m_conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            QSqlQuery q(db);
            QString sql;
            if (m_adding) {
                QStringList marks;
                for (qsizetype k = 0; k < cols.size(); ++k)
                    marks << u"?"_s;
                sql = cols.isEmpty() ? u"INSERT INTO \"%1\" DEFAULT VALUES"_s.arg(m_table->name)
                                     : u"INSERT INTO \"%1\" (%2) VALUES (%3)"_s.arg(
                                           m_table->name, cols.join(u','), marks.join(u','));
            } else {
                QStringList sets;
                for (const auto& c : std::as_const(cols))
                    sets << c + u" = ?"_s;
                sql = u"UPDATE \"%1\" SET %2 WHERE \"%3\" = ?"_s.arg(m_table->name,
                                                                  sets.join(u','), kKey);
            }
            if (!q.prepare(sql)) {
                err = q.lastError();
                return false;
            }
            for (qsizetype k = 0; k < bound.size(); ++k)
                q.bindValue(int(k), bound[k]);
            if (!m_adding)
                q.bindValue(int(bound.size()), m_keys[size_t(m_pos)]);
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
            return writeJournal(db, event, m_adding ? newKey : m_keys[size_t(m_pos)], before, after, err);
        },
        &m_error);
    if (!ok) {
        if (named || m_pendingEvent)
            m_pendingEvent = event; // the next store of these changes is the same event
        return false;
    }
    m_pendingEvent.reset();

    if (m_adding) {
        m_keys.push_back(newKey);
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
    m_pendingEvent.reset();
    m_deleted = true;
    m_assigned.clear();
    m_editing = false;
    for (Binding* b : std::as_const(m_bindings))
        b->m_changed = false;
    return true;
}

} // namespace kelumbar::store
