#pragma once
// The tool windows by name ("fmexport", "fmtsql", "fmuserexec", later "fmsqlload", "fmobjects", ...):
// each name has a factory that makes the window for a worksheet context, an argument text and a parent.
// A worksheet opens its tools by name and includes no tool's header; a tool includes no worksheet's.
// Each subsystem registers its windows in one function that the program's entry point calls:
//
//     void RegisterTransferTools(ToolRegistry& registry)                // src/transfer
//     {
//         registry.add("fmexport", [](WorksheetContext& context, const QString& title, QWidget* parent) {
//             return new Tfmexport(context, context.resultQuery(), ..., title, parent);
//         });
//     }
//     RegisterTransferTools(window.tools());                            // main.cpp
//     if (auto tool = main.tools().create("fmexport", context, {}, this)) tool->exec();  // a worksheet
//
// Tool windows are modal and belong to whoever created them. A tool that hands something back does so
// through Qt properties read after exec() (the batch parameter dialog: "go", "tag", "separator",
// "errorCount"), so the caller needs no header of it.
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;
class QWidget;
class WorksheetContext;

class ToolRegistry {
public:
    using Factory = std::function<QDialog*(WorksheetContext& context, const QString& argument, QWidget* parent)>;

    // Names are case-blind: CMD FMSQLLOAD and the command table's "fmsqlload" are one tool.
    void add(const QString& name, Factory factory);
    bool contains(const QString& name) const;
    QStringList names() const;
    // The window, not shown yet; nullptr for a name nobody registered.
    std::unique_ptr<QDialog> create(const QString& name, WorksheetContext& context, const QString& argument,
                                    QWidget* parent) const;

private:
    QHash<QString, Factory> m_factories;
};
