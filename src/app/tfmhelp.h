#pragma once
// The help window: the manual built into the program, with its contents on the left and a search box.
// The manual is README.md's user sections, copied into the resources at build time, so the two never
// differ.
#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

class Tfmhelp : public QWidget {
    Q_OBJECT
public:
    explicit Tfmhelp(QWidget* parent = nullptr);

    // The manual's Markdown text as built into the program (empty when the resource is missing).
    static QString manualText();

    // Shows the section whose heading is `item`'s, its heading at the top.
    void showSection(const QTreeWidgetItem* item);
    // Finds the next place that holds `text` after the current one, from the top again after the last;
    // false when the manual holds it nowhere.
    bool findNext(const QString& text);

private:
    void buildContents();
    void translate();

    QTreeWidget* tvcontents = nullptr;
    QLineEdit* edsearch = nullptr;
    QLabel* lbsearch = nullptr;
    QTextBrowser* tbmanual = nullptr;
};
