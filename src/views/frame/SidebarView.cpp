#include "views/frame/SidebarView.h"

#include "model/AppModel.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int pageRole = Qt::UserRole + 1;
constexpr int iconSize = 16;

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

} // namespace

SidebarView::SidebarView(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setFixedWidth(fixedWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QListWidget(this);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setIconSize(QSize(iconSize, iconSize));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A shade darker than the page, as a sidebar is, from edge to edge.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Style::color(StyleColor::WindowBackground, palette).darker(104));
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    setPalette(palette);
    setAutoFillBackground(true);
    m_list->setPalette(palette);
    m_list->setStyleSheet(QStringLiteral("QListWidget { padding: 6px 8px; outline: 0; border: none; }"
                                         "QListWidget::item { padding: 4px 4px; border-radius: 5px; }"
                                         "QListWidget::item:selected { background: palette(highlight);"
                                         " color: palette(highlighted-text); }"));
    layout->addWidget(m_list);

    const QList<SidebarItem> visible = SidebarItems::visibleCases();
    const QColor iconColor = Style::color(StyleColor::Accent);
    for (const Section &section : sections()) {
        auto *header = new QListWidgetItem(tr(section.title), m_list);
        header->setFlags(Qt::NoItemFlags);
        header->setFont(Style::font(TextStyle::Caption, QFont::DemiBold));
        header->setForeground(Style::color(StyleColor::Secondary));
        for (const SidebarItem page : section.pages) {
            if (!visible.contains(page))
                continue;
            auto *row = new QListWidgetItem(SidebarItems::title(page), m_list);
            // White on the selection's accent, where the accent-tinted symbol would vanish.
            QIcon icon(Symbols::pixmap(SidebarItems::icon(page), iconSize, iconColor, devicePixelRatioF()));
            icon.addPixmap(Symbols::pixmap(SidebarItems::icon(page), iconSize,
                                           palette.color(QPalette::HighlightedText), devicePixelRatioF()),
                           QIcon::Selected);
            row->setIcon(icon);
            row->setData(pageRole, QVariant::fromValue(page));
        }
    }
    connect(m_list, &QListWidget::itemSelectionChanged, this, &SidebarView::onRowSelected);
    refresh();
}

std::optional<SidebarItem> SidebarView::selectedRow(SidebarItem viewMode)
{
    if (viewMode == SidebarItem::global)
        return std::nullopt;
    return viewMode == SidebarItem::recentChanges ? SidebarItem::needsAttention : viewMode;
}

void SidebarView::refresh()
{
    const QSignalBlocker blocker(m_list);
    const std::optional<SidebarItem> wanted = selectedRow(m_model.viewMode());
    m_list->clearSelection();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *row = m_list->item(i);
        if (wanted && row->data(pageRole).isValid() && row->data(pageRole).value<SidebarItem>() == *wanted) {
            m_list->setCurrentItem(row);
            row->setSelected(true);
        }
    }
}

void SidebarView::onRowSelected()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    // An empty selection leaves the page as it is.
    if (selected.isEmpty() || !selected.first()->data(pageRole).isValid())
        return;
    m_model.setViewMode(selected.first()->data(pageRole).value<SidebarItem>());
}
