/*
 * Tracks which editors changed and, after a quiet pause, hands snapshots of their text to the
 * recovery store. watch must come first: it gives the editor a store slot that markChanged, adopt,
 * flush and forget all look up, and forget gives that slot back.
 */
#include "worksheet/sheetrecovery.h"

#include "editor/tmyeditor.h"
#include "worksheet/recoverystore.h"

SheetRecovery::SheetRecovery(RecoveryStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
    // Single-shot and restarted by each change, so the write comes DelayMs after the last change,
    // not after the first.
    m_timer.setSingleShot(true);
    m_timer.setInterval(DelayMs);
    connect(&m_timer, &QTimer::timeout, this, &SheetRecovery::flush);
}

void SheetRecovery::watch(TmyEditor* editor)
{
    m_slots.insert(editor, m_store.newSlot());
    connect(editor, &TmyEditor::OnChange, this, [this, editor] { markChanged(editor); });
}

void SheetRecovery::markChanged(TmyEditor* editor)
{
    m_changed.insert(editor);
    m_timer.start();
}

void SheetRecovery::adopt(TmyEditor* editor, const QStringList& files, bool asRead)
{
    const auto slot = m_slots.constFind(editor);
    if (slot == m_slots.constEnd() || files.isEmpty())
        return;
    // The load marked the text as changed; writing it again would only copy the file.
    m_changed.remove(editor);
    // Only one file taken as read can become the editor's own; several files, or a text changed on
    // load, are written anew.
    if (files.size() == 1 && asRead)
        m_store.adopt(*slot, files.first());
    else
        m_store.saveLater(*slot, editor->Document().Lines().TakeSnapshot(), files);
}

void SheetRecovery::forget(TmyEditor* editor)
{
    const auto slot = m_slots.constFind(editor);
    if (slot == m_slots.constEnd())
        return;
    m_store.remove(*slot);
    m_slots.erase(slot);
    m_changed.remove(editor);
    // Cuts the OnChange link made in watch, so later edits no longer mark the editor.
    disconnect(editor, nullptr, this, nullptr);
}

void SheetRecovery::forgetAll()
{
    // The keys are copied first because forget erases from m_slots.
    const QList<TmyEditor*> editors = m_slots.keys();
    for (TmyEditor* editor : editors)
        forget(editor);
    m_timer.stop();
}

void SheetRecovery::flush()
{
    m_timer.stop();
    // Only the snapshot is taken here; turning the text into the file happens on the store's worker.
    for (TmyEditor* editor : std::as_const(m_changed)) {
        const int slot = m_slots.value(editor);
        TSkyStringList::Snapshot text = editor->Document().Lines().TakeSnapshot();
        // A blank text removes the slot's file instead of writing an empty one.
        if (text.IsBlank())
            m_store.remove(slot);
        else
            m_store.saveLater(slot, std::move(text));
    }
    m_changed.clear();
}

void SheetRecovery::flushAndWait()
{
    flush();
    // Blocks until the store's worker has written everything flush handed it.
    m_store.waitForWrites();
}
