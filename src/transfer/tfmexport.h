#pragma once
// The export dialog: the user picks a format, a file, the output fields and their order, and the row
// options; the chosen writer runs on the worksheet's worker (the context's run) with progress and
// Cancel, and the outcome is shown. A worksheet opens it by name ("fmexport") on its result and its
// editor; another window exports its own open dataset with
//   Tfmexport::ShowExportDialog(context, this, &query, {[=] { return ed->text(); }, [=](const QString& t) { ... }});
#include "transfer/texport01.h"

#include <QDialog>
#include <QElapsedTimer>
#include <atomic>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;
class WorksheetContext;

namespace db {
class Dataset;
}

class Tfmexport : public QDialog {
    Q_OBJECT
public:
    // The worksheet editor as an export target: its text now, and where the new text goes.
    struct EditorTarget {
        std::function<QString()> text;
        std::function<void(const QString&)> setText;
    };
    enum ExportType { TypeText, TypeExcel, TypeTab, TypeCsv, TypeHtml, TypeEditor, TypeXml };

    // `dataset` must stay open while the dialog lives; it is read on the worksheet's worker only while
    // an export runs. The worksheet's result grid lets go of it meanwhile when it is the context's result
    // query; a window exporting a dataset of its own keeps its grid off it until exportFinished. Without an
    // editor target the editor type is refused.
    Tfmexport(WorksheetContext& context, db::Dataset* dataset, EditorTarget editor = {}, const QString& title = {},
              QWidget* parent = nullptr);
    ~Tfmexport() override;

    // Shows the dialog modally for an open dataset; does nothing for one that is not open.
    static void ShowExportDialog(WorksheetContext& context, QWidget* owner, db::Dataset* dataset,
                                 EditorTarget editor = {}, const QString& title = {});

    // How a finished file is opened; the desktop's application for it unless a test replaces it.
    static void setFileOpener(std::function<void(const QString&)> opener);

    bool isExporting() const { return m_running; }

signals:
    // The export thread ended and its outcome was shown.
    void exportFinished(bool success);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void typeChanged(int type);
    void refreshFields();
    void showFieldCount();
    void listTool(const std::function<void()>& tool);
    void chooseFile();
    void startExport();
    void exportDone(const QString& failure);
    // Cancel: the export stops before its next record; a step of rows it waits for is broken off.
    void stopExport();
    void setRunning(bool running);
    void showProgress(qint64 done);

    WorksheetContext& m_context;
    db::Dataset* m_dataset;
    EditorTarget m_editor;

    QWidget* m_form; // every control but the progress bar and the buttons
    QLabel* larc;
    QComboBox* cbtype;
    QLabel* label8;
    QLineEdit* edefile;
    QToolButton* btefile;
    QCheckBox* ckutf8;
    QLabel* lamsg;
    QListWidget* lsfield;
    QToolButton* spref;
    QToolButton* SpeedButton3;
    QToolButton* spup;
    QToolButton* spdown;
    QToolButton* sbtop;
    QToolButton* sbbuttom;
    QToolButton* spdelete;
    QLabel* label1;
    QLineEdit* edtitle;
    QString m_defaultTitle;   // the caller's title, or the program's own
    bool m_titleTyped = false; // once the user typed a title, a change of format keeps it
    QLabel* Label2;
    QLineEdit* edunique;
    QLabel* edsplitter;
    QLineEdit* edsp;
    QLabel* Label3;
    QLineEdit* edreplacer;
    QLabel* Label4;
    QLineEdit* edecount;
    QLabel* Label7;
    QCheckBox* cknum;
    QLineEdit* edbno;
    QCheckBox* ckopen;
    QLabel* laexcelmsg;
    QProgressBar* pbexport;
    QLabel* laprogress;
    QPushButton* btok;
    QPushButton* btcancel;

    // The running export.
    bool m_running = false;
    bool m_closing = false; // the dialog is being destroyed: the export's end only lets go of it
    std::atomic<bool> m_cancel = false;
    std::atomic<bool> m_workEnded = true;
    transfer::ExportOptions m_options;
    QString m_error;
    QString m_editorText;
    int m_type = TypeText;
    QElapsedTimer m_elapsed;
};
