#pragma once
// A whole worksheet for tests that drive one: a main window in a fresh working folder (no start-up
// picture, the history in that folder), scripted dialogs, and a worksheet numbered 2 on a new local
// database file there.
//
//     LocalWorksheet w;
//     ASSERT_TRUE(w.open()) << w.error.toStdString();
//     w.sheet->runCommand("acexecsql");
#include "app/tfmmain.h"
#include "common/guitest.h"
#include "common/scripteddialogs.h"
#include "common/tempfolder.h"
#include "db/session.h"
#include "worksheet/tfmsql.h"

#include <memory>

struct LocalWorksheet {
    LocalWorksheet()
        : main((testApplication(), dir.folder()), quiet())
    {
        main.settings().historyPath = dir.file(QStringLiteral("sqltemp.dat"));
    }

    // Sets the worksheet up on local.db; false with `error` when it could not be.
    bool open()
    {
        params.kind = db::ConnectParams::Kind::Local;
        params.server = dir.file(QStringLiteral("local.db"));
        sheet = std::make_unique<Tfmsql>(main, nullptr);
        return sheet->setUp(2, params, error);
    }

    TempFolder dir;
    ScriptedDialogs dialogs;
    Tfmmain main;
    db::ConnectParams params; // the worksheet's, once open() ran
    std::unique_ptr<Tfmsql> sheet;
    QString error;

private:
    static Tfmmain::Options quiet()
    {
        Tfmmain::Options options;
        options.showSplash = false;
        return options;
    }
};
