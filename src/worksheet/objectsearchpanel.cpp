/*
 * Builds the object search panel and drives it. Search opens an object listing for the chosen
 * range on the worksheet context's worker, reads it into an ObjectCatalogue, and hands the
 * catalogue to the tree model in the callback on the window's thread. The filter box, Search from
 * the Result and the tree's current node all act on the model's shown catalogue. Choosing a type
 * or object writes "[PARENT] NODE" into the read-only selection box, which describe parses again.
 * The Description button's enabled state combines m_describable, set by chooseNode, with the state
 * of the describe action that useActions may supply.
 */
#include "worksheet/objectsearchpanel.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "app/worksheetcontext.h"
#include "base/tsqld01.h"
#include "base/ttools01.h"
#include "db/query.h"
#include "dictionary/dictionary.h"
#include "worksheet/objectsearch.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

namespace {

// A tree this small is shown fully expanded.
constexpr int ExpandBelowNodes = 200;
// The listing reads in steps of this many rows: a few dozen round trips for fifty thousand objects.
constexpr int ListingFetchRows = 1000;

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// Draws each node with the picture its ImageRole names.
class NodeImageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant image = index.data(ObjectTreeModel::ImageRole);
        // An index with no ImageRole value keeps the style's default look.
        if (!image.isValid())
            return;
        QStyle* style = QApplication::style();
        switch (image.toInt()) {
        case ObjectTreeModel::OwnerImage:
            option->icon = style->standardIcon(QStyle::SP_DriveHDIcon);
            break;
        case ObjectTreeModel::TypeImage:
            option->icon = style->standardIcon(QStyle::SP_DirIcon);
            break;
        case ObjectTreeModel::InvalidImage:
            option->icon = style->standardIcon(QStyle::SP_MessageBoxCritical);
            break;
        case ObjectTreeModel::FoundImage:
            option->icon = style->standardIcon(QStyle::SP_ArrowRight);
            option->font.setBold(true);
            break;
        // This covers ObjectImage and any other number.
        default:
            option->icon = style->standardIcon(QStyle::SP_FileIcon);
            break;
        }
        // Adding this flag makes the view reserve room for the icon that was just set.
        option->features |= QStyleOptionViewItem::HasDecoration;
    }
};

} // namespace

