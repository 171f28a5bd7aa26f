/*
 * Shows the Markdown manual from the resources in a text browser, beside a tree of its headings
 * and a search box. buildContents() walks the rendered document once and stores each heading
 * block's character position on its tree item. showSection() turns that position back into a block
 * and scrolls it to the top. findNext() searches forward from the cursor and wraps once; Escape
 * closes the window.
 */
#include "app/tfmhelp.h"

#include "app/language.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kPositionRole = Qt::UserRole;

} // namespace

QString Tfmhelp::manualText()
{
    // A missing or unreadable resource yields an empty string, which leaves the browser blank and
    // the contents tree empty.
    QFile file(QStringLiteral(":/manual/manual.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

Tfmhelp::Tfmhelp(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmhelp"));

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* searchRow = new QHBoxLayout;
    lbsearch = new QLabel(left);
    edsearch = new QLineEdit(left);
    edsearch->setObjectName(QStringLiteral("edsearch"));
    edsearch->setClearButtonEnabled(true);
    lbsearch->setBuddy(edsearch);
    searchRow->addWidget(lbsearch);
    searchRow->addWidget(edsearch, 1);
    leftLayout->addLayout(searchRow);
    tvcontents = new QTreeWidget(left);
    tvcontents->setObjectName(QStringLiteral("tvcontents"));
    tvcontents->setColumnCount(1);
    leftLayout->addWidget(tvcontents, 1);

    tbmanual = new QTextBrowser(this);
    tbmanual->setObjectName(QStringLiteral("tbmanual"));
    tbmanual->setOpenExternalLinks(true);
    tbmanual->setMarkdown(manualText());

    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(tbmanual);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 740});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    // Must follow setMarkdown(), since it reads the heading levels of the blocks the Markdown
    // produced.
    buildContents();
    connect(tvcontents, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { showSection(item); });
    connect(tvcontents, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { showSection(item); });
    connect(edsearch, &QLineEdit::returnPressed, this, [this] {
        const bool found = findNext(edsearch->text());
        // The background is tinted only when a non-empty search finds nothing; a hit or an empty
        // box clears it.
        edsearch->setStyleSheet(found || edsearch->text().isEmpty() ? QString()
                                                                    : QStringLiteral("background: #ffd6d6"));
    });
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    translate();
    resize(1000, 700);
}

void Tfmhelp::translate()
{
    setWindowTitle(MessageText("fmhelp.caption", "Quillmate Help"));
    lbsearch->setText(MessageText("fmhelp.search", "&Search:"));
    edsearch->setPlaceholderText(MessageText("fmhelp.searchhint", "Word, then Enter"));
    tvcontents->setHeaderLabel(MessageText("fmhelp.contents", "Contents"));
}

void Tfmhelp::buildContents()
{
    // The headings of the manual, a level-2 heading under the level-1 heading before it.
    QTreeWidgetItem* parent = nullptr;
    for (QTextBlock block = tbmanual->document()->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level <= 0 || level > 3)
            continue;
        auto* item = new QTreeWidgetItem({block.text()});
        item->setData(0, kPositionRole, block.position());
        // Level 1, or any heading before the first one, starts a top-level entry; levels 2 and 3
        // both go directly under the latest one, so "# A", "## B", "### C", "# D" gives A with
        // children B and C, then D.
        if (level == 1 || !parent) {
            tvcontents->addTopLevelItem(item);
            parent = item;
        } else {
            parent->addChild(item);
        }
    }
    tvcontents->expandAll();
}

void Tfmhelp::showSection(const QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QTextBlock block = tbmanual->document()->findBlock(item->data(0, kPositionRole).toInt());
    QTextCursor cursor(block);
    tbmanual->setTextCursor(cursor);
    const QRectF box = tbmanual->document()->documentLayout()->blockBoundingRect(block);
    // The block's top in document coordinates is the scroll value that puts it at the top; near
    // the end the scroll bar clamps to its maximum.
    tbmanual->verticalScrollBar()->setValue(int(box.top()));
}

bool Tfmhelp::findNext(const QString& text)
{
    if (text.isEmpty())
        return false;
    // find() searches forward from the cursor and selects the hit, leaving the cursor after it, so
    // pressing Enter again moves to the next one.
    if (tbmanual->find(text))
        return true;
    // Wraps once: a second miss from the start means the text is nowhere, and the cursor is left
    // at the start.
    tbmanual->moveCursor(QTextCursor::Start);
    return tbmanual->find(text);
}
