#include "views/browse/AppGroupList.h"

#include "views/components/Accessibility.h"
#include "views/components/AppIconCache.h"
#include "views/components/ListCursor.h"
#include "views/components/ListRows.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/RiskBadge.h"
#include "views/components/RowHighlightDelegate.h"
#include "views/components/Style.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

/// Room around a row's content inside its item: the list's own insets.
constexpr int rowHorizontalInset = 10;
constexpr int rowVerticalInset = 3;
constexpr int selectionInset = 6;
constexpr int listVerticalMargin = 4;
/// Where a row holds its app key: the id `ListCursor` reads.
constexpr int keyRole = ListRows::idRole;

QRectF contentRect(const QRect &item)
{
    return QRectF(item).adjusted(rowHorizontalInset, rowVerticalInset, -rowHorizontalInset,
                                 -rowVerticalInset);
}

std::optional<QIcon> iconFor(const std::optional<QString> &path)
{
    AppIconCache *cache = AppIconCache::current();
    return cache ? cache->icon(path) : std::nullopt;
}

} // namespace

/// The rows by key, with each listed app's icon once a row has been drawn or asked about.
class AppGroupList::Model final : public QAbstractListModel
{
public:
    struct Entry
    {
        AppGroupRow row;
        std::optional<QIcon> icon;
        /// Whether `icon` holds what the cache gave for the row's path; until then the row is not drawn.
        bool iconFetched = false;
    };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_entries.size());
    }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_entries.size())
            return {};
        const AppGroupRow &row = m_entries.at(index.row()).row;
        switch (role) {
        case Qt::DisplayRole:
            return row.drawnTexts().join(u'\n');
        case Qt::AccessibleTextRole:
            return row.name;
        case Accessibility::valueRole:
            return row.accessibilityValue();
        case keyRole:
            return row.key;
        default:
            return {};
        }
    }

    [[nodiscard]] const Entry &entry(int row) const { return m_entries.at(row); }
    [[nodiscard]] int rowOf(const QString &key) const { return m_rowOfKey.value(key, -1); }
    [[nodiscard]] qsizetype size() const { return m_entries.size(); }

    void setRows(const QList<AppGroupRow> &rows)
    {
        QHash<QString, int> wanted;
        wanted.reserve(rows.size());
        for (int index = 0; index < rows.size(); ++index)
            wanted.insert(rows.at(index).key, index);

        removeUnwanted(wanted);
        if (!inWantedOrder(wanted))
            reorder(wanted);
        insertAndUpdate(rows);
        indexKeys();
    }

    /// Fetches the icons of rows `first` to `last` that have none fetched yet.
    void fetchIcons(int first, int last)
    {
        for (int row = std::max(first, 0); row <= last && row < m_entries.size(); ++row) {
            Entry &entry = m_entries[row];
            if (entry.iconFetched)
                continue;
            entry.icon = iconFor(entry.row.path);
            entry.iconFetched = true;
        }
    }

    /// Forgets every fetched icon: each row fetches its icon again when next drawn or asked about.
    void refreshIcons()
    {
        m_iconMemo.clear();
        for (Entry &entry : m_entries)
            entry.iconFetched = false;
    }

