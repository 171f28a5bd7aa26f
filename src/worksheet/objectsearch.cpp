/*
 * Parses the search panel's text, groups object-listing rows into a catalogue and shows that
 * catalogue as a three-level Qt tree; it also builds the assistant's name list and the compile
 * statement. ObjectCatalogue keeps owners, types and objects in three flat vectors: each type
 * records its owner's index and its first object, and each object records its type, so a tree node
 * is only a level and a position. ReadObjectCatalogue fills a catalogue step by step from an open
 * query. ObjectTreeModel holds the full catalogue and a filtered copy, and every index, parent,
 * text and search step reads the filtered copy. The marked hit, m_found, is shared by nextMatch,
 * found and data, and it is cleared whenever the shown catalogue is replaced.
 */
#include "worksheet/objectsearch.h"

#include "base/tsqld01.h"
#include "base/ttools01.h"
#include "db/dberror.h"
#include "db/query.h"
#include "dictionary/dictionary.h"

#include <QRegularExpression>

// Worked example: "SCOTT.[TABLE]EMP%" gives owner SCOTT, type TABLE and name EMP%. "HR." gives
// owner HR, with type and name left as "%".
ObjectSearchText SplitObjectSearch(const QString& text)
{
    ObjectSearchText parts{QStringLiteral("%"), QStringLiteral("%"), QStringLiteral("%")};
    QString rest = text;
    if (const qsizetype dot = rest.indexOf(QLatin1Char('.')); dot >= 0) {
        parts.owner = rest.left(dot);
        rest = rest.mid(dot + 1);
    }
    const qsizetype open = rest.indexOf(QLatin1Char('['));
    const qsizetype close = rest.indexOf(QLatin1Char(']'));
    // With no "]", or a "]" before the "[", the brackets stay in the name.
    if (open >= 0 && close > open) {
        parts.type = rest.mid(open + 1, close - open - 1);
        // The bracketed part is cut out wherever it stands, so "EMP[TABLE]" also gives the name
        // EMP.
        rest = rest.left(open) + rest.mid(close + 1);
    }
    // The name is set only when something is left, so it never becomes empty.
    if (!rest.isEmpty())
        parts.name = rest;
    // A leading "." leaves an empty owner, and "[]" leaves an empty type; both fall back to match
    // everything.
    for (QString* part : {&parts.owner, &parts.type})
        if (part->isEmpty())
            *part = QStringLiteral("%");
    return parts;
}

// The lookup is a linear scan with an exact, case-sensitive comparison, so "table" gives -1.
int DescribePage(const QString& type)
{
    static const QList<QPair<QString, int>> pages = {
        {QStringLiteral("TABLE"), 0},        {QStringLiteral("VIEW"), 0},         {QStringLiteral("SEQUENCE"), 1},
        {QStringLiteral("INDEX"), 2},        {QStringLiteral("DATABASE LINK"), 3}, {QStringLiteral("FUNCTION"), 4},
        {QStringLiteral("PROCEDURE"), 4},    {QStringLiteral("PACKAGE"), 4},      {QStringLiteral("PACKAGE BODY"), 4},
        {QStringLiteral("JAVA SOURCE"), 4},  {QStringLiteral("TRIGGER"), 4},      {QStringLiteral("TYPE"), 4},
        {QStringLiteral("TYPE BODY"), 4},    {QStringLiteral("SYNONYM"), 5},
    };
    for (const auto& [name, page] : pages) {
        if (name == type)
            return page;
    }
    return -1;
}

// The first character is taken to be the "[" and is skipped. For example, "[TABLE] EMP" has close
// = 6, which gives type TABLE and the trimmed name EMP. Empty text, or text with no "]", gives an
// empty selection.
ObjectSelection ParseObjectSelection(const QString& text)
{
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (text.isEmpty() || close < 0)
        return {};
    return {Ttools01::TrimText(text.mid(1, close - 1)), Ttools01::TrimText(text.mid(close + 1))};
}

// ---------------------------------------------------------------------------------------------
// ObjectCatalogue

void ObjectCatalogue::append(const QString& owner, const QString& type, const QString& name, const QString& status)
{
    // Grouping is by adjacency to the previous row, so rows that are not in owner order give the
    // same owner more than one node.
    if (m_owners.empty() || m_owners.back().name != owner)
        m_owners.push_back({owner, int(m_types.size()), 0});
    Owner& o = m_owners.back();
    // A typeCount of 0 means the owner was just added. The last type then belongs to an earlier
    // owner and must not be reused, even when its name matches.
    if (o.typeCount == 0 || m_types.back().name != type) {
        // The new type points at the newest owner, and its objects start at the current end of
        // m_objects.
        m_types.push_back({type, int(m_owners.size() - 1), int(m_objects.size()), 0});
        ++o.typeCount;
    }
    Type& t = m_types.back();
    // Only a status of exactly "INVALID" marks the object. Every call adds one object, so each
    // owner has at least one type and each type has at least one object.
    m_objects.push_back({name, int(m_types.size() - 1), status == QLatin1String("INVALID")});
    ++t.objectCount;
}

