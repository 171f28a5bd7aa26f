/*
 * Carries out the worksheet's editing commands on whichever editor the callback returns at the
 * time of the call; most commands ask for it first and stop without one. Find and replace share
 * one search state, m_searched and m_last. resetSearch starts it over, and any change in the
 * searched editor clears m_last. findNext steps on from m_last, and replaceOne sets it so the
 * following findNext continues after the replacement. Loading passes mayReplaceText, then
 * loadInto, which records the folder and reports the path to scriptUsed, as save does after
 * writing. The window's event filter turns a dropped local file into openScript.
 */
#include "worksheet/editorcommands.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "base/ttools01.h"
#include "editor/skylinecommands.h"
#include "editor/tmyeditor.h"
#include "worksheet/tfmfind.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace {

// One filter in the Qt "name (patterns);;" form serves both the Load SQL and Save SQL dialogs.
const QString kScriptFilter = QStringLiteral("SQL (*.sql);;Text (*.txt);;All (*)");

// True when some line holds more than blanks; stops at the first such line, so a large script costs
// nothing here.
bool holdsText(const TmyEditor& editor)
{
    const TSkyDocument& doc = editor.Document();
    for (int line = 1; line <= doc.LineCount(); ++line) {
        if (!Ttools01::TrimText(doc.LineText(line)).isEmpty())
            return true;
    }
    return false;
}

} // namespace