private:
    void removeUnwanted(const QHash<QString, int> &wanted)
    {
        // From the end, one run of neighbouring rows at a time.
        int row = int(m_entries.size()) - 1;
        while (row >= 0) {
            if (wanted.contains(m_entries.at(row).row.key)) {
                --row;
                continue;
            }
            const int last = row;
            while (row > 0 && !wanted.contains(m_entries.at(row - 1).row.key))
                --row;
            beginRemoveRows({}, row, last);
            for (int gone = row; gone <= last; ++gone) {
                const Entry &leaving = m_entries.at(gone);
                if (leaving.iconFetched)
                    m_iconMemo.insert(leaving.row.key, {leaving.row.path, leaving.icon});
            }
            m_entries.remove(row, last - row + 1);
            endRemoveRows();
            --row;
        }
    }

    [[nodiscard]] bool inWantedOrder(const QHash<QString, int> &wanted) const
    {
        int previous = -1;
        for (const Entry &entry : m_entries) {
            const int position = wanted.value(entry.row.key);
            if (position < previous)
                return false;
            previous = position;
        }
        return true;
    }

    /// Puts the kept rows in the wanted order, telling the view where each went.
    void reorder(const QHash<QString, int> &wanted)
    {
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        QList<int> order(m_entries.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return wanted.value(m_entries.at(a).row.key) < wanted.value(m_entries.at(b).row.key);
        });
        QList<int> newRowOf(m_entries.size());
        QList<Entry> sorted;
        sorted.reserve(m_entries.size());
        for (int position = 0; position < order.size(); ++position) {
            newRowOf[order.at(position)] = position;
            sorted.append(m_entries.at(order.at(position)));
        }
        m_entries = std::move(sorted);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &old : before)
            after.append(index(newRowOf.at(old.row())));
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    /// With the kept rows in order, adds the new ones in runs and redraws the rows whose values changed.
    void insertAndUpdate(const QList<AppGroupRow> &rows)
    {
        QSet<QString> kept;
        kept.reserve(m_entries.size());
        for (const Entry &entry : std::as_const(m_entries))
            kept.insert(entry.row.key);
        int position = 0;
        while (position < rows.size()) {
            if (kept.contains(rows.at(position).key)) {
                Entry &entry = m_entries[position];
                if (entry.row != rows.at(position)) {
                    const bool pathChanged = entry.row.path != rows.at(position).path;
                    entry.row = rows.at(position);
                    if (pathChanged)
                        remember(entry);
                    Q_EMIT dataChanged(index(position), index(position));
                }
                ++position;
                continue;
            }
            int end = position;
            while (end < rows.size() && !kept.contains(rows.at(end).key))
                ++end;
            beginInsertRows({}, position, end - 1);
            for (int row = position; row < end; ++row)
                remember(*m_entries.insert(row, Entry{rows.at(row), std::nullopt, false}));
            endInsertRows();
            position = end;
        }
    }

    /// Gives a row the icon fetched for its app before, while its path is the same; else none fetched, so
    /// it is fetched when the row is first drawn. Decoding the icons of hundreds of rows that may never
    /// come into view would cost far more than the list.
    void remember(Entry &entry)
    {
        const auto memo = m_iconMemo.constFind(entry.row.key);
        entry.iconFetched = memo != m_iconMemo.cend() && memo->path == entry.row.path;
        entry.icon = entry.iconFetched ? memo->icon : std::nullopt;
    }

    void indexKeys()
    {
        m_rowOfKey.clear();
        m_rowOfKey.reserve(m_entries.size());
        for (int row = 0; row < m_entries.size(); ++row)
            m_rowOfKey.insert(m_entries.at(row).row.key, row);
    }

    struct IconMemo
    {
        std::optional<QString> path;
        std::optional<QIcon> icon;
    };

    QList<Entry> m_entries;
    QHash<QString, int> m_rowOfKey;
    /// Icons of apps whose rows went since the last `refreshIcons`, for when they come back.
    QHash<QString, IconMemo> m_iconMemo;
};

/// Draws a row from its values; the selected one on a rounded accent fill.
class AppGroupList::Delegate final : public QStyledItemDelegate
{
public:
    Delegate(const Model &model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!index.isValid() || index.row() >= m_model.size())
            return;
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            paintRowHighlight(*painter, option.rect, option.palette, selectionInset);
        const Model::Entry &entry = m_model.entry(index.row());
        entry.row.paint(*painter, contentRect(option.rect), entry.icon, option.palette, selected);
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {0, AppGroupRow::height() + 2 * rowVerticalInset};
    }

private:
    const Model &m_model;
};

/// A see-through patch laid over the seal or badge under the pointer, carrying its hover help. It
/// takes no clicks or wheel turns of its own: they go on to the list.
class AppGroupList::HoverSpot final : public QWidget
{
public:
    explicit HoverSpot(QWidget *viewport) : QWidget(viewport)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        Accessibility::hide(this);
        help = quickHoverHelp(this, QString(), QuickHoverHelpPlacement::Below);
        hide();
    }

    QuickHoverHelp *help = nullptr;
};