ObjectSearchPanel::ObjectSearchPanel(WorksheetContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("paview"));
    setMinimumWidth(200);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    layout->addWidget(named(new QLabel(QStringLiteral("Seach Information:"), this), "lbobj"));
    auto* searchRow = new QHBoxLayout;
    edobj = named(new QLineEdit(QStringLiteral("%"), this), "edobj");
    // The search text is upper case, as the dictionary's names are.
    connect(edobj, &QLineEdit::textEdited, edobj, [this](const QString& text) {
        const int at = edobj->cursorPosition();
        edobj->setText(text.toUpper());
        edobj->setCursorPosition(at);
    });
    connect(edobj, &QLineEdit::returnPressed, this, [this] {
        // Enter runs the search only through an installed, enabled action.
        if (SpeedButton1->defaultAction() && SpeedButton1->defaultAction()->isEnabled())
            SpeedButton1->defaultAction()->trigger();
    });
    searchRow->addWidget(edobj, 1);
    SpeedButton1 = named(new QToolButton(this), "SpeedButton1");
    SpeedButton1->setText(QStringLiteral("Search"));
    searchRow->addWidget(SpeedButton1);
    layout->addLayout(searchRow);

    auto* rgs = named(new QGroupBox(QStringLiteral("Range"), this), "rgs");
    auto* ranges = new QVBoxLayout(rgs);
    ranges->setContentsMargins(4, 2, 4, 2);
    // The button ids 0 to 2 are the range numbers that rangeView indexes.
    m_range = new QButtonGroup(rgs);
    const char* views[] = {"User_Objects", "All_Objects", "DBA_Objects"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(views[i]), rgs);
        radio->setObjectName(QStringLiteral("rgs%1").arg(i));
        m_range->addButton(radio, i);
        ranges->addWidget(radio);
    }
    m_range->button(UserObjects)->setChecked(true);
    layout->addWidget(rgs);

    edsel = named(new QLineEdit(this), "edsel");
    edsel->setReadOnly(true);
    layout->addWidget(edsel);

    obar = named(new QToolBar(this), "obar");
    obar->setIconSize(QSize(16, 16));
    obar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbdesc = named(new QToolButton(obar), "tbdesc");
    tbdesc->setText(QStringLiteral("Description"));
    // The button stays disabled until chooseNode finds a describable node.
    tbdesc->setEnabled(false);
    obar->addWidget(tbdesc);
    layout->addWidget(obar);

    auto* findRow = new QHBoxLayout;
    edsndata = named(new QLineEdit(this), "edsndata");
    connect(edsndata, &QLineEdit::textEdited, edsndata, [this](const QString& text) {
        const int at = edsndata->cursorPosition();
        edsndata->setText(text.toUpper());
        edsndata->setCursorPosition(at);
    });
    findRow->addWidget(edsndata, 1);
    // Beside its text box rather than in the tool bar, where a narrow panel would fold both away.
    tbsdata = named(new QToolButton(this), "tbsdata");
    tbsdata->setText(QStringLiteral("Search from the Result"));
    findRow->addWidget(tbsdata);
    layout->addLayout(findRow);

    edfilter = named(new QLineEdit(this), "edfilter");
    edfilter->setPlaceholderText(MessageText("fmsql.objectfilter", "Filter the tree by name"));
    edfilter->setClearButtonEnabled(true);
    layout->addWidget(edfilter);

    m_model = new ObjectTreeModel(this);
    tvmain = named(new QTreeView(this), "tvmain");
    tvmain->setModel(m_model);
    tvmain->setHeaderHidden(true);
    tvmain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvmain->setUniformRowHeights(true);
    tvmain->setItemDelegate(new NodeImageDelegate(tvmain));
    layout->addWidget(tvmain, 1);

    connect(tvmain->selectionModel(), &QItemSelectionModel::currentChanged, this, &ObjectSearchPanel::chooseNode);
    // Refiltering resets the model and drops the current node, so the selection box and
    // Description button are refreshed here.
    connect(edfilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->setFilter(text);
        showTree();
        chooseNode();
    });
    connect(tbdesc, &QToolButton::clicked, this, [this] {
        // The action is preferred so that its own handler runs; describe is the fallback when no
        // action was supplied.
        if (m_describeAction)
            m_describeAction->trigger();
        else
            describe();
    });
}

void ObjectSearchPanel::useActions(const std::function<QAction*(const QString& name)>& action)
{
    // Each lookup may give null, and the button then keeps its own text and does nothing through
    // an action.
    if (QAction* a = action(QStringLiteral("acrefdata")))
        SpeedButton1->setDefaultAction(a);
    m_describeAction = action(QStringLiteral("acdesc"));
    if (m_describeAction) {
        tbdesc->setText(m_describeAction->text());
        // Follows the action's enabled state, so the button also changes when the action is
        // disabled elsewhere.
        connect(m_describeAction, &QAction::changed, this, &ObjectSearchPanel::updateDescribeButton);
    }
    for (const char* name : {"accollapseall", "acexpandall"}) {
        if (QAction* a = action(QString::fromLatin1(name)))
            obar->addAction(a);
    }
    if (QAction* a = action(QStringLiteral("acsdata")))
        tbsdata->setDefaultAction(a);
    updateDescribeButton();
}

QSize ObjectSearchPanel::sizeHint() const
{
    return {300, QWidget::sizeHint().height()};
}

QString ObjectSearchPanel::rangeView(int range) const
{
    // The range indexes the array directly, so only 0 to 2 are valid.
    const char* views[] = {"USER_OBJECTS", "ALL_OBJECTS", "DBA_OBJECTS"};
    return QString::fromLatin1(views[range]);
}

