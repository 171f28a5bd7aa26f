#pragma once
// Hides passwords in the copies of statements the program keeps or shows (logs, history, status
// texts): the text after IDENTIFIED BY [VALUES] and after REPLACE in the same clause becomes ***.
// The server always receives the statement unchanged.
#include <QString>

QString MaskPasswords(const QString& statement);
