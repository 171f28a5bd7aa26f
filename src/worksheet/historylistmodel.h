#pragma once
// The LookUp window's list of history records: row number, a tick and the record's line, made only
// for the rows on screen, so a million records scroll like ten.
#include "worksheet/historysearch.h"

#include <QAbstractTableModel>
#include <QStringList>

class HistoryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NumberColumn = 0, TickColumn = 1, TextColumn = 2 };

    explicit HistoryListModel(QObject* parent = nullptr);

    // Shows `records` (none for nullptr); every tick is cleared.
    void setRecords(std::shared_ptr<const HistoryRecords> records);
    void clear();

    const std::shared_ptr<const HistoryRecords>& records() const { return m_records; }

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
    // The same, cut after its first megabyte: what the preview shows of a statement of any size.
    QString preview(int row) const;
    // The statements of the ticked rows, top to bottom.
    QStringList tickedStatements() const;

private:
    std::shared_ptr<const HistoryRecords> m_records;
    std::vector<bool> m_ticks;
};
