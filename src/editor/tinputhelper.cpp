/*
 * Drives the completion pop-up from the editor's two key hooks. keyDown sorts each key, handling
 * some itself by setting key to 0, and sets or clears m_typing. keyPress runs after a character
 * goes in and, only while m_typing is set, reads the word before the caret and refills or hides
 * the list. refreshList asks the source for candidates, sizes the name column from the longest
 * match name and has placeList put the list next to the caret. acceptItem replaces the typed word
 * with the chosen entry's inserted name inside a paint lock.
 */
#include "editor/tinputhelper.h"

#include "editor/completionsource.h"
#include "editor/skycolumns.h"
#include "editor/tmyeditor.h"

#include <QApplication>
#include <QScrollBar>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Cap, in characters, on the name column, so one very long name cannot push the kind column far to
// the right; refreshList applies it.
constexpr int MaxNameColumn = 220;
// Pixel indent of the text from a row's left edge, used both when painting and when placeList adds
// up the list's width.
constexpr int TextLeft = 5;

// Name bold at the left, the separator and kind in regular weight where the name column ends.
class EntryDelegate : public QStyledItemDelegate {
public:
    EntryDelegate(TInputListBox& list) : QStyledItemDelegate(&list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        QFont bold = option.font;
        bold.setBold(true);
        const QString entry = index.data().toString();
        // Entries split at the first " :". For example, "count :function" draws "count" bold and "
        // :function" in regular weight.
        const qsizetype separator = entry.indexOf(QLatin1String(" :"));
        QRect area = option.rect.adjusted(TextLeft, 0, 0, 0);
        painter->setFont(bold);
        // The more-marker row, and any entry without a separator, is drawn whole in bold.
        if (entry == completion::MoreMarker() || separator < 0) {
            painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, entry);
            return;
        }
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, entry.left(separator));
        painter->setFont(option.font);
        // The kind starts at a fixed offset: the bold width of 'Z' times the list's name column.
        // Kinds therefore line up across rows whatever each name's length; with column 6 and a 'Z'
        // 9 pixels wide, that is TextLeft + 54.
        area.setLeft(option.rect.left() + TextLeft
                     + QFontMetrics(bold).horizontalAdvance(QLatin1Char('Z')) * m_list.nameColumn());
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, entry.mid(separator));
    }

private:
    // The list is the delegate's parent and so outlives it, which keeps this reference valid while
    // painting.
    TInputListBox& m_list;
};

} // namespace

TInputListBox::TInputListBox(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("TInputListBox"));
    // The keyboard stays with the editor; keyDown forwards navigation keys to the list instead.
    setFocusPolicy(Qt::NoFocus);
    setUniformItemSizes(true);
    setFrameShape(QFrame::Box);
    setItemDelegate(new EntryDelegate(*this));
    setMinimumWidth(150);
    // Starts hidden; placeList shows it once refreshList has found candidates.
    hide();
}

TinputHelper::TinputHelper(QWidget* host) : QObject(host)
{
    m_list = new TInputListBox(host);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { acceptItem(); });
}

TinputHelper::~TinputHelper()
{
    // m_editor is a QPointer, so an editor already destroyed is skipped here.
    if (m_editor) {
        m_editor->OnKeyDown = nullptr;
        m_editor->OnKeyPress = nullptr;
    }
}

void TinputHelper::setEditor(TmyEditor* editor)
{
    if (m_editor == editor)
        return;
    // The shown list belongs to the old editor's caret, so it goes before switching.
    hideList();
    if (m_editor) {
        m_editor->OnKeyDown = nullptr;
        m_editor->OnKeyPress = nullptr;
        // Drops the mouse-down connection, so clicks in the old editor no longer reach hideList.
        disconnect(m_editor, nullptr, this, nullptr);
    }
    m_editor = editor;
    if (!editor)
        return;
    editor->OnKeyDown = [this](int& key, Qt::KeyboardModifiers modifiers) { keyDown(key, modifiers); };
    editor->OnKeyPress = [this](char32_t code) { keyPress(code); };
    connect(editor, &TCustomSkyEdit::OnMouseDown, this, &TinputHelper::hideList);
}

void TinputHelper::setActive(bool active)
{
    m_active = active;
    if (!active)
        hideList();
}

QString TinputHelper::wordBeforeCaret() const
{
    if (!m_editor)
        return {};
    const QString line = m_editor->Document().LineText(m_editor->CaretY());
    const int end = SkyColumns::indexOfColumn(line, m_editor->CaretX());
    // A caret past the end of the line gives no word, instead of reading beyond the string.
    if (end > line.size())
        return {};
    int start = end;
    // For "select na" with the caret at index 9, start walks back over 'a' and 'n', stops at the
    // blank at 6, and the word is "na".
    while (start > 0 && line[start - 1] != QLatin1Char(' ') && line[start - 1] != QLatin1Char('\t'))
        --start;
    return line.mid(start, end - start);
}

void TinputHelper::hideList()
{
    m_list->hide();
}

void TinputHelper::refreshList(const QString& prefix)
{
    m_prefix = prefix;
    // Each fill resets m_moved, so Space accepts only an exact match until the user moves the
    // selection again.
    m_moved = false;
    // Without a source the list just hides; m_listLimit is passed on as the candidate limit.
    const QStringList found = m_source ? m_source->candidates(prefix, m_listLimit) : QStringList();
    if (found.isEmpty()) {
        hideList();
        return;
    }
    int longest = 0;
    for (const QString& entry : found)
        longest = std::max(longest, int(completion::MatchName(entry).size()));
    // One more than the longest match name leaves a character of gap before the kinds. Names of 5
    // and 8 characters give column 9; a 300-character name would be cut to 220.
    m_list->setNameColumn(std::min(longest + 1, MaxNameColumn));
    m_list->clear();
    m_list->addItems(found);
    // The first candidate is current, so Enter or Tab right away accepts it.
    m_list->setCurrentRow(0);
    placeList();
}

