#pragma once
// Writes a result set in the ADO recordset XML persistence layout (rowset schema
// "urn:schemas-microsoft-com:rowset"): a schema of the fields, then one z:row per record with a
// NULL value left out.
#include <QIODevice>

namespace db {

class Dataset;

class RowsetXml {
public:
    // Writes the rows the dataset holds; the caller fetches the rest first.
    static void write(const Dataset& dataset, QIODevice* device);
};

} // namespace db
