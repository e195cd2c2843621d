#include "views/extensions/ExtensionListPane.h"

#include "model/AppModel.h"
#include "model/GrantGroups.h"
#include "platform/InvisibleCharacters.h"
#include "views/components/Divider.h"
#include "views/components/ListCursor.h"
#include "views/components/ListRows.h"
#include "views/components/PlainLabel.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/SegmentedControl.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"
#include "views/extensions/ExtensionGroupRow.h"
#include "views/extensions/ExtensionsInfoPopover.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int headerSpacing = 10;
constexpr int headerHorizontalPadding = 12;
constexpr int headerVerticalPadding = 8;
constexpr int emptySpacing = 8;
constexpr int infoSymbolSize = 16;
constexpr int rowHeight = 28;
constexpr int listTopPadding = 4;
constexpr int highlightInset = 8;
/// From the list's side to a row's content: the highlight's inset and the row's own padding.
constexpr int rowSideMargin = highlightInset + 6;
constexpr int noticeVerticalPadding = 8;
constexpr int noticeSpacing = 4;
constexpr int noticeSymbolSize = 12;
constexpr int noticeSymbolSpacing = 5;

} // namespace

ExtensionListPane::ExtensionListPane(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(headerHorizontalPadding, headerVerticalPadding, headerHorizontalPadding,
                               headerVerticalPadding);
    header->setSpacing(headerSpacing);
    // The segments show the groupings' raw values as they are.
    QStringList titles;
    for (const ExtensionGrouping grouping : allExtensionGroupings())
        titles << rawValue(grouping);
    m_picker = new SegmentedControl(titles, this);
    header->addWidget(m_picker);
    header->addStretch(1);
    m_count = plainLabel(QString(), TextStyle::Caption, StyleColor::Secondary, this);
    header->addWidget(m_count);
    m_infoButton = new QToolButton(this);
    m_infoButton->setAutoRaise(true);
    m_infoButton->setIcon(QIcon(Symbols::pixmap(u"info.circle"_s, infoSymbolSize,
                                                Style::color(StyleColor::Secondary), devicePixelRatioF())));
    m_infoButton->setIconSize(QSize(infoSymbolSize, infoSymbolSize));
    m_infoButton->setAccessibleName(tr("About this list"));
    m_infoButton->setCursor(Qt::PointingHandCursor);
    quickHoverHelp(m_infoButton, tr("About this list and its limits"), QuickHoverHelpPlacement::Below);
    header->addWidget(m_infoButton);
    column->addLayout(header);
    column->addWidget(divider(Qt::Horizontal, this));

    m_notice = new QFrame(this);
    m_notice->setAutoFillBackground(true);
    QPalette noticePalette = m_notice->palette();
    noticePalette.setColor(QPalette::Window, Style::color(StyleColor::ControlBackground, noticePalette));
    m_notice->setPalette(noticePalette);
    m_notice->setAccessibleName(tr("Sources that couldn't be read"));
    auto *noticeLines = new QVBoxLayout(m_notice);
    noticeLines->setContentsMargins(headerHorizontalPadding, noticeVerticalPadding, headerHorizontalPadding,
                                    noticeVerticalPadding);
    noticeLines->setSpacing(noticeSpacing);
    m_notice->hide();
    column->addWidget(m_notice);

    m_body = new QStackedWidget(this);
    m_empty = new QWidget(m_body);
    auto *empty = new QVBoxLayout(m_empty);
    empty->setSpacing(emptySpacing);
    empty->addStretch(1);
    auto *emptySymbol = new SymbolView(u"puzzlepiece.extension"_s, Style::color(StyleColor::Secondary),
                                       Style::pixelSize(TextStyle::LargeTitle), m_empty);
    empty->addWidget(emptySymbol, 0, Qt::AlignHCenter);
    m_emptyText = plainLabel(QString(), TextStyle::Body, StyleColor::Secondary, m_empty);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    empty->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    m_body->addWidget(m_empty);

    // The list on the list background, a little below the divider.
    QWidget *listFrame = ListRows::makeList(m_body, listTopPadding, highlightInset, m_list);
    m_list->setUniformItemSizes(true);
    m_body->addWidget(listFrame);
    column->addWidget(m_body, 1);

    connect(m_picker, &SegmentedControl::activated, this, &ExtensionListPane::onGroupingPicked);
    connect(m_infoButton, &QToolButton::clicked, this, &ExtensionListPane::toggleInfo);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &ExtensionListPane::onRowSelectionChanged);
    refresh();
}

void ExtensionListPane::refresh()
{
    m_picker->setCurrentIndex(static_cast<int>(allExtensionGroupings().indexOf(m_model.extensionGrouping())));
    const bool listed = !m_model.extensions().isEmpty();
    // The inventory comes apart from the grants, often after them: until it has come there is no count.
    const bool known = listed || (m_model.hasScanned() && m_model.hasExtensionInventory());
    m_count->setText(known ? QString::number(m_model.extensions().size()) : QString());
    showSourceProblems();
    if (!listed) {
        m_emptyText->setText(known ? tr("No app extensions found.") : tr("Scanning…"));
        m_body->setCurrentWidget(m_empty);
        return;
    }
    m_body->setCurrentWidget(m_list->parentWidget());
    showRows();
    showSelection();
}