void TinputHelper::placeList()
{
    QWidget* host = m_list->parentWidget();
    if (!m_editor || !host)
        return;
    QFont bold = m_list->font();
    bold.setBold(true);
    // Measures with the same bold font the delegate draws names in, so the computed width fits
    // what is painted.
    const QFontMetrics metrics(bold);
    int kind = 0;
    for (int i = 0; i < m_list->count(); ++i) {
        const QString entry = m_list->item(i)->text();
        const qsizetype separator = entry.indexOf(QLatin1String(" :"));
        if (separator >= 0)
            kind = std::max(kind, metrics.horizontalAdvance(entry.mid(separator)));
    }
    const int rowHeight = std::max(m_list->sizeHintForRow(0), metrics.height());
    // Three indents, the name column, the widest kind and the scroll bar. The sum is kept between
    // 150 pixels and the host's width, and never below 150 even in a narrower host.
    const int width = std::clamp(TextLeft * 3 + metrics.horizontalAdvance(QLatin1Char('Z')) * m_list->nameColumn() + kind
                                     + m_list->verticalScrollBar()->sizeHint().width(),
                                 150, std::max(150, host->width()));
    // At most eight rows are visible and the rest scroll; the frame on both sides and two pixels
    // are added.
    const int height = rowHeight * std::min(m_list->count(), 8) + 2 * m_list->frameWidth() + 2;
    // The list is a child of the host, so the caret's viewport position is mapped into host
    // coordinates.
    const QPoint caret = m_editor->viewport()->mapTo(host, m_editor->CaretPixelPos());
    // Below the caret line, or above it when the window ends first; never past the window's edges.
    int x = std::clamp(caret.x(), 0, std::max(0, host->width() - width));
    int y = caret.y() + m_editor->LineHeight();
    if (y + height > host->height())
        y = std::max(0, caret.y() - height);
    m_list->setGeometry(x, y, width, height);
    m_list->raise();
    m_list->show();
}

void TinputHelper::acceptItem()
{
    if (!m_editor)
        return;
    const QListWidgetItem* item = m_list->currentItem();
    // With no current item, or an empty inserted name, the list hides and the text is left
    // unchanged.
    const QString name = item ? completion::InsertedName(item->text()) : QString();
    hideList();
    m_typing = false;
    if (name.isEmpty())
        return;
    const QString word = wordBeforeCaret();
    const QString line = m_editor->Document().LineText(m_editor->CaretY());
    // The word's start is found as a string index (end minus the word's length) and turned back
    // into a column for the selection.
    const int end = SkyColumns::indexOfColumn(line, m_editor->CaretX());
    const SkyPos caret = m_editor->CaretXY();
    m_editor->BeginPaintLock();
    // Selects from the word's start to the caret on the caret line; an empty word gives an empty
    // selection, so the name is simply inserted.
    m_editor->CollapseSelection({SkyColumns::columnOfIndex(line, end - int(word.size())), caret.line});
    m_editor->ExtendSelection(caret);
    // One undo step of its own: undo brings back the typed word.
    m_editor->ReplaceSelection(name);
    m_editor->EndPaintLock();
}

void TinputHelper::keyDown(int& key, Qt::KeyboardModifiers modifiers)
{
    const bool shown = isListShown();
    // Every Ctrl chord other than Ctrl+Space closes the list and stops tracking typing.
    if (modifiers & Qt::ControlModifier) {
        if (key == Qt::Key_Space && m_active) {
            // Zeroing key marks the key as handled here.
            key = 0;
            m_typing = true;
            refreshList(wordBeforeCaret());
            return;
        }
        hideList();
        m_typing = false;
        return;
    }
    if (!m_active) {
        hideList();
        m_typing = false;
        return;
    }
    switch (key) {
    // Backspace closes the list instead of filtering it again.
    case Qt::Key_Backspace:
        hideList();
        m_typing = false;
        return;
    case Qt::Key_Escape:
        m_typing = false;
        // Escape is consumed only when it closed the list; otherwise the editor still gets it.
        if (shown) {
            hideList();
            key = 0;
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        if (shown) {
            key = 0;
            acceptItem();
        }
        return;
    case Qt::Key_Space:
        if (shown) {
            const QListWidgetItem* item = m_list->currentItem();
            // Exact means the current entry's match name equals the trimmed prefix, ignoring case.
            // With "count" current, a typed "Count" accepts it, while "cou" only hides the list.
            const bool exact = item && completion::MatchName(item->text()).compare(m_prefix.trimmed(), Qt::CaseInsensitive) == 0;
            if (m_moved || exact)
                acceptItem(); // the blank is typed after the name
            else
                hideList();
        }
        m_typing = false;
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (shown) {
            // The list never has focus, so navigation reaches it as a forwarded plain key press.
            // This also sets m_moved, which lets Space accept.
            QKeyEvent forwarded(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(m_list, &forwarded);
            m_moved = true;
            key = 0;
        }
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        hideList();
        m_typing = false;
        return;
    default:
        // Any other key counts as typing, so the keyPress that follows refreshes the list.
        m_typing = true;
        return;
    }
}

void TinputHelper::keyPress(char32_t)
{
    // A key press without a preceding typing key, or while inactive, only hides the list.
    if (!m_active || !m_typing) {
        hideList();
        return;
    }
    const QString word = wordBeforeCaret();
    // The list opens once the word's PrefixWidth reaches m_popupNum (2 by default) and is
    // refreshed with each character after that.
    if (completion::PrefixWidth(word) >= m_popupNum)
        refreshList(word);
    else
        hideList();
}
