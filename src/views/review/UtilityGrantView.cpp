#include "views/review/UtilityGrantView.h"

#include "model/AppModel.h"
#include "views/browse/DetailView.h"
#include "views/browse/GrantContextMenu.h"
#include "views/components/Accessibility.h"
#include "views/components/Buttons.h"
#include "views/components/Divider.h"
#include "views/components/EmptySelection.h"
#include "views/components/ListCursor.h"
#include "views/components/ListDetailSplit.h"
#include "views/components/ListRows.h"
#include "views/components/PlainLabel.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/RowButton.h"
#include "views/components/SearchField.h"
#include "views/components/Symbols.h"
#include "views/review/DeletedAppsBanner.h"
#include "views/review/RemovedGrantsNote.h"
#include "views/review/UtilityGrantRow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int searchHorizontalPadding = 12;
constexpr int searchVerticalPadding = 8;
constexpr int barSpacing = 8;
constexpr int barHorizontalPadding = 10;
constexpr int barVerticalPadding = 8;
constexpr int listTopPadding = 8;
constexpr int rowHorizontalInset = 8;
constexpr int rowVerticalInset = 3;
constexpr int checkSpacing = 8;
constexpr int checkSize = 15;
constexpr int highlightInset = 4;

QVBoxLayout *column(QWidget *widget)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

UtilityGrantView::UtilityGrantView(AppModel &model, GrantSource grants, const QString &emptyText,
                                   bool showDeletedAppsCleanup,
                                   std::optional<UtilityReviewAction> reviewAction, QWidget *parent)
    : QWidget(parent), m_model(model), m_source(std::move(grants)), m_emptyText(emptyText),
      m_reviewAction(reviewAction), m_showDeletedAppsCleanup(showDeletedAppsCleanup)
{
    m_layout = column(this);

    m_banner = new DeletedAppsBanner(model, 0, this);
    m_bannerDivider = divider(Qt::Horizontal, this);
    m_banner->hide();
    m_bannerDivider->hide();
    m_layout->addWidget(m_banner);
    m_layout->addWidget(m_bannerDivider);

    m_emptyPage = new QWidget(this);
    m_emptyLayout = column(m_emptyPage);
    m_empty = new EmptySelection(emptyText, m_emptyPage);
    m_emptyLayout->addWidget(m_empty, 1);
    m_layout->addWidget(m_emptyPage, 1);

    // The list column: search, selection bar and the list on the list background.
    auto *listColumn = new QWidget;
    m_listColumn = column(listColumn);
    if (m_reviewAction) {
        m_searchRow = new QWidget(listColumn);
        m_searchRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_searchRow->setMaximumWidth(listMaximumWidth);
        auto *searchLayout = new QHBoxLayout(m_searchRow);
        searchLayout->setContentsMargins(searchHorizontalPadding, searchVerticalPadding,
                                         searchHorizontalPadding, searchVerticalPadding);
        m_searchField = new SearchField(tr("Search"), m_searchRow);
        searchLayout->addWidget(m_searchField);
        m_searchDivider = divider(Qt::Horizontal, listColumn);
        m_listColumn->addWidget(m_searchRow);
        m_listColumn->addWidget(m_searchDivider);
        connect(m_searchField, &SearchField::textEdited, this,
                [this](const QString &text) { m_model.setSearchText(text); });

        m_selectionBar = new QWidget(listColumn);
        m_selectionBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto *bar = new QHBoxLayout(m_selectionBar);
        bar->setContentsMargins(barHorizontalPadding, barVerticalPadding, barHorizontalPadding,
                                barVerticalPadding);
        bar->setSpacing(barSpacing);
        m_status = plainLabel(QString(), TextStyle::Callout, StyleColor::Secondary, m_selectionBar);
        bar->addWidget(m_status, 0, Qt::AlignVCenter);
        bar->addStretch(1);
        m_selectAll = makeSmallButton(tr("Select All"), m_selectionBar);
        bar->addWidget(m_selectAll, 0, Qt::AlignVCenter);
        m_markReviewed = makeSmallButton(u"Mark Reviewed"_s, m_selectionBar);
        quickHoverHelp(m_markReviewed,
                       u"Mark the selected permissions expected and acknowledge their changes; macOS "
                       u"permissions are unchanged"_s,
                       QuickHoverHelpPlacement::Below);
        bar->addWidget(m_markReviewed, 0, Qt::AlignVCenter);
        m_selectionDivider = divider(Qt::Horizontal, listColumn);
        m_listColumn->addWidget(m_selectionBar);
        m_listColumn->addWidget(m_selectionDivider);
        connect(m_selectAll, &QPushButton::clicked, this, &UtilityGrantView::onSelectAll);
        connect(m_markReviewed, &QPushButton::clicked, this, &UtilityGrantView::onMarkReviewed);
    }
    QWidget *listFrame = ListRows::makeList(listColumn, listTopPadding, highlightInset, m_list);
    // Rows not built yet are read too: reading one builds it.
    Accessibility::readRowsFromIndexWidgets(m_list, [this](int index) { return builtRow(index).widget; });
    m_listColumn->addWidget(listFrame, 1);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &UtilityGrantView::onListSelectionChanged);
    m_list->viewport()->installEventFilter(this);
    // Space on the selected row ticks or unticks it, as in a list of check boxes.
    if (m_reviewAction)
        m_list->installEventFilter(this);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &UtilityGrantView::buildRowsNearView);

    m_detail = new DetailView(model, reviewAction);

    m_split = new ListDetailSplit(
        listColumn, m_detail,
        ListDetailSplit::Columns{listMinimumWidth, listIdealWidth, listMaximumWidth, detailMinimumWidth, 0},
        this);
    m_layout->addWidget(m_split, 1);

    refresh();
}

