#pragma once
// A test fixture for worksheets on a scripted Oracle session: a main window in a fresh working folder
// (no start-up picture, the history in that folder), scripted dialogs, a driver that answers the
// server-version query as an 11g server, and the login record worksheets are set up with.
//
//     class MyTest : public ScriptedWorksheetTest {};
//     TEST_F(MyTest, ...) { auto sheet = openWorksheet(); driver.onCount("...", 1); ... }
#include "app/tfmmain.h"
#include "common/guitest.h"
#include "common/scripteddialogs.h"
#include "common/scripteddriver.h"
#include "common/tempfolder.h"
#include "db/session.h"
#include "dictionary/dictionary.h"
#include "worksheet/tfmsql.h"

#include <gtest/gtest.h>
#include <memory>

class ScriptedWorksheetTest : public ::testing::Test {
protected:
    ScriptedWorksheetTest()
    {
        testApplication();
        Tfmmain::Options options;
        options.showSplash = false;
        main = std::make_unique<Tfmmain>(dir.folder(), options);
        main->settings().historyPath = dir.file("sqltemp.dat");
        driver.onRows(QString::fromLatin1(TSQLD01::kServerVersionSql), {"VERSION"},
                      {{db::Value::fromText("11.2.0.1.0 - Production")}});
        record.user = "scott";
        record.password = "tiger";
        record.server = "ORCL";
    }

    // A worksheet set up on the scripted session, its set-up texts dropped from the transcript.
    std::unique_ptr<Tfmsql> openWorksheet(int number = 2)
    {
        auto sheet = std::make_unique<Tfmsql>(*main, nullptr);
        QString error;
        EXPECT_TRUE(sheet->setUp(number, record, error)) << error.toStdString();
        driver.clearTranscript();
        return sheet;
    }

    TempFolder dir;
    ScriptedDriver driver;
    ScriptedDialogs dialogs;
    std::unique_ptr<Tfmmain> main;
    db::ConnectParams record;
};
