#pragma once
// The LookUp window's list of history records: row number, a tick and the record text, read from
// the mapped file only for the rows on screen, so a million records scroll like ten.
#include "worksheet/historysearch.h"

#include <QAbstractTableModel>
#include <QStringList>

class HistoryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NumberColumn = 0, TickColumn = 1, TextColumn = 2 };

    explicit HistoryListModel(QObject* parent = nullptr);

    // Shows `records` of `bytes`; every tick is cleared.
    void setRecords(std::shared_ptr<const HistoryBytes> bytes, std::vector<HistorySpan> records);
    void clear();

    const std::shared_ptr<const HistoryBytes>& bytes() const { return m_bytes; }
    const std::vector<HistorySpan>& records() const { return m_records; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    bool isTicked(int row) const { return m_ticks.at(std::size_t(row)); }
    void toggle(int row);
    // The statement of a row: its text after the first ">>", without "##".
    QString statement(int row) const;
    // The statements of the ticked rows, top to bottom.
    QStringList tickedStatements() const;

private:
    std::shared_ptr<const HistoryBytes> m_bytes;
    std::vector<HistorySpan> m_records;
    std::vector<bool> m_ticks;
};
