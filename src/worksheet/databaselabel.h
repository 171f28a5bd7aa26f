#pragma once
// The label that names a worksheet's database in its caption, history records and log-file names.
#include "db/driver.h"

#include <QString>

// server + "(" + number + ")" with every ":" turned into "_"; a local session is named by its
// database file's name alone ("local.db(2)"), not by the whole path.
QString DatabaseLabel(const db::ConnectParams& record, int number);
