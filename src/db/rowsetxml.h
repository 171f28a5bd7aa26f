#pragma once
// Writes a result set in the ADO recordset XML persistence layout (rowset schema
// "urn:schemas-microsoft-com:rowset"): a schema of the fields, then one z:row per record with a
// NULL value left out.
#include <QIODevice>
#include <QStringList>
#include <QXmlStreamWriter>

namespace db {

class Dataset;

class RowsetXml {
public:
    // Writes the rows the dataset holds; the caller fetches the rest first.
    static void write(const Dataset& dataset, QIODevice* device);

    // The same file in parts, for a reader that lets rows go once written: the schema first, then the
    // rows held at each call of writeRows(), then finish().
    RowsetXml(const Dataset& dataset, QIODevice* device);
    void writeRows();
    void finish();

private:
    const Dataset& m_dataset;
    QXmlStreamWriter m_xml;
    QStringList m_names;
};

} // namespace db