// The window is the QObject parent, so these commands are deleted with the window.
EditorCommands::EditorCommands(QWidget* window, std::function<TmyEditor*()> editor)
    : QObject(window)
    , m_window(window)
    , m_editor(std::move(editor))
{
    // The editor takes no drops of its own: a dropped file reaches the window.
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool EditorCommands::eventFilter(QObject* watched, QEvent* event)
{
    // DragEnter must be accepted for the Drop to follow. Only the first URL is looked at, and a
    // non-local one is left to the window.
    if (watched == m_window && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QUrl> urls = drop->mimeData()->urls();
        if (urls.isEmpty() || !urls.first().isLocalFile())
            return false;
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            openScript(urls.first().toLocalFile());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

EditorCommands::~EditorCommands() = default;

TmyEditor* EditorCommands::editorForEdit() const
{
    return m_editor ? m_editor() : nullptr;
}

void EditorCommands::watch(TmyEditor* editor)
{
    // resetSearch watches the editor on every reset. UniqueConnection keeps that to one
    // connection, so textChanged runs once per change.
    connect(editor, &TmyEditor::OnChange, this, &EditorCommands::textChanged, Qt::UniqueConnection);
}

void EditorCommands::textChanged()
{
    // Changes in any other watched editor leave the search state alone.
    if (sender() == m_searched)
        m_last = {};
}

void EditorCommands::resetSearch()
{
    m_searched = editorForEdit();
    m_last = {};
    if (m_searched)
        watch(m_searched);
}

// ---------------------------------------------------------------------------------------------
// Find and replace

Tfmfind* EditorCommands::findDialog()
{
    // The dialog is created on first use and then reused; m_dialog is a QPointer, so a deleted
    // dialog is made again.
    if (!m_dialog) {
        m_dialog = new Tfmfind(m_window);
        connect(m_dialog, &Tfmfind::findNextRequested, this, &EditorCommands::findNext);
        connect(m_dialog, &Tfmfind::replaceRequested, this, &EditorCommands::replaceOne);
        connect(m_dialog, &Tfmfind::replaceAllRequested, this, &EditorCommands::replaceAll);
        // Closing the dialog takes the match marks away.
        connect(m_dialog, &QDialog::finished, this, [this] { markMatches(nullptr, {}); });
    }
    return m_dialog;
}

void EditorCommands::find()
{
    resetSearch();
    findDialog()->showFor(false);
}

void EditorCommands::replace()
{
    resetSearch();
    findDialog()->showFor(true);
}

SkySearchOptions EditorCommands::searchOptions(bool& valid)
{
    const SkySearchOptions options = findDialog()->options();
    // Empty find text is refused with a message, and callers then stop without searching.
    valid = !options.text.isEmpty();
    if (!valid)
        ShowError(MessageText("fmfind.empty", "Please type the text to find."));
    return options;
}

void EditorCommands::select(TmyEditor& editor, const SkySearch& search, const SkyMatch& match)
{
    // Match positions are turned into editor positions, and the caret goes to the match's end.
    const SkyPos from = search.toSkyPos(match.start());
    const SkyPos to = search.toSkyPos(match.end());
    editor.Edit([&](TSkyDocument& doc) {
        doc.SetSelection(from, to);
        doc.SetCaret(to);
    });
    editor.setFocus();
}

void EditorCommands::notFound(const QString& text)
{
    ShowError(QStringLiteral("String '") + text + QStringLiteral("' Not Found!"), QStringLiteral("Error"));
    m_last = {};
}

bool EditorCommands::findNext(bool downwards)
{
    TmyEditor* editor = editorForEdit();
    if (!editor)
        return false;
    bool valid = false;
    const SkySearchOptions options = searchOptions(valid);
    if (!valid)
        return false;
    // Positions in m_last belong to m_searched, so a search in another editor starts fresh.
    if (editor != m_searched)
        resetSearch();
    const SkySearch search(editor->Document(), options);
    if (!search.isValid()) {
        ShowError(search.error());
        return false;
    }
    const bool wrap = findDialog()->wrapAround();
    SkyMatch match;
    if (downwards) {
        SkyTextPos from{0, 0};
        // The search starts after the last match. An empty match would be found again at the same
        // place, so then it starts one character on: {3,5} gives {3,6}.
        if (m_last.found())
            from = m_last.length > 0 ? m_last.end() : SkyTextPos{m_last.line, m_last.index + 1};
        match = search.next(from);
        // The wrap searches from the top up to where the first search began, and is skipped when
        // that was the top.
        if (!match.found() && wrap && from != SkyTextPos{0, 0})
            match = search.next({0, 0}, from);
    } else {
        const SkyTextPos before = m_last.found() ? m_last.start() : search.endOfText();
        match = search.previous(before);
        // Without a last match the search already started at the end of the text, so there is
        // nothing left to wrap over.
        if (!match.found() && wrap && m_last.found())
            match = search.previous(search.endOfText(), before);
    }
    if (!match.found()) {
        notFound(options.text);
        return false;
    }
    select(*editor, search, match);
    m_last = match;
    markMatches(editor, options);
    return true;
}

void EditorCommands::markMatches(TmyEditor* editor, const SkySearchOptions& options)
{
    // Only one editor carries marks at a time; the one marked before loses them.
    if (m_marked && m_marked != editor)
        m_marked->SetMarkFinder({});
    m_marked = editor;
    if (!editor)
        return;
    // The finder lambda keeps the search alive through the shared pointer after this method
    // returns.
    auto search = std::make_shared<SkySearch>(editor->Document(), options);
    editor->SetMarkFinder([search](int line, std::vector<std::pair<int, int>>& ranges) {
        // Search lines count from 0, one less than the line the finder is given; INT_MAX bounds
        // the search to that line's end.
        const SkyTextPos end{line - 1, INT_MAX};
        SkyMatch m = search->next({line - 1, 0}, end);
        // A screen line shows a few hundred matches at most; a pathological line stops there.
        for (int n = 0; m.found() && m.line == line - 1 && n < 1000; ++n) {
            // An empty match adds no range, and the search steps one character past it.
            if (m.length > 0)
                ranges.emplace_back(m.index, m.index + m.length);
            m = search->next(m.length > 0 ? m.end() : SkyTextPos{m.line, m.index + 1}, end);
        }
    });
}

void EditorCommands::findAgain()
{
    // Without find text, the dialog opens instead.
    if (findDialog()->options().text.isEmpty())
        find();
    else
        findNext(true);
}

void EditorCommands::findAgainUpwards()
{
    if (findDialog()->options().text.isEmpty())
        find();
    else
        findNext(false);
}

void EditorCommands::replaceOne()
{
    TmyEditor* editor = editorForEdit();
    if (!editor)
        return;
    bool valid = false;
    const SkySearchOptions options = searchOptions(valid);
    if (!valid)
        return;
    if (editor != m_searched)
        resetSearch();
    const SkySearch search(editor->Document(), options);
    if (!search.isValid()) {
        ShowError(search.error());
        return;
    }
    if (editor->HasSelection()) {
        // Only a selection that is a match is replaced: one the user moved elsewhere is left alone.
        const SkyMatch match = search.exactly(search.toTextPos(editor->SelBegin()), search.toTextPos(editor->SelEnd()));
        if (match.found()) {
            const QString replacement = search.replacementFor(match, findDialog()->replacement());
            editor->Edit([&](TSkyDocument& doc) { doc.ReplaceSelection(replacement); });
            // Go on after the replacement, so that one holding the search text is not found again.
            const SkyTextPos after = search.toTextPos(editor->CaretXY());
            m_searched = editor;
            // m_last becomes an empty match at the caret. It is set after the edit because the
            // searched editor's change signal clears m_last. m_searched is set so that findNext
            // does not reset.
            m_last = SkyMatch{after.line, after.index, 0};
            // Upwards, the state sits at the match's start, so the previous search starts before
            // the replacement.
            if (!findDialog()->downwards())
                m_last = SkyMatch{match.line, match.index, 0};
        }
    }
    // This runs with or without a replacement, so a moved selection just finds on.
    findNext(findDialog()->downwards());
}

int EditorCommands::replaceAll()
{
    TmyEditor* editor = editorForEdit();
    if (!editor)
        return 0;
    bool valid = false;
    const SkySearchOptions options = searchOptions(valid);
    if (!valid)
        return 0;
    const SkySearch search(editor->Document(), options);
    if (!search.isValid()) {
        ShowError(search.error());
        return 0;
    }
    int count = 0;
    const QString replacement = findDialog()->replacement();
    // "In selection only" without a selection replaces in the whole text.
    if (findDialog()->inSelectionOnly() && editor->HasSelection()) {
        const SkyTextPos from = search.toTextPos(editor->SelBegin());
        const SkyTextPos to = search.toTextPos(editor->SelEnd());
        // replaceAll returns the new text of the range and gives the count through the pointer.
        const QString text = search.replaceAll(replacement, &count, from, to);
        if (count > 0) {
            editor->Edit([&](TSkyDocument& doc) {
                const SkyPos begin = doc.SelBegin();
                doc.ReplaceSelection(text);
                // The replaced part stays selected, for another Replace All in it.
                doc.SetSelection(begin, doc.Caret());
            });
        }
    } else {
        const QString text = search.replaceAll(replacement, &count);
        if (count > 0)
            editor->SetTextUndoable(text);
    }
    if (count == 0) {
        notFound(options.text);
        return 0;
    }
    // The text changed, so the old match positions are dropped and the search starts again at the
    // top.
    resetSearch();
    // For example, 3 replacements give the note "3 replaced.".
    findDialog()->setNote(MessageText("fmfind.replaced", "<1> replaced.", {QString::number(count)}));
    return count;
}

// ---------------------------------------------------------------------------------------------
// Lines, case, blanks

void EditorCommands::goALine()
{
    TmyEditor* editor = editorForEdit();
    if (!editor)
        return;
    QString answer;
    // Cancel returns false and nothing happens.
    if (!DialogService::instance().inputBox(QString(), MessageText("fmsql.lineno", "Line No:"), answer))
        return;
    answer = Ttools01::TrimText(answer);
    if (answer.isEmpty())
        return;
    bool ok = false;
    // toLongLong reads numbers beyond int. "99999999999" is a valid integer that passes the checks
    // below as past the end, so it leaves the caret where it is instead of raising an integer
    // error.
    const qint64 line = answer.toLongLong(&ok);
    if (!ok) {
        ShowError(QLatin1Char('\'') + answer + QStringLiteral("' is not a valid integer value"));
        return;
    }
    if (line < 1) {
        ShowError(MessageText("fmsql.linefromone", "Lines are numbered from 1."));
        return;
    }
    // A line past the end leaves the caret where it is.
    if (line > editor->Document().LineCount())
        return;
    editor->SetCaretXY(SkyPos{1, int(line)});
    editor->setFocus();
}

void EditorCommands::upperCase()
{
    if (TmyEditor* editor = editorForEdit())
        editor->Edit([](TSkyDocument& doc) { skylines::ChangeCase(doc, true); });
}

void EditorCommands::lowerCase()
{
    if (TmyEditor* editor = editorForEdit())
        editor->Edit([](TSkyDocument& doc) { skylines::ChangeCase(doc, false); });
}

void EditorCommands::deleteSelection()
{
    if (TmyEditor* editor = editorForEdit())
        editor->Edit([](TSkyDocument& doc) { doc.DeleteSelection(); });
}

void EditorCommands::deleteLine()
{
    if (TmyEditor* editor = editorForEdit())
        editor->Edit([](TSkyDocument& doc) { doc.DeleteLine(doc.Caret().line); });
}

void EditorCommands::deleteBlankLines()
{
    if (TmyEditor* editor = editorForEdit())
        editor->Edit([](TSkyDocument& doc) { skylines::DeleteBlankLines(doc); });
}

void EditorCommands::increaseBlank()
{
    if (TmyEditor* editor = editorForEdit())
        editor->Edit([](TSkyDocument& doc) { skylines::IncreaseBlank(doc); });
}

void EditorCommands::decreaseBlank()
{
    if (TmyEditor* editor = editorForEdit())
        editor->Edit([](TSkyDocument& doc) { skylines::DecreaseBlank(doc); });
}

void EditorCommands::toggleComment()
{
    if (TmyEditor* editor = editorForEdit())
        editor->Edit([](TSkyDocument& doc) { skylines::ToggleLineComment(doc); });
}

void EditorCommands::clear()
{
    if (TmyEditor* editor = editorForEdit())
        editor->SetTextUndoable(QString());
}

// ---------------------------------------------------------------------------------------------
// Files and printing

bool EditorCommands::mayReplaceText(TmyEditor& editor)
{
    // Asks only when the text was modified and holds more than blanks; a modified sheet of blanks
    // alone is replaced without asking.
    return !editor.Modified() || !holdsText(editor)
        || AskYesNo(MessageText("fmsql.loadunsaved",
                                "This sheet holds text that was never saved. Replace it with the file?"))
        == DialogService::Answer::Yes;
}

void EditorCommands::load()
{
    TmyEditor* editor = editorForEdit();
    if (!editor || !mayReplaceText(*editor))
        return;
    const QString path =
        DialogService::instance().openFileName(MessageText("fmsql.loadsql", "Load SQL"), m_folder, kScriptFilter);
    if (!path.isEmpty())
        loadInto(*editor, path);
}

bool EditorCommands::openScript(const QString& path)
{
    TmyEditor* editor = editorForEdit();
    // Short-circuits: nothing loads without an editor or when the user declines.
    return editor && mayReplaceText(*editor) && loadInto(*editor, path);
}

bool EditorCommands::loadInto(TmyEditor& editor, const QString& path)
{
    QString error;
    bool legacy = false;
    const platform::LegacyCodePage page = CurrentLegacyCodePage();
    if (!editor.LoadScript(path, page, &error, &legacy)) {
        ShowError(error);
        return false;
    }
    // m_folder and scriptUsed change only after a successful load.
    m_folder = QFileInfo(path).absolutePath();
    if (scriptUsed)
        scriptUsed(path);
    editor.setFocus();
    if (legacy) {
        DialogService::instance().inform(
            MessageText("fmsql.legacyfile", "<1> is not UTF-8: it was read as <2>. Save SQL writes it as UTF-8.",
                        {QFileInfo(path).fileName(),
                         page == platform::LegacyCodePage::Big5 ? QStringLiteral("Big5") : QStringLiteral("GBK")}));
    }
    return true;
}

void EditorCommands::save()
{
    TmyEditor* editor = editorForEdit();
    if (!editor)
        return;
    // The dialog starts in the script's own folder when it has a path, and otherwise in m_folder.
    const QString folder = editor->Script().path.isEmpty() ? m_folder : QFileInfo(editor->Script().path).absolutePath();
    QString path =
        DialogService::instance().saveFileName(MessageText("fmsql.savesql", "Save SQL"), folder, kScriptFilter);
    if (path.isEmpty())
        return;
    // Only a name without a suffix gets ".sql": "report" becomes "report.sql", while "report.txt"
    // stays as typed.
    if (QFileInfo(path).suffix().isEmpty()) {
        // The file dialog asked about the name as typed; the name with ".sql" is asked about here.
        path += QStringLiteral(".sql");
        if (QFileInfo::exists(path)
            && AskYesNo(MessageText("fmsql.overwrite", "<1> already exists. Replace it?", {path}))
                != DialogService::Answer::Yes)
            return;
    }
    QString error;
    if (!editor->SaveScript(path, &error)) {
        ShowError(error);
        return;
    }
    m_folder = QFileInfo(path).absolutePath();
    if (scriptUsed)
        scriptUsed(path);
    DialogService::instance().inform(MessageText("fmsql.saveok", "Save OK!"));
}

void EditorCommands::print()
{
    TmyEditor* editor = editorForEdit();
    // Text of blanks alone prints nothing and shows no dialog.
    if (!editor || !holdsText(*editor))
        return;
    QPrinter printer;
    QPrintDialog dialog(&printer, m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!printTo(printer))
        ShowError(MessageText("fmsql.printfailed", "The text could not be printed."));
}

bool EditorCommands::printTo(QPrinter& printer)
{
    TmyEditor* editor = editorForEdit();
    if (!editor)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // A QFont made with the printer as its device scales the editor's font to the printer's
    // resolution.
    painter.setFont(QFont(editor->font(), &printer));
    const QFontMetrics metrics(painter.font(), &printer);
    const QRect page = painter.viewport();
    const int height = metrics.lineSpacing();
    int y = 0;
    const auto printRow = [&](const QString& row) {
        // A new page starts when the next row would pass the page's bottom; each row is placed by
        // its baseline at the ascent.
        if (y + height > page.height()) {
            printer.newPage();
            y = 0;
        }
        painter.drawText(0, y + metrics.ascent(), row);
        y += height;
    };
    const auto printLine = [&](QString line) {
        // Tabs become TabWidth spaces, so the width measured is the width printed.
        line.replace(QLatin1Char('\t'), QString(editor->TabWidth(), QLatin1Char(' ')));
        // A line wider than the page goes on in the rows below; every row takes at least one character.
        while (metrics.horizontalAdvance(line) > page.width() && line.size() > 1) {
            // fits grows while one more character still fits: at 80 characters a row, a
            // 200-character line prints as rows of 80, 80 and 40.
            qsizetype fits = 1;
            while (fits < line.size() && metrics.horizontalAdvance(line.left(fits + 1)) <= page.width())
                ++fits;
            printRow(line.left(fits));
            line.remove(0, fits);
        }
        printRow(line);
    };
    printLine(QStringLiteral("---SQL Text------>"));
    const TSkyDocument& doc = editor->Document();
    for (int line = 1; line <= doc.LineCount(); ++line)
        printLine(doc.LineText(line));
    // print shows its error when end() returns false.
    return painter.end();
}

void EditorCommands::calculate()
{
    TmyEditor* editor = editorForEdit();
    if (!editor)
        return;
    // The expression is worked out here only with a selection and a Yes; otherwise the calculator
    // window opens.
    if (editor->HasSelection()
        && AskYesNo(MessageText("fmsql.cal", "Calculate the selected expression?")) == DialogService::Answer::Yes) {
        QString trace;
        QString error;
        const double value = Ttools01::CalculateExpression(Ttools01::TrimText(editor->SelText()), trace, error);
        if (!error.isEmpty())
            ShowError(QStringLiteral("Error:") + error);
        else
            ShowError(Ttools01::CalculatedText(value), QStringLiteral("Expression Result:"));
        return;
    }
    // Without openTool, nothing opens.
    if (openTool)
        openTool(QStringLiteral("fmcalc"));
}
