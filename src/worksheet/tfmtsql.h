#pragma once
// The LookUp SQL window: searches the executed-SQL history by date range, database and text, shows
// the records found, and copies the ticked statements into the worksheet's current editor. The
// search runs on a thread of its own, so a history of hundreds of megabytes never freezes the window;
// it reads a file, not the session, so it works while a statement runs on the worksheet.
#include "worksheet/historysearch.h"

#include <QDialog>

#include <atomic>
#include <functional>

class HistoryListModel;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class QThread;
class WorksheetContext;

class Tfmtsql : public QDialog {
    Q_OBJECT
public:
    Tfmtsql(WorksheetContext& context, const QString& historyPath, QWidget* parent = nullptr);
    ~Tfmtsql() override;

    // The Search button.
    void search();
    // The file button: choose a file and load its records as the working list.
    void chooseFile();
    // The Add button: the ticked statements go to the current editor; the window closes.
    void addTicked();

    // Blocks until a running search or load has finished and shown its outcome (tests).
    void waitForSearch();
    bool isSearching() const { return m_thread != nullptr; }

    HistoryListModel* model() const { return m_model; }
    QString statusText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Outcome {
        std::shared_ptr<const HistoryRecords> records;
        QString error;
    };

    void buildLayout();
    void tickToggled(QCheckBox* box, QLineEdit* edit);
    void showStatement(const QModelIndex& index);
    void start(std::function<Outcome()> job, bool listResult);
    void finish();

    WorksheetContext& m_context;
    HistoryListModel* m_model = nullptr;
    // The working list: the records the next "search from result" filters.
    std::shared_ptr<const HistoryRecords> m_workingRecords;

    QThread* m_thread = nullptr;
    std::atomic<bool> m_cancel = false;
    Outcome m_outcome;
    qint64 m_startedMs = 0;
    bool m_listResult = true; // a search lists its outcome; a file load only keeps it

    QLineEdit* edfile = nullptr;
    QDateEdit* bdate = nullptr;
    QDateEdit* edate = nullptr;
    QCheckBox* ck1 = nullptr;
    QLineEdit* eddstr = nullptr;
    QCheckBox* ck3 = nullptr;
    QLineEdit* edcstr = nullptr;
    QCheckBox* ckc1 = nullptr;
    QPushButton* sprefresh = nullptr;
    QPushButton* btadd = nullptr;
    QTableView* sgsql = nullptr;
    QPlainTextEdit* edsql = nullptr;
    QStatusBar* sb01 = nullptr;
    QLabel* m_status = nullptr;
};
