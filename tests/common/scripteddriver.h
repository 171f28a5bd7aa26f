#pragma once
// A stand-in database driver for tests: it answers exact SQL texts with rows, a row count, OUT values,
// REF CURSORs or an error, and keeps a transcript of every text sent with its bound values.
//
//   ScriptedDriver driver;                       // installed as the driver of every new session
//   driver.on("select 1 from dual").rows = ScriptedDriver::table({"1"}, {{db::Value::fromInteger(1)}});
//   db::Session session; session.open();        // connects to the script
//   ... run code under test ...
//   EXPECT_EQ(driver.sentTexts(), QStringList{"select 1 from dual"});
#include "db/driver.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <deque>
#include <optional>

class ScriptedDriver {
public:
    struct Result {
        QList<db::FieldInfo> fields;
        QList<QList<db::Value>> rows;
    };
    struct Answer {
        std::optional<Result> rows;          // a result set
        qint64 rowsAffected = 0;
        QMap<QString, db::Value> outValues;  // by bind name, e.g. "RESULT", "P2"
        QMap<QString, Result> cursors;       // REF CURSORs by bind name
        db::Value lastRowId;
        QString error;                       // raised as db::Error when not empty
        int errorCode = 0;
    };
    struct Sent {
        QString sql;
        QMap<QString, db::Value> binds;      // input values by bind name
        QMap<QString, db::FieldType> types;  // the type each bind name is sent as
    };

    // Installs itself as the driver of every session created while it lives.
    ScriptedDriver();
    ~ScriptedDriver();
    ScriptedDriver(const ScriptedDriver&) = delete;
    ScriptedDriver& operator=(const ScriptedDriver&) = delete;

    // Adds an answer for an exact text. Several answers for one text are given in turn; the last repeats.
    Answer& on(const QString& sql);
    void onRows(const QString& sql, const QStringList& columns, const QList<QList<db::Value>>& rows);
    void onCount(const QString& sql, qint64 rowsAffected);
    void onError(const QString& sql, const QString& message, int code = 0);
    // A result with fields typed after their first non-NULL value (text when all are NULL).
    static Result table(const QStringList& columns, const QList<QList<db::Value>>& rows);

    // Unknown texts raise an error (the default) or succeed with nothing to report.
    void setStrict(bool strict) { m_strict = strict; }
    // The next connect fails with this message; empty connects again.
    void setConnectError(const QString& message) { m_connectError = message; }
    // Every open connection reports itself lost (as after ORA-03113).
    void loseConnections() { m_lost = true; }

    const QList<Sent>& transcript() const { return m_transcript; }
    QStringList sentTexts() const;
    void clearTranscript() { m_transcript.clear(); }
    const db::ConnectParams& lastConnect() const { return m_lastConnect; }
    int cancelCount() const { return m_cancels; }

    // A connection on this script, for a Session constructed with one.
    std::unique_ptr<db::Connection> connection();

private:
    friend class ScriptedConnection;
    friend class ScriptedStatement;
    const Answer& answer(const QString& sql);

    QMap<QString, std::deque<Answer>> m_answers;
    QList<Sent> m_transcript;
    Answer m_empty;
    Answer m_current; // an answer taken from the front of its queue
    bool m_strict = true;
    bool m_lost = false;
    QString m_connectError;
    db::ConnectParams m_lastConnect;
    int m_cancels = 0;
};
