/*
 * Writes a Dataset as ADO rowset XML with QXmlStreamWriter. The constructor writes the root
 * element, namespace declarations and a schema with one s:AttributeType per field, then leaves
 * rs:data open. writeRows adds one z:row per held record, and finish closes the elements.
 * Attribute names are fixed once in the constructor by attributeNames and shared by the schema and
 * every row, so a row's values line up with the schema's fields.
 */
#include "db/rowsetxml.h"

#include "db/dataset.h"

#include <QSet>
#include <QXmlStreamWriter>

namespace db {

namespace {

bool isXmlName(const QString& name)
{
    // Names starting with xml in any case are reserved in XML; a colon is never accepted, so no
    // name can look like a namespace prefix.
    if (name.isEmpty() || name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool start = c.isLetter() || c == u'_';
        // Example: _id and order.no pass, while 2nd fails on its first character and "first name"
        // fails on the space.
        if (i == 0 ? !start : !(start || c.isDigit() || c == u'-' || c == u'.'))
            return false;
    }
    return true;
}

// Characters XML 1.0 cannot carry become U+FFFD, so the file always parses.
QString xmlSafe(QString text)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        // Tab, line feed and carriage return stay; other controls below 0x20 and the two
        // noncharacters are replaced.
        if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF)
            c = QChar(0xFFFD);
    }
    return text;
}

// dt:type, an optional rs:dbtype (null writes none) and whether rs:long is set.
struct XmlType {
    const char* type;
    const char* dbtype;
    bool isLong;
};

XmlType xmlType(FieldType type)
{
    switch (type) {
    case FieldType::Number: return {"number", "numeric", false};
    case FieldType::Integer: return {"i8", nullptr, false};
    case FieldType::Float: return {"float", nullptr, false};
    case FieldType::DateTime: return {"dateTime", "timestamp", false};
    case FieldType::Blob:
    case FieldType::LongRaw: return {"bin.hex", nullptr, true};
    case FieldType::Raw: return {"bin.hex", nullptr, false};
    case FieldType::Clob:
    case FieldType::Long: return {"string", nullptr, true};
    default: return {"string", nullptr, false};
    }
}

QString xmlValue(const Value& value, FieldType type)
{
    // Binary kinds become lower-case hex from toHex, two characters per byte; this text never
    // needs xmlSafe.
    if (value.type() == Value::Type::Bytes || type == FieldType::Blob || type == FieldType::Raw
        || type == FieldType::LongRaw)
        return QString::fromLatin1(value.toBytes().toHex());
    if (value.type() == Value::Type::DateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"));
    return xmlSafe(value.toString());
}

// Each field's attribute name: its own name where that is an XML name not taken by an earlier field, else a
// made-up "c" + position that no other attribute uses (a column may be named "c2" itself).
QStringList attributeNames(const Dataset& dataset)
{
    const int fields = dataset.fieldCount();
    QStringList names;
    QSet<QString> used;
    for (int i = 0; i < fields; ++i) {
        const QString& name = dataset.fieldInfo(i).name;
        const bool plain = isXmlName(name) && !used.contains(name);
        names << (plain ? name : QString());
        if (plain)
            used.insert(name);
    }
    // Example: fields A, A, c2 give A for the first, then c2_2 for the second because the third
    // field holds c2, then c2.
    for (int i = 0; i < fields; ++i) {
        if (!names[i].isEmpty())
            continue;
        QString made = QStringLiteral("c%1").arg(i + 1);
        // n counts up until the made name is free; the used set is finite, so the loop ends.
        for (int n = 2; used.contains(made); ++n)
            made = QStringLiteral("c%1_%2").arg(i + 1).arg(n);
        names[i] = made;
        used.insert(made);
    }
    return names;
}

} // namespace

void RowsetXml::write(const Dataset& dataset, QIODevice* device)
{
    // The order matters: the constructor writes the schema, writeRows writes the data and finish
    // closes the document.
    RowsetXml file(dataset, device);
    file.writeRows();
    file.finish();
}

