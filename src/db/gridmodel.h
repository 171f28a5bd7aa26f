#pragma once
// A table model over any query or stored-procedure result: rows arrive on demand through
// canFetchMore/fetchMore, and cells can be edited when the result is editable.
#include "db/dataset.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <functional>

namespace db {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // True for a NULL cell, so that a view can tell it from an empty text (both show as "").
    static constexpr int NullRole = Qt::UserRole + 1;

    explicit GridModel(QObject* parent = nullptr);

    Dataset* dataset() const { return m_dataset; }
    void setDataset(Dataset* dataset);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Display and edit texts, NullRole, and right alignment for numbers (Qt::TextAlignmentRole).
    // Edits one cell, an empty text being NULL and a RAW cell typed in hexadecimal: posted at once, unless
    // its record is being edited or inserted already. A refused change leaves its message in lastError().
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    const QString& lastError() const { return m_lastError; }

    // The row whose record is being edited or inserted, or -1.
    int editingRow() const;
    // Ends that edit as a grid does when the user leaves the row (Dataset::endEditing): a new row still
    // blank goes. False, with the message in lastError(), when posting the record failed.
    bool endEditing();

    // Where the rows a view asks for come from: by default this thread fetches them at once. A fetcher
    // starts the fetch elsewhere instead (a worker, with Dataset::fetchChunk and appendFetched), and the
    // rows arrive later through the dataset; it refuses a request while its last fetch still runs.
    void setFetcher(std::function<void()> fetcher) { m_fetcher = std::move(fetcher); }

private:
    bool isCell(const QModelIndex& index) const;
    bool isEditing(int row) const;
    template <typename Notify>
    void announce(Notify notify)
    {
        ++m_announcing;
        notify();
        --m_announcing;
    }
    void beginReset();
    void reset();
    void onRowsInserted(int first, int last);
    void onRowsRemoved(int first, int last);

    QPointer<Dataset> m_dataset;
    int m_rows = 0;
    int m_columns = 0;
    bool m_resetting = false;
    // While the model tells views of a change, observers that ask for more rows get none: a fetch inside
    // that notification would start a second change before the first is complete.
    int m_announcing = 0;
    QString m_lastError;
    std::function<void()> m_fetcher;
};

} // namespace db