UtilityGrantView::~UtilityGrantView() = default;

void UtilityGrantView::refresh()
{
    m_grants = m_source(m_model);

    QSet<QString> keys;
    if (m_reviewAction) {
        for (const Grant &grant : std::as_const(m_grants))
            keys.insert(grant.journalKey());
    }
    if (keys != m_reviewKeys) {
        // A ticked row that leaves the list is unticked for good.
        m_reviewKeys = keys;
        m_reviewSelection.intersect(m_reviewKeys);
    }

    m_missingReviewCount = 0;
    for (const Grant &grant : std::as_const(m_grants))
        m_missingReviewCount += m_model.isMissingAppOrFile(grant) ? 1 : 0;

    refreshBanner();
    refreshNote();
    showBody();
    if (m_searchField)
        m_searchField->setText(m_model.searchText());
    showRows();
    showHighlight();
    showTicks();
    m_detail->refresh();
}

QString UtilityGrantView::selectionStatus(qsizetype ticked, UtilityReviewAction action)
{
    if (ticked > 0)
        return QString::number(ticked) + u" selected"_s;
    return action == UtilityReviewAction::markExpected ? u"Select permissions"_s : u"Select changes"_s;
}

UtilityGrantRow *UtilityGrantView::row(const QString &grantID) const
{
    return builtRow(grantID).row;
}

QAbstractButton *UtilityGrantView::rowButton(const QString &grantID) const
{
    return builtRow(grantID).button;
}

SymbolView *UtilityGrantView::checkBox(const QString &grantID) const
{
    return builtRow(grantID).check;
}

UtilityGrantView::RowParts UtilityGrantView::builtRow(const QString &grantID) const
{
    if (const auto built = m_rows.constFind(grantID); built != m_rows.cend())
        return *built;
    for (int index = 0; index < m_list->count(); ++index) {
        // Building a row shows nothing new of the view: it is what the list shows at that place.
        if (ListRows::idOf(m_list->item(index)) == grantID)
            return const_cast<UtilityGrantView *>(this)->builtRow(index);
    }
    return {};
}

