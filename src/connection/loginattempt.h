#pragma once
// Opens a session on a thread of its own, so the login dialog keeps painting while a server that
// does not answer times out. The outcome comes back on the thread the attempt belongs to.
//
//     auto* attempt = new LoginAttempt(dialog);
//     connect(attempt, &LoginAttempt::finished, dialog, &Tfmlogin::connectFinished);
//     attempt->start(params);
#include "db/driver.h"

#include <QObject>
#include <QString>

#include <memory>

class LoginAttempt : public QObject {
    Q_OBJECT
public:
    explicit LoginAttempt(QObject* parent = nullptr);
    // An attempt still running is abandoned: its thread closes its session and reports to nobody.
    ~LoginAttempt() override;

    bool isRunning() const { return m_running; }
    // Opens and closes a session with `params`. Ignored while an attempt runs.
    void start(const db::ConnectParams& params);

signals:
    // On success `record` is the attempt's params with user, password and server as the session read
    // them back.
    void finished(bool ok, const QString& error, const db::ConnectParams& record);

private:
    struct Shared;
    void deliver(bool ok, const QString& error, const db::ConnectParams& record);

    std::shared_ptr<Shared> m_shared;
    bool m_running = false;
};