AppGroupList::AppGroupList(QWidget *parent) : QListView(parent)
{
    m_model = new Model(this);
    setModel(m_model);
    setItemDelegate(new Delegate(*m_model, this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // One height for every row keeps the layout of hundreds of rows cheap.
    setUniformItemSizes(true);
    setViewportMargins(0, listVerticalMargin, 0, listVerticalMargin);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    m_spot = new HoverSpot(viewport());
    Accessibility::readRowsFromModel(this);
    ListCursor::follow(*this);
}

AppGroupList::~AppGroupList() = default;

void AppGroupList::setRows(const QList<AppGroupRow> &rows)
{
    // Rows that go take their selection with them: no choice of the user's.
    const bool wasShowing = std::exchange(m_showingSelection, true);
    m_spot->hide();
    m_model->setRows(rows);
    m_showingSelection = wasShowing;
}

QList<AppGroupRow> AppGroupList::rows() const
{
    QList<AppGroupRow> all;
    all.reserve(m_model->size());
    for (int row = 0; row < m_model->size(); ++row)
        all.append(m_model->entry(row).row);
    return all;
}

QStringList AppGroupList::keys() const
{
    QStringList all;
    all.reserve(m_model->size());
    for (int row = 0; row < m_model->size(); ++row)
        all.append(m_model->entry(row).row.key);
    return all;
}

std::optional<AppGroupRow> AppGroupList::row(const QString &key) const
{
    const int row = m_model->rowOf(key);
    return row < 0 ? std::nullopt : std::optional(m_model->entry(row).row);
}

QRect AppGroupList::rowRect(const QString &key) const
{
    const int row = m_model->rowOf(key);
    return row < 0 ? QRect() : visualRect(m_model->index(row));
}

bool AppGroupList::showsIcon(const QString &key) const
{
    const int row = m_model->rowOf(key);
    if (row < 0)
        return false;
    // What the row draws when it comes into view.
    m_model->fetchIcons(row, row);
    return m_model->entry(row).icon.has_value();
}

void AppGroupList::showSelection(const std::optional<QString> &key)
{
    const int row = key ? m_model->rowOf(*key) : -1;
    ListCursor::showSelection(*this, row < 0 ? QModelIndex() : m_model->index(row));
}

std::optional<QString> AppGroupList::selectedKey() const
{
    return ListCursor::selectedID(*this);
}

void AppGroupList::refreshIcons()
{
    m_model->refreshIcons();
    viewport()->update();
}

std::unique_ptr<QMenu> AppGroupList::buildMenu(const QString &key) const
{
    auto menu = std::make_unique<QMenu>();
    if (m_menuFill)
        m_menuFill(*menu, key);
    return menu;
}

QuickHoverHelp *AppGroupList::hoverHelp() const
{
    return m_spot->isVisible() ? m_spot->help : nullptr;
}

void AppGroupList::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    placeHoverSpot(event->position().toPoint());
}

void AppGroupList::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    QListView::mouseReleaseEvent(event);
    // A click on the row already shown as selected (the first row while none is stored) picks it too.
    if (event->button() == Qt::LeftButton && index.isValid() && selectionModel()->isSelected(index))
        Q_EMIT selectedByUser(index.data(keyRole).toString());
}

void AppGroupList::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    if (!m_spot->underMouse())
        m_spot->hide();
}

void AppGroupList::paintEvent(QPaintEvent *event)
{
    // The rows about to be drawn fetch their icons now, so the painting itself reads nothing.
    const QRect area = event->rect();
    const QModelIndex first = indexAt(area.topLeft());
    if (first.isValid()) {
        const QModelIndex last = indexAt(area.bottomLeft());
        m_model->fetchIcons(first.row(), last.isValid() ? last.row() : int(m_model->size()) - 1);
    }
    QListView::paintEvent(event);
}

void AppGroupList::scrollContentsBy(int dx, int dy)
{
    m_spot->hide();
    QListView::scrollContentsBy(dx, dy);
}

void AppGroupList::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QListView::selectionChanged(selected, deselected);
    if (!m_showingSelection)
        Q_EMIT selectedByUser(selectedKey());
}

void AppGroupList::placeHoverSpot(const QPoint &position)
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid()) {
        m_spot->hide();
        return;
    }
    const AppGroupRow &row = m_model->entry(index.row()).row;
    const AppGroupRow::Parts parts = row.layout(contentRect(visualRect(index)));
    QRectF part;
    QString text;
    if (parts.seal.contains(position)) {
        part = parts.seal;
        text = AppGroupRow::trustedHelp();
    } else if (parts.badge.contains(position)) {
        part = parts.badge;
        text = riskBandLook(row.band).explanation;
    }
    if (text.isEmpty()) {
        m_spot->hide();
        return;
    }
    m_spot->help->setText(text);
    m_spot->setGeometry(part.toAlignedRect());
    m_spot->show();
}

void AppGroupList::contextMenuEvent(QContextMenuEvent *event)
{
    // The keyboard's requests come at the selected row (`KeyboardContextMenu::forList`), in the viewport's
    // coordinates as clicks do.
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid() || !m_menuFill)
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menuFill(*menu, index.data(keyRole).toString());
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(viewport()->mapToGlobal(event->pos()));
}