UtilityGrantView::RowParts UtilityGrantView::builtRow(int index)
{
    QListWidgetItem *item = m_list->item(index);
    // While the items are being brought in line with the grants, a position may name another grant.
    if (!item || index >= m_grants.size() || ListRows::idOf(item) != m_grants.at(index).id())
        return {};
    const Grant &grant = m_grants.at(index);
    if (const auto built = m_rows.constFind(grant.id()); built != m_rows.cend())
        return *built;
    const RowParts parts = makeRow(grant);
    const int height = parts.widget->sizeHint().height();
    m_rowHeight = qMax(m_rowHeight, height);
    if (item->sizeHint().height() != height)
        item->setSizeHint(QSize(0, height));
    m_list->setItemWidget(item, parts.widget);
    // In its place at once, not on the list's next layout: a row built while it is read or scrolled to
    // never shows over another.
    parts.widget->setGeometry(m_list->visualItemRect(item));
    m_rows.insert(grant.id(), parts);
    showHighlight(parts, item->isSelected());
    showTick(parts);
    return parts;
}

void UtilityGrantView::buildRowsNearView()
{
    if (m_syncingRows || m_list->count() == 0)
        return;
    const QRect view = m_list->viewport()->rect();
    const QModelIndex first = m_list->indexAt(QPoint(0, qMax(0, view.top() - view.height())));
    const QModelIndex last = m_list->indexAt(QPoint(0, view.bottom() + view.height()));
    const int from = first.isValid() ? first.row() : 0;
    const int to = last.isValid() ? last.row() : m_list->count() - 1;
    for (int index = from; index <= to; ++index)
        (void)builtRow(index);
}

