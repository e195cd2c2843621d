#include "views/extensions/ExtensionDetailPane.h"

#include "model/AppModel.h"
#include "model/GrantGroups.h"
#include "platform/InvisibleCharacters.h"
#include "views/components/AppIcon.h"
#include "views/components/Buttons.h"
#include "views/components/Divider.h"
#include "views/components/EmptySelection.h"
#include "views/components/PlainLabel.h"
#include "views/components/SectionLabel.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"
#include "views/extensions/ExtensionRow.h"
#include "views/extensions/ExtensionRowCursor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int spacing = 16;
constexpr int padding = 18;
constexpr int headerSpacing = 12;
constexpr int headerTextSpacing = 4;
constexpr int headerIconSide = 30;

} // namespace

ExtensionDetailPane::ExtensionDetailPane(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    m_emptySelection = new EmptySelection(tr("Select an extension"), m_stack);
    m_stack->addWidget(m_emptySelection);

    m_scroll = new QScrollArea(m_stack);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    m_header = new QHBoxLayout;
    m_header->setSpacing(headerSpacing);
    auto *headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(headerTextSpacing);
    m_title = plainLabel(QString(), TextStyle::Title3, QFont::DemiBold, StyleColor::Primary, content);
    m_title->setWordWrap(true);
    m_subtitle = plainLabel(QString(), TextStyle::Callout, StyleColor::Secondary, content);
    m_subtitle->setWordWrap(true);
    headerTexts->addWidget(m_title);
    headerTexts->addWidget(m_subtitle);
    m_header->addLayout(headerTexts, 1);
    column->addLayout(m_header);

    m_manage = new QPushButton(literalButtonText(tr("Manage in Login Items & Extensions")), content);
    setButtonSymbol(m_manage, u"arrow.up.forward.app"_s, Style::color(StyleColor::Primary));
    column->addWidget(m_manage, 0, Qt::AlignLeft);
    column->addWidget(divider(Qt::Horizontal, content));
    m_caption = new SectionLabel(QString(), content);
    column->addWidget(m_caption);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(spacing);
    column->addLayout(m_rowsLayout);
    column->addStretch(1);
    m_scroll->setWidget(content);
    m_stack->addWidget(m_scroll);
    m_cursor = new ExtensionRowCursor(*m_scroll, this);

    connect(m_manage, &QPushButton::clicked, this, [this] { m_model.openLoginItemsExtensions(); });
    refresh();
}

QString ExtensionDetailPane::countCaption(qsizetype count, ExtensionGrouping grouping)
{
    const QString word = grouping == ExtensionGrouping::byApp ? u"extension"_s : u"app"_s;
    return u"%1 %2%3"_s.arg(count).arg(word, count == 1 ? QString() : u"s"_s);
}

void ExtensionDetailPane::refresh()
{
    const std::optional<ExtensionGroup> group = m_model.selectedExtensionGroup();
    if (!group) {
        m_stack->setCurrentWidget(m_emptySelection);
        return;
    }
    showGroup(*group);
    m_stack->setCurrentWidget(m_scroll);
}

QList<ExtensionRow *> ExtensionDetailPane::rows() const
{
    QList<ExtensionRow *> result;
    for (int index = 0; index < m_rowsLayout->count(); ++index) {
        if (auto *row = qobject_cast<ExtensionRow *>(m_rowsLayout->itemAt(index)->widget()))
            result << row;
    }
    return result;
}

ExtensionRow *ExtensionDetailPane::rowsTabStop() const
{
    return m_cursor->tabStop();
}

void ExtensionDetailPane::showGroup(const ExtensionGroup &group)
{
    const ExtensionGrouping grouping = m_model.extensionGrouping();
    showHeaderIcon(group);
    const QString title = InvisibleCharacters::escaped(group.title);
    const QString subtitle = InvisibleCharacters::escaped(group.subtitle);
    if (m_title->text() != title)
        m_title->setText(title);
    if (m_subtitle->text() != subtitle)
        m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!group.subtitle.isEmpty());
    m_caption->setText(countCaption(group.items.size(), grouping));
    showRows(group, grouping);
    // Another group starts at its top; the same group keeps its scroll position.
    if (m_shownGroupID != group.id) {
        m_shownGroupID = group.id;
        m_scroll->verticalScrollBar()->setValue(0);
    }
}

void ExtensionDetailPane::showHeaderIcon(const ExtensionGroup &group)
{
    if (m_icon && m_iconPath == group.iconPath && m_iconSymbol == group.symbol) {
        refreshIfRefreshable(m_icon); // the app may have gone, or come back
        return;
    }
    delete m_icon;
    m_icon = nullptr;
    m_iconPath = group.iconPath;
    m_iconSymbol = group.symbol;
    QWidget *content = m_scroll->widget();
    if (group.iconPath) {
        m_icon = new AppIcon(group.iconPath, content);
        m_icon->setFixedSize(headerIconSide, headerIconSide);
    } else if (group.symbol) {
        auto *symbol = new SymbolView(*group.symbol, Style::color(StyleColor::Accent),
                                      Style::pixelSize(TextStyle::Title2) + 3, content);
        symbol->setFixedWidth(headerIconSide);
        m_icon = symbol;
    }
    if (m_icon)
        m_header->insertWidget(0, m_icon, 0, Qt::AlignTop);
}

void ExtensionDetailPane::showRows(const ExtensionGroup &group, ExtensionGrouping grouping)
{
    // Rows carry the grouping they were built under: another grouping builds every row anew.
    if (m_rowsGrouping != grouping) {
        removeRows(m_rows);
        m_rows.clear();
        m_rowsGrouping = grouping;
    }
    QHash<QString, ExtensionRow *> kept;
    QList<ExtensionRow *> ordered;
    ordered.reserve(group.items.size());
    QWidget *content = m_scroll->widget();
    for (const InstalledExtension &ext : group.items) {
        ExtensionRow *row = m_rows.take(ext.id);
        if (row) {
            row->setExtension(ext);
        } else {
            row = new ExtensionRow(
                ext, grouping, m_model.workspace(), [model = &m_model] { model->openLoginItemsExtensions(); },
                content);
        }
        kept.insert(ext.id, row);
        ordered << row;
    }
    removeRows(m_rows);
    m_rows = kept;

    // Put the rows in the group's order, moving only the ones out of place.
    for (int index = 0; index < ordered.size(); ++index) {
        QLayoutItem *item = m_rowsLayout->itemAt(index);
        if (item && item->widget() == ordered.at(index))
            continue;
        m_rowsLayout->removeWidget(ordered.at(index));
        m_rowsLayout->insertWidget(index, ordered.at(index));
    }
    m_cursor->setRows(ordered);
}

void ExtensionDetailPane::removeRows(const QHash<QString, ExtensionRow *> &rows)
{
    // Hidden first: a row that had the focus hands it to the control around the rows, the detail, rather
    // than Qt to whatever control comes next.
    for (ExtensionRow *row : rows) {
        m_rowsLayout->removeWidget(row);
        row->hide();
        delete row;
    }
}
