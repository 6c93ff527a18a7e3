#pragma once

#include "store/journal/journal.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelumbar::store {

class Cursor;

// What a store writes into the journal beside the row it stores (accounts, system values,
// password; the selection keeps no journal).
struct Event
{
    // None: a changed account is an edit, a new one a new account; the system values name
    // their own kinds.
    std::optional<journal::Kind> kind;
    QString note;
    // Further writes of the same transaction, given the key of the account's entry.
    std::function<bool(QSqlDatabase&, qint64 entry, QSqlError&)> also;
};

// The cursor's side of a bound box: a text that shows one field of the current row.
// Once changed (by typing or by code) it is written into the row before the cursor
// leaves it, on Update, and when the window closes. Showing a new row is no change.
class Binding
{
public:
    Binding(Cursor& cursor, QString field);
    virtual ~Binding();
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    const QString& field() const { return m_field; }
    bool isChanged() const { return m_changed; }
    virtual QString text() const = 0;
    // What the clerk knows the box by: its field's name unless the box says otherwise.
    virtual QString name() const { return m_field; }

protected:
    virtual void setText(const QString& text) = 0;
    // The box's own text-changed handler calls this.
    void noteChange();
    // A derived box calls this at the end of its constructor: it shows the current row.
    void start();

private:
    friend class Cursor;
    void refill(const QString& value);

    Cursor* m_cursor;
    QString m_field;
    bool m_changed = false;
    bool m_refilling = false;
    quint64 m_order = 0;
};

// A record cursor over one table: rows in the table's order (the kept order of the accounts,
// else the order in which rows were added), one current row, moves, reads and writes by field
// name (letter case ignored), bound boxes. It keeps no list of keys: each move is one indexed
// query from the current row's place, read again before the move, so that rows added, deleted
// or moved by other connections between two moves are followed.
// BOF and EOF are isBOF() and isEOF(): <cstdio> owns the name EOF.
class Cursor
{
public:
    Cursor(QString path, const Table& table);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Opens the cursor's own connection; the first row becomes current.
    bool open(QString* error = nullptr);
    // Closes without storing anything, and lets go of the file; a window stores first with
    // storeChanges().
    void close();
    bool isOpen() const { return m_open; }
    const Table& table() const { return *m_table; }

    bool isBOF() const { return m_at == At::Bof || m_empty; }
    bool isEOF() const { return m_at == At::Eof || m_empty; }
    // A row is current: not past either end and not just deleted.
    bool hasRow() const { return m_at == At::Row && !m_deleted; }
    bool isAdding() const { return m_adding; }
    bool isEditing() const { return m_editing; }
    // How many rows the table has, and how many come before the current one: each a count over
    // the table, for tests and reports, never for a move.
    qsizetype recordCount() const;
    qsizetype position() const;

    // Each move first stores the changed boxes into the row being left. When that store
    // fails the cursor stays where it is, the boxes keep their texts and the move gives false.
    bool MoveFirst();
    bool MoveLast();
    bool MoveNext();
    bool MovePrevious();
    // Moves to the row with this hidden key (kKey); past the last row when none has it.
    bool MoveTo(qint64 key);

    QString Fields(QStringView name) const;
    void setField(QStringView name, const QString& value);
    void Edit();
    // Stores the row shown first (false, and no new row, when that fails).
    bool AddNew();
    // Stores the row with its journal entry in one transaction. A store that fails keeps its
    // event for the next store of the same changes.
    bool Update(const Event& event = {});
    void CancelUpdate();
    bool Delete(const Event& event = {});

    // What leaving the row or closing the window does: store the pending row, if any.
    bool storeChanges(const Event& event = {});
    // The key of the current row (0 when none), and the last journal entry this cursor wrote.
    qint64 currentKey() const { return hasRow() ? m_key : 0; }
    qint64 lastEntry() const { return m_lastEntry; }
    bool hasPendingChanges() const;
    const QString& lastError() const { return m_error; }
    // Whether the last Update was refused because the row had changed since it was shown (the
    // system values' row): the boxes still hold what was typed.
    bool lastWasStale() const { return m_stale; }
    // What the changed boxes hold, each as `name "text"`, for a notice that repeats them.
    QString typedTexts() const;

    // The connection the cursor reads on, for stores that the window makes beside it.
    Connection& connection() { return m_conn; }
    // The account `key` becomes the current row, without storing anything (a store on the
    // cursor's connection added or moved it).
    void placed(qint64 key);
    // The account `key` was deleted by a store on the cursor's connection; when it was the
    // current one, MoveNext reaches the row that followed it.
    void removed(qint64 key);
    // Reads the current row again (a store on the cursor's connection changed it). False, with
    // lastError(), when it cannot be read.
    bool refreshRow();

private:
    friend class Binding;
    void attach(Binding* b);
    void detach(Binding* b);
    quint64 nextOrder() { return ++m_order; }

    enum class At
    {
        Bof,
        Row,
        Eof
    };
    enum class Step
    {
        First,
        Last,
        Next,
        Previous
    };
    // Prepares the moves' queries on the connection's current opening.
    void prepareMoves();
    // The current row's place as stored now (it may have moved); false when it is gone.
    bool readPlace();
    // One move; false (with the reason) when the table cannot be read.
    bool step(Step s);
    bool anyRow();
    void prepareRowQuery();
    void loadRow();
    void refillBindings();
    bool fail(const QString& message);
    journal::Row row(const QStringList& values) const;
    bool writeJournal(QSqlDatabase& db, const Event& event, qint64 key, const QStringList& before,
                      const QStringList& after, QSqlError& err);
    template <typename Action> bool move(Action action);

    const Table* m_table;
    Connection m_conn;
    bool m_open = false;
    At m_at = At::Bof;
    bool m_empty = true; // the table had no row at the last move
    qint64 m_key = 0;    // the current row (or the deleted one, or the one an end was reached from)
    qint64 m_place = 0;  // its place in the kept order (its key where the table keeps none)
    bool m_kept = false; // the table keeps an order of its own in this file
    bool m_deleted = false;
    bool m_adding = false;
    bool m_editing = false;
    QStringList m_values; // current row, in the table's field order
    QHash<int, std::pair<QString, quint64>> m_assigned;
    QList<Binding*> m_bindings;
    quint64 m_order = 0;
    QSqlQuery m_first, m_last, m_next, m_previous, m_placeQuery;
    quint64 m_movesGeneration = 0; // the opening of the connection they were prepared on
    QString m_error;
    std::optional<Event> m_pendingEvent; // of a store that failed
    bool m_stale = false;
    // The journal's writer on this connection, and whether the file has a journal, as known
    // for the connection's current opening.
    std::unique_ptr<journal::Writer> m_journal;
    bool m_hasJournal = false;
    quint64 m_journalGeneration = 0;
    qint64 m_lastEntry = 0;
    QSqlQuery m_rowQuery;
    quint64 m_rowQueryGeneration = 0; // the opening of the connection it was prepared on
};

} // namespace kelumbar::store