RowsetXml::RowsetXml(const Dataset& dataset, QIODevice* device)
    : m_dataset(dataset), m_xml(device), m_names(attributeNames(dataset))
{
    QXmlStreamWriter& xml = m_xml;
    xml.setAutoFormatting(true);
    // A negative indent makes QXmlStreamWriter indent with one tab per level.
    xml.setAutoFormattingIndent(-1);
    xml.writeStartElement(QStringLiteral("xml"));
    xml.writeAttribute(QStringLiteral("xmlns:s"), QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882"));
    xml.writeAttribute(QStringLiteral("xmlns:dt"), QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882"));
    xml.writeAttribute(QStringLiteral("xmlns:rs"), QStringLiteral("urn:schemas-microsoft-com:rowset"));
    xml.writeAttribute(QStringLiteral("xmlns:z"), QStringLiteral("#RowsetSchema"));

    xml.writeStartElement(QStringLiteral("s:Schema"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    xml.writeStartElement(QStringLiteral("s:ElementType"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    xml.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));

    const int fields = dataset.fieldCount();
    const QStringList& names = m_names;
    for (int i = 0; i < fields; ++i) {
        const FieldInfo& f = dataset.fieldInfo(i);
        // plain is false only for a made-up name, and then rs:name keeps the field's real name.
        const bool plain = names[i] == f.name;
        xml.writeStartElement(QStringLiteral("s:AttributeType"));
        xml.writeAttribute(QStringLiteral("name"), names[i]);
        if (!plain)
            xml.writeAttribute(QStringLiteral("rs:name"), xmlSafe(f.name));
        xml.writeAttribute(QStringLiteral("rs:number"), QString::number(i + 1));
        if (f.nullable)
            xml.writeAttribute(QStringLiteral("rs:nullable"), QStringLiteral("true"));
        xml.writeAttribute(QStringLiteral("rs:writeunknown"), QStringLiteral("true"));
        const XmlType t = xmlType(f.type);
        xml.writeEmptyElement(QStringLiteral("s:datatype"));
        xml.writeAttribute(QStringLiteral("dt:type"), QLatin1String(t.type));
        if (t.dbtype)
            xml.writeAttribute(QStringLiteral("rs:dbtype"), QLatin1String(t.dbtype));
        // A size or precision of 0 or less is left out; scale is written only together with
        // precision.
        if (f.size > 0)
            xml.writeAttribute(QStringLiteral("dt:maxLength"), QString::number(f.size));
        if (f.precision > 0) {
            xml.writeAttribute(QStringLiteral("rs:precision"), QString::number(f.precision));
            xml.writeAttribute(QStringLiteral("rs:scale"), QString::number(f.scale));
        }
        if (t.isLong)
            xml.writeAttribute(QStringLiteral("rs:long"), QStringLiteral("true"));
        xml.writeEndElement(); // s:AttributeType
    }
    xml.writeEmptyElement(QStringLiteral("s:extends"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    xml.writeEndElement(); // s:ElementType
    xml.writeEndElement(); // s:Schema

    // Left open for writeRows; finish closes it.
    xml.writeStartElement(QStringLiteral("rs:data"));
}

void RowsetXml::writeRows()
{
    const int fields = m_dataset.fieldCount();
    // Each call walks from row 0 of what the dataset holds now, so rows kept since an earlier call
    // are written again.
    for (int row = 0; row < m_dataset.recordCount(); ++row) {
        m_xml.writeEmptyElement(QStringLiteral("z:row"));
        for (int i = 0; i < fields; ++i) {
            const Value& v = m_dataset.cell(row, i);
            // A NULL becomes an absent attribute; an empty string is still written, as an empty
            // attribute value.
            if (!v.isNull())
                m_xml.writeAttribute(m_names[i], xmlValue(v, m_dataset.fieldInfo(i).type));
        }
    }
}

void RowsetXml::finish()
{
    m_xml.writeEndElement(); // rs:data
    m_xml.writeEndElement(); // xml
    // writeEndDocument also closes any element still open.
    m_xml.writeEndDocument();
}

} // namespace db
