#pragma once
// The core of the worksheet's object search panel: the search text's syntax, the objects found (a
// catalogue built on the worker as the rows are read) and the tree model over them (owner -> type ->
// object), the walk of Search from the Result, the object browser's pages, the names the input assistant
// offers, and the preset and statements of compiling. No widgets: the panel (ObjectSearchPanel) shows it.
//
//     ObjectCatalogue found = ReadObjectCatalogue(query);      // on the worker, after TSQLD01::OpenObjects
//     model.setCatalogue(std::move(found));                     // back on the window's thread
//     QModelIndex hit = model.nextMatch(QStringLiteral("EMP"), view.currentIndex());
#include <QAbstractItemModel>
#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class Query;
}

// [owner "."] ["[" type "]"] name pattern: the owner is what comes before the first ".", the type what
// stands between the first "[" and the first "]", the name the rest; a missing part is "%".
struct ObjectSearchText {
    QString owner;
    QString type;
    QString name;
};
ObjectSearchText SplitObjectSearch(const QString& text);

// The object browser's page for an object type (0 tables and views, 1 sequences, 2 indexes, 3 database
// links, 4 stored source, 5 synonyms); -1 for a type it cannot describe.
int DescribePage(const QString& type);
// The type and name of a chosen node's text, "[TYPE] NAME", as the panel shows it and hands it to the
// object browser.
struct ObjectSelection {
    QString type;
    QString name;
};
ObjectSelection ParseObjectSelection(const QString& text);

// The objects of one search in the order the server sent them (owner, type, name), grouped as the tree
// shows them: a new owner starts when the owner changes from the row before, a new type likewise.
class ObjectCatalogue {
public:
    struct Owner {
        QString name;
        int firstType = 0;
        int typeCount = 0;
    };
    struct Type {
        QString name;
        int owner = 0;
        int firstObject = 0;
        int objectCount = 0;
    };
    struct Object {
        QString name;
        int type = 0;
        bool invalid = false;
    };

    void append(const QString& owner, const QString& type, const QString& name, const QString& status);
    // The objects whose name contains `text` (case-blind), with their types and owners; all for "".
    ObjectCatalogue filtered(const QString& text) const;

    const std::vector<Owner>& owners() const { return m_owners; }
    const std::vector<Type>& types() const { return m_types; }
    const std::vector<Object>& objects() const { return m_objects; }
    // Owners, types and objects together.
    qsizetype nodeCount() const { return qsizetype(m_owners.size() + m_types.size() + m_objects.size()); }
    bool isEmpty() const { return m_owners.empty(); }
    // Memory held, for the benchmark's figures.
    qsizetype memoryUsed() const;

private:
    std::vector<Owner> m_owners;
    std::vector<Type> m_types;
    std::vector<Object> m_objects;
};

// Reads the rest of an open object listing (owner, object_name, object_type, status) into a catalogue
// and lets the query's rows go; a failure raises its error with the rows read so far in `partial`.
ObjectCatalogue ReadObjectCatalogue(db::Query& query, ObjectCatalogue* partial = nullptr);

// The tree over a catalogue. Items are made only as a view asks for them, so fifty thousand objects cost
// the catalogue and no more. ImageRole gives the node's picture number: owner 6, type 0, object 1, an
// INVALID object 3, the hit of Search from the Result 5.
class ObjectTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { ImageRole = Qt::UserRole + 1 };
    enum Image { TypeImage = 0, ObjectImage = 1, InvalidImage = 3, FoundImage = 5, OwnerImage = 6 };

    explicit ObjectTreeModel(QObject* parent = nullptr);

    // The whole result of a search; the filter then shows part of it.
    void setCatalogue(ObjectCatalogue catalogue);
    void clear() { setCatalogue(ObjectCatalogue()); }
    // Shows only the objects whose name contains `text`; "" shows all.
    void setFilter(const QString& text);
    const ObjectCatalogue& shown() const { return m_shown; }

    // The next node after `after` in tree order (after the first node when `after` is invalid) below the
    // top level whose text, trimmed and upper-cased, contains `text`; it becomes the marked hit and the
    // earlier hit gets its own picture back. Invalid when none follows.
    QModelIndex nextMatch(const QString& text, const QModelIndex& after);
    QModelIndex found() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // A node is its level (0 owner, 1 type, 2 object) and its place in the catalogue's list of that level.
    struct Node {
        int level = -1;
        int position = -1;
        bool operator==(const Node&) const = default;
    };
    static Node nodeOf(const QModelIndex& index);
    QModelIndex indexOf(Node node) const;
    QString textOf(Node node) const;
    // The node after `node` in tree order, or none past the last.
    Node following(Node node) const;

    ObjectCatalogue m_all;
    ObjectCatalogue m_shown;
    Node m_found;
};

// The object names the input assistant offers for a typed prefix, "NAME : TYPE", at most listLength - 1
// of them. source 1 lists all of the user's objects, 2 the kinds ticked (tables, views, sources,
// synonyms: `kinds` in that order); nothing ticked lists nothing.
QStringList ObjectNamesForAssistant(db::Query& query, int source, const QList<bool>& kinds, const QString& prefix,
                                    int listLength);

// Compile Invalid Object's preset from the editor's selection: a CREATE statement gives its object type
// and name, anything else "%" for both.
ObjectSelection CompilePreset(const QString& selectedText);
// The preset as the compile window's argument: type, a line feed, name.
QString CompilePresetArgument(const ObjectSelection& preset);

// ALTER ... COMPILE for one object, its names quoted exactly: ALTER PACKAGE "SCOTT"."PKG_A" COMPILE BODY
// for a package body, likewise for a type body. Empty for a type that is no object type's name.
QString CompileStatement(const QString& owner, const QString& type, const QString& name);
// The object types whose compile errors tell whether compiling `type` went well: a package or type
// compiles its body too.
QStringList CompileErrorTypes(const QString& type);