// The matching objects are appended again in their stored order, so grouping survives. Owners and
// types left with no match disappear, and the invalid flag round-trips through the status
// argument.
ObjectCatalogue ObjectCatalogue::filtered(const QString& text) const
{
    if (text.isEmpty())
        return *this;
    ObjectCatalogue part;
    for (const Object& object : m_objects) {
        if (!object.name.contains(text, Qt::CaseInsensitive))
            continue;
        const Type& type = m_types[size_t(object.type)];
        part.append(m_owners[size_t(type.owner)].name, type.name, object.name,
                    object.invalid ? QStringLiteral("INVALID") : QString());
    }
    return part;
}

qsizetype ObjectCatalogue::memoryUsed() const
{
    // The vectors and the characters of their names (QString data is shared where a name repeats).
    qsizetype bytes = qsizetype(m_owners.capacity() * sizeof(Owner) + m_types.capacity() * sizeof(Type)
                                + m_objects.capacity() * sizeof(Object));
    // Each name counts as 24 bytes plus two bytes per UTF-16 unit of capacity; for example, a name
    // with capacity 10 adds 44.
    const qsizetype header = 24;
    for (const Owner& o : m_owners)
        bytes += header + o.name.capacity() * 2;
    for (const Type& t : m_types)
        bytes += header + t.name.capacity() * 2;
    for (const Object& o : m_objects)
        bytes += header + o.name.capacity() * 2;
    return bytes;
}

ObjectCatalogue ReadObjectCatalogue(db::Query& query, ObjectCatalogue* partial)
{
    ObjectCatalogue catalogue;
    // The column positions are looked up once, before the rows are read.
    const int owner = query.fieldByName(QStringLiteral("owner")).index();
    const int type = query.fieldByName(QStringLiteral("object_type")).index();
    const int name = query.fieldByName(QStringLiteral("object_name")).index();
    const int status = query.fieldByName(QStringLiteral("status")).index();
    try {
        // Step by step, letting each step's rows go once they are in the catalogue: the rows are held
        // twice for one step only.
        while (true) {
            for (int row = 0; row < query.recordCount(); ++row) {
                catalogue.append(query.cell(row, owner).toString(), query.cell(row, type).toString(),
                                 query.cell(row, name).toString(), query.cell(row, status).toString());
            }
            if (query.allFetched())
                break;
            query.discardFetched();
            query.fetchMore();
        }
    } catch (...) {
        if (partial)
            *partial = std::move(catalogue);
        throw;
    }
    // The query is closed only on success; after a throw it is left open for the caller to close.
    query.close();
    return catalogue;
}

// ---------------------------------------------------------------------------------------------
// ObjectTreeModel

ObjectTreeModel::ObjectTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void ObjectTreeModel::setCatalogue(ObjectCatalogue catalogue)
{
    // Any node the view holds refers to the old catalogue, so the model is reset rather than
    // updated.
    beginResetModel();
    m_all = std::move(catalogue);
    // The full catalogue is shown until a filter is set; the panel sets one right after.
    m_shown = m_all;
    // The hit's position belongs to the old catalogue and would point at a different node.
    m_found = {};
    endResetModel();
}

void ObjectTreeModel::setFilter(const QString& text)
{
    beginResetModel();
    // The filter always starts from m_all, so a shorter filter text brings back nodes that a
    // longer one hid.
    m_shown = m_all.filtered(text);
    m_found = {};
    endResetModel();
}

ObjectTreeModel::Node ObjectTreeModel::nodeOf(const QModelIndex& index)
{
    if (!index.isValid())
        return {};
    const quintptr id = index.internalId();
    // The internal id keeps the level in its low two bits and the position above them; for
    // example, id 13 (binary 1101) is level 1, position 3. An invalid index stands for the root,
    // which has level -1.
    return {int(id & 3u), int(id >> 2)};
}

// The row is the node's position minus the position of its parent's first child of that level.
QModelIndex ObjectTreeModel::indexOf(Node node) const
{
    int row = 0;
    switch (node.level) {
    case 0:
        row = node.position;
        break;
    case 1:
        // For example, a type at position 5 whose owner's firstType is 3 sits at row 2.
        row = node.position - m_shown.owners()[size_t(m_shown.types()[size_t(node.position)].owner)].firstType;
        break;
    case 2:
        row = node.position - m_shown.types()[size_t(m_shown.objects()[size_t(node.position)].type)].firstObject;
        break;
    default:
        return {};
    }
    // For example, position 3 at level 1 is packed into id 13.
    return createIndex(row, 0, (quintptr(node.position) << 2) | quintptr(node.level));
}

