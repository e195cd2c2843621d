#include "views/frame/SidebarView.h"

#include "model/AppModel.h"
#include "views/components/Accessibility.h"
#include "views/components/Capsule.h"
#include "views/components/ListCursor.h"
#include "views/components/PlainLabel.h"
#include "views/components/RowHighlightDelegate.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int pageRole = Qt::UserRole + 1;
constexpr int iconSize = 16;
constexpr int rowHeight = 26;
constexpr int headerIndent = 3;
constexpr int headerBottomPadding = 4;

struct Section
{
    const char *title;
    QList<SidebarItem> pages;
};

const QList<Section> &sections()
{
    static const QList<Section> all = {
        {QT_TRANSLATE_NOOP("SidebarView", "Audit"),
         {SidebarItem::securityCheckup, SidebarItem::apps, SidebarItem::permissions, SidebarItem::highRisk}},
        {QT_TRANSLATE_NOOP("SidebarView", "Review"), {SidebarItem::needsAttention, SidebarItem::trusted}},
        {QT_TRANSLATE_NOOP("SidebarView", "Reference"),
         {SidebarItem::extensions, SidebarItem::learn, SidebarItem::settings}},
    };
    return all;
}

/// A section's title, at the foot of its row.
QWidget *sectionHeader(const QString &title, QWidget *parent)
{
    QLabel *label = plainLabel(title, TextStyle::Caption, QFont::DemiBold, StyleColor::Secondary, parent);
    // On a list's viewport a label would draw in the list's text role.
    label->setForegroundRole(QPalette::WindowText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    label->setContentsMargins(headerIndent, 0, 0, headerBottomPadding);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    Accessibility::setElement(label, title, QString(), QAccessible::Heading);
    return label;
}

} // namespace

/// One page row: the page's symbol and title and, while work waits, a count badge. White on the selection.
class SidebarRow final : public QWidget
{
public:
    SidebarRow(SidebarItem page, QWidget *parent) : QWidget(parent), m_page(page)
    {
        // The list under the row takes the clicks and draws the selection.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 8, 0);
        row->setSpacing(7);
        m_symbol = new SymbolView(SidebarItems::icon(page), Style::color(StyleColor::Accent), iconSize, this);
        row->addWidget(m_symbol);
        m_title = plainLabel(SidebarItems::title(page), TextStyle::Body, StyleColor::Primary, this);
        // On a list's viewport a label would draw in the list's text role; the row sets WindowText.
        m_title->setForegroundRole(QPalette::WindowText);
        row->addWidget(m_title, 1);
        m_uncheckedMark = new SymbolView(u"exclamationmark.circle.fill"_s, Style::color(StyleColor::Orange),
                                         iconSize, this);
        m_uncheckedMark->hide();
        row->addWidget(m_uncheckedMark);
        m_badge = new CapsuleLabel(CapsuleSpec{}, this);
        m_badge->hide();
        row->addWidget(m_badge);
        Accessibility::setElement(this, SidebarItems::title(page), QString(), QAccessible::ListItem);
    }

    [[nodiscard]] int count() const { return m_count; }
    [[nodiscard]] const std::optional<QString> &changesUnchecked() const { return m_changesUnchecked; }

    /// `changesUnchecked`: why the changes the count would hold could not be checked.
    void update(int count, bool selected, const std::optional<QString> &changesUnchecked)
    {
        if (count == m_count && selected == m_selected && changesUnchecked == m_changesUnchecked)
            return;
        m_count = count;
        m_selected = selected;
        m_changesUnchecked = changesUnchecked;
        m_symbol->setColor(Style::color(selected ? StyleColor::White : StyleColor::Accent));
        // The mark alone says the changes could not be checked: on the sidebar (the row's window colour)
        // it takes the shade of orange that reads there.
        m_uncheckedMark->setColor(
            selected ? Style::color(StyleColor::White)
                     : Style::markColor(StyleColor::Orange, palette().color(QPalette::Window)));
        m_uncheckedMark->setVisible(changesUnchecked.has_value());
        if (selected) {
            QPalette palette = m_title->palette();
            palette.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
            m_title->setPalette(palette);
        } else {
            setTextColor(m_title, StyleColor::Primary);
        }
        if (count >= 1)
            m_badge->setSpec(badgeCapsule(QString::number(count), Style::color(StyleColor::Gray), selected));
        m_badge->setVisible(count >= 1);
        QStringList value;
        if (count == 1)
            value.append(SidebarView::tr("1 item needs attention"));
        else if (count > 1)
            value.append(SidebarView::tr("%1 items need attention").arg(count));
        if (changesUnchecked)
            value.append(SidebarView::tr("Changes since your last review couldn't be checked.") + u' '
                         + *changesUnchecked);
        Accessibility::setValue(this, value.join(u' '));
        Accessibility::setSelected(this, selected);
    }

private:
    SidebarItem m_page;
    SymbolView *m_symbol = nullptr;
    QLabel *m_title = nullptr;
    SymbolView *m_uncheckedMark = nullptr;
    CapsuleLabel *m_badge = nullptr;
    int m_count = -1;
    bool m_selected = false;
    std::optional<QString> m_changesUnchecked;
};