void ObjectSearchPanel::search()
{
    // The old tree and selection are cleared before the run, so stale rows are not shown while it
    // works.
    m_model->clear();
    edsel->clear();
    chooseNode();
    db::Query* query = m_context.quget();
    const QString text = edobj->text();
    // Empty search text, or no query, leaves the panel cleared.
    if (text.isEmpty() || !query)
        return;
    const ObjectSearchText parts = SplitObjectSearch(text);
    const int range = m_range->checkedId();
    const QString view = rangeView(range);
    struct Outcome {
        QString sql;
        ObjectCatalogue found;
    };
    // Shared because the worker fills it and the result callback reads it afterwards.
    auto outcome = std::make_shared<Outcome>();
    m_context.run(
        [query, parts, view, outcome] {
            // The query's own fetch step is put back on both paths, after the listing read in
            // larger steps.
            const int step = query->fetchRows();
            query->setFetchRows(ListingFetchRows);
            try {
                TSQLD01::OpenObjects(*query, view, QString(), parts.type, parts.name, parts.owner);
                outcome->sql = query->text();
                // Passing the same catalogue as `partial` means a throw still leaves the rows read
                // so far where the callback reads them.
                outcome->found = ReadObjectCatalogue(*query, &outcome->found);
            } catch (...) {
                // ReadObjectCatalogue closes the query only on success, so it is closed here on
                // failure.
                query->close();
                query->setFetchRows(step);
                throw;
            }
            query->setFetchRows(step);
        },
        [self = QPointer<ObjectSearchPanel>(this), outcome, range](const QString& error) {
            // The panel may have been destroyed while the worker ran.
            if (!self)
                return;
            // The SQL text is set only once OpenObjects has returned, so a failed open reports no
            // statement.
            if (!outcome->sql.isEmpty() && self->onStatement)
                self->onStatement(outcome->sql);
            // The range of the listing actually shown, not the radio button changed later, decides
            // whether describing is allowed.
            self->m_shownRange = range;
            // What was read before a failure stays in the tree.
            self->m_model->setCatalogue(std::move(outcome->found));
            // setCatalogue shows everything, so the filter still in the box is applied again.
            self->m_model->setFilter(self->edfilter->text());
            self->showTree();
            if (!error.isEmpty()) {
                TSQLD01::AddErrorLog(QStringLiteral("fmsql"), QStringLiteral("refdata:GetTable/storedNames"), error);
                ShowError(error);
            }
        });
}

void ObjectSearchPanel::showTree()
{
    // Under 200 nodes the tree is expanded fully; larger trees stay collapsed.
    if (m_model->shown().nodeCount() < ExpandBelowNodes)
        tvmain->expandAll();
}

void ObjectSearchPanel::chooseNode()
{
    const QModelIndex current = tvmain->currentIndex();
    m_describable = false;
    // Only types and objects have a parent. For a type node, the parent is an owner, so the box
    // reads "[OWNER] TYPE". Choosing an owner leaves the box as it was.
    if (current.isValid() && current.parent().isValid()) {
        const QString parentText = current.parent().data().toString();
        edsel->setText(QLatin1Char('[') + parentText + QStringLiteral("] ") + current.data().toString());
        // Describing needs a USER_OBJECTS listing and a type that the object browser has a page
        // for.
        m_describable = m_shownRange == UserObjects && DescribePage(parentText) >= 0;
    } else if (!current.isValid()) {
        edsel->clear();
    }
    updateDescribeButton();
}

void ObjectSearchPanel::updateDescribeButton()
{
    tbdesc->setEnabled(m_describable && (!m_describeAction || m_describeAction->isEnabled()));
}

void ObjectSearchPanel::searchInResult()
{
    const QString text = Ttools01::TrimText(edsndata->text());
    if (text.isEmpty() || m_model->shown().isEmpty())
        return;
    const QModelIndex hit = m_model->nextMatch(text, tvmain->currentIndex());
    if (hit.isValid()) {
        tvmain->setCurrentIndex(hit);
        tvmain->scrollTo(hit);
        return;
    }
    // With no further hit, the first owner becomes current, so the next press searches again from
    // the top.
    tvmain->setCurrentIndex(m_model->index(0, 0));
    DialogService::instance().inform(MessageText("fmsql.totheend", "To the End!"));
}

void ObjectSearchPanel::describe()
{
    if (!m_describable || edsel->text().isEmpty())
        return;
    const ObjectSelection selection = ParseObjectSelection(edsel->text());
    // The type is checked again from the box's text, and the full "[TYPE] NAME" text is what
    // onDescribe receives.
    if (DescribePage(selection.type) < 0)
        return;
    if (onDescribe)
        onDescribe(edsel->text());
}

void ObjectSearchPanel::expandAll()
{
    // An empty tree changes nothing, not even the focus.
    if (m_model->shown().isEmpty())
        return;
    tvmain->setFocus();
    tvmain->expandAll();
}

void ObjectSearchPanel::collapseAll()
{
    // An empty tree changes nothing, not even the focus.
    if (m_model->shown().isEmpty())
        return;
    tvmain->setFocus();
    tvmain->collapseAll();
}