QModelIndex ObjectTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // Checking against rowCount first keeps the positions computed below inside the vectors.
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    const Node p = nodeOf(parent);
    switch (p.level) {
    case -1:
        return indexOf({0, row});
    case 0:
        // An owner's children are the types from firstType through firstType + typeCount - 1.
        return indexOf({1, m_shown.owners()[size_t(p.position)].firstType + row});
    case 1:
        return indexOf({2, m_shown.types()[size_t(p.position)].firstObject + row});
    default:
        return {};
    }
}

QModelIndex ObjectTreeModel::parent(const QModelIndex& child) const
{
    const Node c = nodeOf(child);
    if (c.level == 1)
        return indexOf({0, m_shown.types()[size_t(c.position)].owner});
    if (c.level == 2)
        return indexOf({1, m_shown.objects()[size_t(c.position)].type});
    // Owners and the root have no parent index.
    return {};
}

int ObjectTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const Node p = nodeOf(parent);
    switch (p.level) {
    case -1:
        return int(m_shown.owners().size());
    case 0:
        return m_shown.owners()[size_t(p.position)].typeCount;
    case 1:
        return m_shown.types()[size_t(p.position)].objectCount;
    default:
        return 0;
    }
}

int ObjectTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QString ObjectTreeModel::textOf(Node node) const
{
    switch (node.level) {
    case 0:
        return m_shown.owners()[size_t(node.position)].name;
    case 1:
        return m_shown.types()[size_t(node.position)].name;
    case 2:
        return m_shown.objects()[size_t(node.position)].name;
    default:
        return {};
    }
}

// For ImageRole, the marked hit takes precedence over the picture for its level.
QVariant ObjectTreeModel::data(const QModelIndex& index, int role) const
{
    const Node node = nodeOf(index);
    if (node.level < 0)
        return {};
    if (role == Qt::DisplayRole)
        return textOf(node);
    if (role != ImageRole)
        return {};
    // nextMatch marks only types and objects, so an owner never shows the found picture.
    if (node == m_found)
        return int(FoundImage);
    if (node.level == 0)
        return int(OwnerImage);
    if (node.level == 1)
        return int(TypeImage);
    return int(m_shown.objects()[size_t(node.position)].invalid ? InvalidImage : ObjectImage);
}

// The walk leans on the catalogue's rule that every owner has a type and every type has an object,
// so the first child always exists.
ObjectTreeModel::Node ObjectTreeModel::following(Node node) const
{
    // Tree order: an owner, then each of its types followed by that type's objects.
    switch (node.level) {
    case 0:
        return {1, m_shown.owners()[size_t(node.position)].firstType};
    case 1:
        return {2, m_shown.types()[size_t(node.position)].firstObject};
    // Within one type, objects are adjacent in m_objects, so the next position is the next sibling
    // until its type changes.
    case 2: {
        const int next = node.position + 1;
        const int type = m_shown.objects()[size_t(node.position)].type;
        if (size_t(next) < m_shown.objects().size() && m_shown.objects()[size_t(next)].type == type)
            return {2, next};
        // Past the last object of the last type, the walk ends with level -1, which stops the loop
        // in nextMatch.
        if (size_t(type + 1) >= m_shown.types().size())
            return {};
        const int nextType = type + 1;
        // When the next type belongs to another owner, that owner is visited first, then its
        // types.
        if (m_shown.types()[size_t(nextType)].owner != m_shown.types()[size_t(type)].owner)
            return {0, m_shown.types()[size_t(nextType)].owner};
        return {1, nextType};
    }
    default:
        return {};
    }
}

QModelIndex ObjectTreeModel::nextMatch(const QString& text, const QModelIndex& after)
{
    // The old mark is cleared and repainted first, so a failed search leaves no hit marked.
    const Node previous = m_found;
    m_found = {};
    if (previous.level >= 0) {
        const QModelIndex was = indexOf(previous);
        emit dataChanged(was, was, {ImageRole});
    }
    if (m_shown.isEmpty() || text.isEmpty())
        return {};
    // An invalid `after` starts at the first owner; owners are never matched, so the first type is
    // the first candidate.
    Node node = after.isValid() ? nodeOf(after) : Node{0, 0};
    const QString wanted = Ttools01::UpperText(text);
    // The walk starts after `after` and does not wrap around, so calling it again with each hit
    // steps through the matches and then returns invalid.
    for (node = following(node); node.level >= 0; node = following(node)) {
        // Only the node text is trimmed here; `text` is upper-cased but not trimmed, and the panel
        // trims it.
        if (node.level > 0 && Ttools01::UpperText(Ttools01::TrimText(textOf(node))).contains(wanted)) {
            m_found = node;
            const QModelIndex hit = indexOf(node);
            emit dataChanged(hit, hit, {ImageRole});
            return hit;
        }
    }
    return {};
}

