#pragma once
// Stand-ins for the worksheets the main window creates: a worksheet that records what the main window
// asks of it, and a factory that records which worksheets it was asked for.
#include "app/childwindows.h"
#include "app/worksheetservices.h"

#include <QAction>
#include <QCloseEvent>
#include <QList>
#include <QStringList>
#include <QWidget>

class FakeWorksheet : public QWidget, public WorksheetServices {
public:
    FakeWorksheet(int number, const QString& caption)
        : m_number(number)
        , m_caption(caption)
    {
        setWindowTitle(number == 0 ? caption : QStringLiteral("LoginID:") + caption);
        auto* undo = new QAction(QStringLiteral("Undo"), this);
        undo->setObjectName(QStringLiteral("acundo"));
        addAction(undo);
    }

    int worksheetNumber() const override { return m_number; }
    QString listCaption() const override { return m_caption; }
    void runCommand(const QString& actionName) override { calls.append(QStringLiteral("run ") + actionName); }
    void gotoBookmark(const QString& caption) override { calls.append(QStringLiteral("goto ") + caption); }
    void freeBookmark(const QString& caption) override { calls.append(QStringLiteral("free ") + caption); }
    void insertAtCaret(const QString& text) override { calls.append(QStringLiteral("insert ") + text); }
    void setToolBarsVisible(bool visible) override { calls.append(visible ? "toolbars on" : "toolbars off"); }
    void openScript(const QString& path) override { calls.append(QStringLiteral("open ") + path); }

    QString undoCaption() const { return actions().at(0)->text(); }

    QStringList calls;
    bool refuseClose = false;
    QStringList* closeOrder = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (closeOrder)
            closeOrder->append(m_caption);
        if (refuseClose)
            event->ignore();
        else
            event->accept();
    }

private:
    int m_number;
    QString m_caption;
};

// Records the number and user of every worksheet asked for; with `failWith` set it creates none and
// answers that message.
class RecordingFactory : public WorksheetFactory {
public:
    QWidget* createWorksheet(Tfmmain&, int number, const db::ConnectParams* record, QString& error) override
    {
        numbers.append(number);
        users.append(record ? record->user : QStringLiteral("(none)"));
        if (!failWith.isEmpty()) {
            error = failWith;
            return nullptr;
        }
        return new FakeWorksheet(number, QString::number(number));
    }
    QList<int> numbers;
    QStringList users;
    QString failWith;
};