SidebarView::SidebarView(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setFixedWidth(fixedWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    m_list = new QListWidget(this);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setIconSize(QSize(iconSize, iconSize));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setItemDelegate(new RowHighlightDelegate(m_list));
    // A shade darker than the page, as a sidebar is, from edge to edge.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Style::color(StyleColor::WindowBackground, palette).darker(104));
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    setPalette(palette);
    setAutoFillBackground(true);
    m_list->setPalette(palette);
    layout->addWidget(m_list);

    const AppConfig::Switches &edition = m_model.edition();
    const QList<SidebarItem> visible =
        SidebarItems::visibleCases(edition.appStoreMode, edition.extensionsEnabled);
    for (const Section &section : sections()) {
        auto *header = new QListWidgetItem(tr(section.title), m_list);
        header->setFlags(Qt::NoItemFlags);
        header->setSizeHint(QSize(0, m_list->count() == 1 ? 20 : 28));
        m_list->setItemWidget(header, sectionHeader(header->text(), m_list));
        for (const SidebarItem page : section.pages) {
            if (!visible.contains(page))
                continue;
            // The item keeps the title for keyboard search; the row widget shows it.
            auto *item = new QListWidgetItem(SidebarItems::title(page), m_list);
            item->setData(pageRole, QVariant::fromValue(page));
            item->setSizeHint(QSize(0, rowHeight));
            auto *row = new SidebarRow(page, m_list);
            m_list->setItemWidget(item, row);
            m_rows.insert(page, row);
        }
    }
    // The keys pass over the section headers, as in the other lists.
    ListCursor::follow(*m_list);
    // Read as its row widgets: each page row is one element with its badge's meaning as the value.
    Accessibility::readRowsFromIndexWidgets(m_list);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &SidebarView::onRowSelected);
    // A click on the highlighted row changes no selection, yet it picks that page: "Review" stands for the
    // list of changes too.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (item && item->isSelected())
            pick(item->data(pageRole).value<SidebarItem>());
    });
    refresh();
}

QWidget *SidebarView::row(SidebarItem page) const
{
    return m_rows.value(page);
}

int SidebarView::badgeCount(SidebarItem page) const
{
    const SidebarRow *shown = m_rows.value(page);
    return shown ? qMax(shown->count(), 0) : 0;
}

std::optional<SidebarItem> SidebarView::selectedRow(SidebarItem viewMode)
{
    if (viewMode == SidebarItem::global)
        return std::nullopt;
    return viewMode == SidebarItem::recentChanges ? SidebarItem::needsAttention : viewMode;
}

int SidebarView::badgeCountFor(const AppModel &model, SidebarItem page)
{
    switch (page) {
    case SidebarItem::needsAttention:
        // A plain sum: a grant on two of the lists counts twice.
        return static_cast<int>(model.visiblePermissionAttentionCount() + model.reviewChangeCount() +
                                model.removedGrants().size());
    case SidebarItem::securityCheckup:
        return static_cast<int>(model.appsNeedingLook().size());
    default:
        return 0;
    }
}

void SidebarView::refresh()
{
    const QSignalBlocker blocker(m_list);
    const std::optional<SidebarItem> wanted = selectedRow(m_model.viewMode());
    QListWidgetItem *selected = nullptr;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        if (wanted && item->data(pageRole).isValid() && item->data(pageRole).value<SidebarItem>() == *wanted)
            selected = item;
    }
    if (selected) {
        m_list->setCurrentItem(selected);
        if (m_list->selectedItems() != QList<QListWidgetItem *>{selected}) {
            m_list->clearSelection();
            selected->setSelected(true);
        }
    } else {
        m_list->clearSelection();
    }
    const std::optional<QString> changesUnchecked = m_model.changesUncheckedReason();
    for (auto row = m_rows.cbegin(); row != m_rows.cend(); ++row) {
        row.value()->update(badgeCountFor(m_model, row.key()), wanted == row.key(),
                            row.key() == SidebarItem::needsAttention ? changesUnchecked : std::nullopt);
    }
}

bool SidebarView::showsChangesUnchecked(SidebarItem page) const
{
    const SidebarRow *shown = m_rows.value(page);
    return shown && shown->changesUnchecked();
}

void SidebarView::onRowSelected()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty() || !selected.first()->data(pageRole).isValid()) {
        // An emptied selection changes no page: the shown page's row stays highlighted.
        refresh();
        return;
    }
    pick(selected.first()->data(pageRole).value<SidebarItem>());
}

void SidebarView::pick(SidebarItem page)
{
    if (page == m_model.viewMode())
        return;
    // Selected at once, so the row's look does not wait for the model's round trip.
    for (auto row = m_rows.cbegin(); row != m_rows.cend(); ++row)
        row.value()->update(row.value()->count(), row.key() == page, row.value()->changesUnchecked());
    m_model.setViewMode(page);
}