bool UtilityGrantView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        buildRowsNearView();
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (const std::optional<QString> selected = ListCursor::selectedID(*m_list)) {
                toggleTick(*selected);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QStringList UtilityGrantView::rowIDs() const
{
    return ListRows::ids(*m_list);
}

void UtilityGrantView::refreshBanner()
{
    const bool shown = m_showDeletedAppsCleanup && m_missingReviewCount > 0;
    if (shown)
        m_banner->setCount(m_missingReviewCount);
    m_banner->setVisible(shown);
    m_bannerDivider->setVisible(shown);
}

void UtilityGrantView::refreshNote()
{
    const bool shown =
        m_reviewAction == UtilityReviewAction::acknowledgeChanges && !m_model.removedGrants().isEmpty();
    if (shown && !m_note) {
        m_note = new RemovedGrantsNote(m_model, this);
        m_noteDivider = divider(Qt::Horizontal, this);
        const int at = m_layout->indexOf(m_bannerDivider) + 1;
        m_layout->insertWidget(at, m_note);
        m_layout->insertWidget(at + 1, m_noteDivider);
    } else if (shown) {
        m_note->refresh();
    } else if (m_note) {
        // A note shown again later starts collapsed. Hidden first: when its button had the focus (Mark
        // All Reviewed), the focus passes on to a control on screen rather than to none.
        m_note->hide();
        delete m_note;
        delete m_noteDivider;
        m_note = nullptr;
        m_noteDivider = nullptr;
    }
}

void UtilityGrantView::showBody()
{
    const bool empty = m_grants.isEmpty();
    if (m_searchRow) {
        // An empty list keeps the search field while a search is what empties it.
        if (!empty)
            placeSearch(m_listColumn);
        else if (!m_model.searchText().isEmpty())
            placeSearch(m_emptyLayout);
        const bool searchShown = !empty || !m_model.searchText().isEmpty();
        m_searchRow->setVisible(searchShown);
        m_searchDivider->setVisible(searchShown);
        m_selectionBar->setVisible(!empty);
        m_selectionDivider->setVisible(!empty);
    }
    if (empty)
        showEmptyText();
    m_emptyPage->setVisible(empty);
    m_split->setVisible(!empty);
}

void UtilityGrantView::setEmptyText(const QString &text)
{
    m_emptyText = text;
    showEmptyText();
}

void UtilityGrantView::showEmptyText()
{
    // The list's own empty text would say there is nothing at all while the search hides what there is.
    const bool searched = m_searchRow && !m_model.searchText().trimmed().isEmpty();
    const QString text = searched ? tr("No matches.") : m_emptyText;
    if (m_empty->text() != text)
        m_empty->setText(text);
}

void UtilityGrantView::placeSearch(QVBoxLayout *target)
{
    if (target->indexOf(m_searchRow) == 0)
        return;
    // Moving the field between the list column and the empty page keeps the typing where it was.
    const bool hadFocus = m_searchField->lineEdit()->hasFocus();
    QVBoxLayout *source = target == m_listColumn ? m_emptyLayout : m_listColumn;
    source->removeWidget(m_searchRow);
    source->removeWidget(m_searchDivider);
    target->insertWidget(0, m_searchRow);
    target->insertWidget(1, m_searchDivider);
    m_searchRow->show();
    m_searchDivider->show();
    if (hadFocus)
        m_searchField->lineEdit()->setFocus(Qt::OtherFocusReason);
}

void UtilityGrantView::showRows()
{
    QStringList ids;
    ids.reserve(m_grants.size());
    for (const Grant &grant : std::as_const(m_grants))
        ids << grant.id();

    // The list scrolls and resizes while its items change; rows are built once they match the grants.
    m_syncingRows = true;
    // A changed order of the remaining rows builds the list anew.
    ListRows::sync(
        *m_list, ids,
        [this](int index) {
            const Grant &grant = m_grants.at(index);
            const auto built = m_rows.constFind(grant.id());
            if (built == m_rows.cend())
                return;
            built->row->setGrant(grant);
            grantContextMenu(built->button ? static_cast<QWidget *>(built->button) : built->row, m_model,
                             grant);
        },
        [this](int index) {
            const Grant &grant = m_grants.at(index);
            // A row of the same grant went with the list's old items.
            m_rows.remove(grant.id());
            auto *item = new QListWidgetItem;
            item->setData(ListRows::idRole, grant.id());
            // Rows are alike in height: the list is as long as it will be once they are built.
            item->setSizeHint(QSize(0, m_rowHeight));
            m_list->insertItem(index, item);
        });
    m_syncingRows = false;
    // The parts of rows that went with their items.
    const QSet<QString> shown(ids.cbegin(), ids.cend());
    m_rows.removeIf([&shown](const auto &row) { return !shown.contains(row.key()); });
    if (m_rowHeight == 0 && !m_grants.isEmpty()) {
        // The first row built tells the height of the others.
        (void)builtRow(0);
        for (int index = 1; index < m_list->count(); ++index) {
            if (!m_list->itemWidget(m_list->item(index)))
                m_list->item(index)->setSizeHint(QSize(0, m_rowHeight));
        }
    }
    buildRowsNearView();
}

UtilityGrantView::RowParts UtilityGrantView::makeRow(const Grant &grant)
{
    RowParts parts;
    parts.row = new UtilityGrantRow(m_model, grant);
    if (!m_reviewAction) {
        parts.row->setContentsMargins(rowHorizontalInset, rowVerticalInset, rowHorizontalInset,
                                      rowVerticalInset);
        parts.widget = parts.row;
        grantContextMenu(parts.row, m_model, grant);
        return parts;
    }
    auto *button = new RowButton;
    button->setFocusPolicy(Qt::NoFocus);
    auto *label = new QHBoxLayout(button);
    label->setContentsMargins(rowHorizontalInset, rowVerticalInset, rowHorizontalInset, rowVerticalInset);
    label->setSpacing(checkSpacing);
    parts.check = new SymbolView(u"square"_s, Style::color(StyleColor::Secondary), checkSize, button);
    parts.check->setFixedSize(checkSize, checkSize);
    label->addWidget(parts.check, 0, Qt::AlignVCenter);
    parts.row->setParent(button);
    label->addWidget(parts.row, 1);
    Accessibility::setHint(button, tr("Selects this change for review and opens its details"));
    const QString id = grant.id();
    connect(button, &QAbstractButton::clicked, this, [this, id] { onRowClicked(id); });
    grantContextMenu(button, m_model, grant);
    parts.button = button;
    parts.widget = button;
    return parts;
}

void UtilityGrantView::showHighlight()
{
    ListCursor::showSelection(*m_list, m_model.selectedGrantID());
    const std::optional<QString> highlighted = ListCursor::selectedID(*m_list);
    for (auto parts = m_rows.cbegin(); parts != m_rows.cend(); ++parts)
        showHighlight(*parts, highlighted == parts.key());
}

void UtilityGrantView::showHighlight(const RowParts &parts, bool highlighted)
{
    parts.row->setHighlighted(highlighted);
    Accessibility::setSelected(parts.widget, highlighted);
}

void UtilityGrantView::showTicks()
{
    if (!m_reviewAction)
        return;
    for (const RowParts &parts : std::as_const(m_rows))
        showTick(parts);

    const QString status = selectionStatus(m_reviewSelection.size(), *m_reviewAction);
    if (m_status->text() != status)
        m_status->setText(status);
    const bool allTicked = m_reviewSelection == m_reviewKeys;
    const QString selectAll = allTicked ? tr("Deselect All") : tr("Select All");
    if (m_selectAll->text() != selectAll)
        m_selectAll->setText(selectAll);

    const bool anyTicked = !m_reviewSelection.isEmpty();
    if (m_markReviewed->isEnabled() != anyTicked || m_markReviewed->property("tinted").isNull()) {
        m_markReviewed->setEnabled(anyTicked);
        m_markReviewed->setProperty("tinted", anyTicked);
        makeProminent(m_markReviewed, anyTicked ? StyleColor::Accent : StyleColor::Secondary);
        setButtonSymbol(m_markReviewed, u"checkmark.circle"_s, Qt::white);
    }
}

void UtilityGrantView::showTick(const RowParts &parts)
{
    if (!m_reviewAction)
        return;
    const bool ticked = m_reviewSelection.contains(parts.row->grant().journalKey());
    parts.check->setName(ticked ? u"checkmark.square.fill"_s : u"square"_s);
    // On the highlighted row the box takes the selection's text colour, as the row's texts do.
    parts.check->setColor(parts.row->isHighlighted()
                              ? m_list->palette().color(QPalette::Active, QPalette::HighlightedText)
                              : Style::color(ticked ? StyleColor::Accent : StyleColor::Secondary));
    // The row's own value (risk and state, as the High risk page reads it), then the tick.
    const QString rowValue =
        UtilityGrantRow::accessibilityValue(parts.row->grant(), parts.row->stateBadge()->state());
    Accessibility::setElement(parts.button, UtilityGrantRow::accessibilityLabel(parts.row->grant()),
                              tr("%1, %2").arg(rowValue, ticked ? tr("Selected") : tr("Not selected")),
                              QAccessible::ListItem);
    Accessibility::setChecked(parts.button, ticked);
}

void UtilityGrantView::onRowClicked(const QString &grantID)
{
    if (!m_rows.value(grantID).row)
        return;
    m_model.setSelectedGrantID(grantID);
    toggleTick(grantID);
}

void UtilityGrantView::toggleTick(const QString &grantID)
{
    const auto grant = std::find_if(m_grants.cbegin(), m_grants.cend(),
                                    [&grantID](const Grant &listed) { return listed.id() == grantID; });
    if (grant == m_grants.cend())
        return;
    const QString key = grant->journalKey();
    if (m_reviewSelection.contains(key))
        m_reviewSelection.remove(key);
    else
        m_reviewSelection.insert(key);
    showTicks();
}

void UtilityGrantView::onListSelectionChanged()
{
    m_model.setSelectedGrantID(ListCursor::selectedID(*m_list));
}

void UtilityGrantView::onSelectAll()
{
    if (m_reviewSelection == m_reviewKeys)
        m_reviewSelection.clear();
    else
        m_reviewSelection = m_reviewKeys;
    showTicks();
}

void UtilityGrantView::onMarkReviewed()
{
    QList<Grant> ticked;
    for (const Grant &grant : std::as_const(m_grants)) {
        if (m_reviewSelection.contains(grant.journalKey()))
            ticked.append(grant);
    }
    // When the model refuses or fails, the ticks stay for another try; it publishes why.
    if (m_model.markExpected(ticked))
        m_reviewSelection.clear();
    showTicks();
}