ExtensionGroupRow *ExtensionListPane::row(int index) const
{
    QListWidgetItem *item = m_list->item(index);
    return item ? qobject_cast<ExtensionGroupRow *>(m_list->itemWidget(item)) : nullptr;
}

std::optional<QString> ExtensionListPane::highlightedGroupID() const
{
    if (m_body->currentWidget() == m_empty)
        return std::nullopt;
    return ListCursor::selectedID(*m_list);
}

void ExtensionListPane::onGroupingPicked(int index)
{
    const ExtensionGrouping grouping = allExtensionGroupings().value(index, ExtensionGrouping::byExtension);
    if (grouping == m_model.extensionGrouping())
        return;
    // Only the list resets the choice: the empty state leaves it alone.
    const bool listShown = m_body->currentWidget() != m_empty;
    m_model.setExtensionGrouping(grouping);
    if (listShown)
        m_model.setSelectedExtensionGroupID(std::nullopt);
}

void ExtensionListPane::onRowSelectionChanged()
{
    m_model.setSelectedExtensionGroupID(ListCursor::selectedID(*m_list));
    // A deselected list highlights the first row again at once.
    showSelection();
}

void ExtensionListPane::toggleInfo()
{
    if (m_showInfo) {
        m_infoPopover->dismiss();
        return;
    }
    if (!m_infoPopover) {
        m_infoPopover = new ExtensionsInfoPopover(m_infoButton);
        connect(m_infoPopover, &PopoverFrame::closed, this, [this] { m_showInfo = false; });
    }
    m_showInfo = true;
    m_infoPopover->present();
}

void ExtensionListPane::showRows()
{
    const QList<ExtensionGroup> groups = m_model.extensionGroups();
    QStringList ids;
    ids.reserve(groups.size());
    for (const ExtensionGroup &group : groups)
        ids << group.id;

    // A changed order of the remaining rows (a renamed app) builds the list anew.
    ListRows::sync(
        *m_list, ids,
        [this, &groups](int index) {
            row(index)->setGroup(groups.at(index));
            m_list->item(index)->setData(Qt::AccessibleTextRole,
                                         InvisibleCharacters::escaped(groups.at(index).title));
        },
        [this, &groups](int index) { insertRow(index, groups.at(index)); });
}

void ExtensionListPane::insertRow(int index, const ExtensionGroup &group)
{
    auto *item = new QListWidgetItem;
    item->setData(ListRows::idRole, group.id);
    // The row widget draws the item; assistive technology reads the item's own text.
    item->setData(Qt::AccessibleTextRole, InvisibleCharacters::escaped(group.title));
    item->setSizeHint(QSize(0, rowHeight));
    m_list->insertItem(index, item);
    auto *row = new ExtensionGroupRow(group);
    row->setContentsMargins(rowSideMargin, 0, rowSideMargin, 0);
    m_list->setItemWidget(item, row);
}

QStringList ExtensionListPane::sourceNoticeLines() const
{
    QStringList lines;
    for (const QLabel *label : m_notice->findChildren<QLabel *>()) {
        if (!label->isHidden())
            lines.append(label->text());
    }
    return lines;
}

void ExtensionListPane::showSourceProblems()
{
    const QList<ExtensionScanner::SourceProblem> &problems = m_model.extensionSourceProblems();
    if (problems == m_shownProblems)
        return;
    m_shownProblems = problems;
    QLayout *lines = m_notice->layout();
    while (QLayoutItem *item = lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ExtensionScanner::SourceProblem &problem : problems) {
        auto *line = new QWidget(m_notice);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(noticeSymbolSpacing);
        row->addWidget(new SymbolView(u"exclamationmark.triangle"_s,
                                      Style::color(StyleColor::Orange, palette()), noticeSymbolSize, line),
                       0, Qt::AlignTop);
        QLabel *text = plainLabel(tr("%1 couldn't be read: %2").arg(problem.source, problem.reason),
                                  TextStyle::Caption, StyleColor::Primary, line);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        lines->addWidget(line);
    }
    if (!problems.isEmpty()) {
        QLabel *consequence = plainLabel(tr("The list shows what the other sources found."),
                                         TextStyle::Caption, StyleColor::Secondary, m_notice);
        consequence->setWordWrap(true);
        lines->addWidget(consequence);
    }
    m_notice->setVisible(!problems.isEmpty());
}

void ExtensionListPane::showSelection()
{
    const std::optional<ExtensionGroup> selected = m_model.selectedExtensionGroup();
    ListCursor::showSelection(*m_list, selected ? std::optional(selected->id) : std::nullopt);
    for (int index = 0; index < m_list->count(); ++index) {
        if (ExtensionGroupRow *groupRow = row(index))
            groupRow->setHighlighted(m_list->item(index)->isSelected());
    }
}