QModelIndex ObjectTreeModel::found() const
{
    // An invalid QModelIndex is returned while nothing is marked.
    return m_found.level >= 0 ? indexOf(m_found) : QModelIndex();
}

// ---------------------------------------------------------------------------------------------
// The input assistant, compiling

QStringList ObjectNamesForAssistant(db::Query& query, int source, const QList<bool>& kinds, const QString& prefix,
                                    int listLength)
{
    QString condition;
    // Only source 2 narrows the kinds. For example, ticked kinds {true, false, false, true} give
    // "object_type in ('TABLE','SYNONYM')". Any other source lists every kind.
    if (source == 2) {
        static const char* const kindTypes[] = {"'TABLE'", "'VIEW'",
                                                "'FUNCTION','PACKAGE','PROCEDURE','TRIGGER','TYPE'", "'SYNONYM'"};
        QStringList types;
        for (int i = 0; i < 4; ++i) {
            // value() returns false past the end of the list, so a short `kinds` list counts as
            // unticked.
            if (kinds.value(i))
                types << QString::fromLatin1(kindTypes[i]);
        }
        if (types.isEmpty())
            return {};
        condition = QStringLiteral("object_type in (") + types.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // The prefix gets a trailing "%" to form the name pattern.
    TSQLD01::OpenUserObjects(query, QStringLiteral("%"), prefix + QLatin1Char('%'), condition);
    QStringList names;
    // The check of size + 1 against listLength caps the list at listLength - 1 names, so a
    // listLength of 1 or less lists none.
    for (; !query.eof() && names.size() + 1 < listLength; query.next()) {
        names << query.fieldByName(QStringLiteral("object_name")).asString() + QStringLiteral(" : ")
                + query.fieldByName(QStringLiteral("object_type")).asString();
    }
    query.close();
    return names;
}

ObjectSelection CompilePreset(const QString& selectedText)
{
    QString keyword = TSQLD01::GetStatementKeyword(selectedText, QStringLiteral("--"), QStringLiteral("/*"),
                                                   QStringLiteral("*/"));
    // Text without "CREATE--" falls back to a pattern whose split gives "%" for every field.
    if (!keyword.contains(QLatin1String("CREATE--")))
        keyword = QStringLiteral("%--%--%--%");
    QStringList fields;
    Ttools01::SplitQuotedFields(keyword, QStringLiteral("--"), true, 7, fields);
    // Fields 2 and 3 are taken as the type and the name; value() gives an empty string when a
    // field is missing.
    return {fields.value(2), fields.value(3)};
}

QString CompilePresetArgument(const ObjectSelection& preset)
{
    // For example, type PACKAGE and name PKG_A give "PACKAGE\nPKG_A".
    return preset.type + QLatin1Char('\n') + preset.name;
}

QString CompileStatement(const QString& owner, const QString& type, const QString& name)
{
    // The type becomes a keyword of the statement: only words of letters, as object types are.
    static const QRegularExpression typeWords(QStringLiteral("^[A-Z]+( [A-Z]+)*$"));
    // The type is trimmed and upper-cased, so " package body " is accepted as PACKAGE BODY.
    const QString upperType = Ttools01::UpperText(Ttools01::TrimText(type));
    // An empty type, or one with digits, underscores or doubled spaces, gives no statement; the
    // caller reports it as not an object type.
    if (!typeWords.match(upperType).hasMatch())
        return {};
    const QString object = TSQLD01::QualifiedName(owner, name);
    for (const char* body : {"PACKAGE", "TYPE"}) {
        // A body type compiles through its main type's keyword. For example, TYPE BODY gives
        // "ALTER TYPE <object> COMPILE BODY", while VIEW gives "ALTER VIEW <object> COMPILE".
        if (upperType == QLatin1String(body) + QStringLiteral(" BODY"))
            return QStringLiteral("ALTER ") + QLatin1String(body) + QLatin1Char(' ') + object
                + QStringLiteral(" COMPILE BODY");
    }
    return QStringLiteral("ALTER ") + upperType + QLatin1Char(' ') + object + QStringLiteral(" COMPILE");
}

QStringList CompileErrorTypes(const QString& type)
{
    const QString upperType = Ttools01::UpperText(Ttools01::TrimText(type));
    // For example, "package" gives PACKAGE and PACKAGE BODY, while PACKAGE BODY gives only itself.
    if (upperType == QLatin1String("PACKAGE") || upperType == QLatin1String("TYPE"))
        return {upperType, upperType + QStringLiteral(" BODY")};
    return {upperType};
}
