#include "views/review/RemovedGrantsNote.h"

#include "model/AppModel.h"
#include "platform/InvisibleCharacters.h"
#include "views/components/Accessibility.h"
#include "views/components/AppNameElision.h"
#include "views/components/Buttons.h"
#include "views/components/ElidedLabel.h"
#include "views/components/PlainLabel.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/RowButton.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int spacing = 6;
constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 10;
constexpr int headerSpacing = 10;
constexpr int disclosureSpacing = 7;
constexpr int listTopPadding = 6;
constexpr int rowSpacing = 8;
constexpr int rowTextSpacing = 1;
constexpr qreal fillOpacity = 0.06;

/// A symbol at the size of a text style's letters, in a fixed square.
SymbolView *textSymbol(const QString &name, const QColor &color, TextStyle style, QWidget *parent)
{
    const int size = Style::pixelSize(style) + 2;
    auto *symbol = new SymbolView(name, color, size, parent);
    symbol->setFixedSize(size, size);
    return symbol;
}

QString chevron(bool expanded)
{
    return expanded ? u"chevron.down"_s : u"chevron.right"_s;
}

/// The open list: it would show every row, and gives up room down to four rows' height, scrolling then.
class RemovedGrantsList final : public QScrollArea
{
public:
    explicit RemovedGrantsList(QWidget *parent) : QScrollArea(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }

    void setCount(qsizetype count)
    {
        if (count == m_count)
            return;
        m_count = count;
        updateGeometry();
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        return {QScrollArea::sizeHint().width(), int(RemovedGrantsNote::rowPitch * m_count)};
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return {QScrollArea::minimumSizeHint().width(), RemovedGrantsNote::listHeight(m_count)};
    }

private:
    qsizetype m_count = 0;
};

} // namespace

RemovedGrantsNote::RemovedGrantsNote(AppModel &model, QWidget *parent) : QFrame(parent), m_model(model)
{
    // As high as its content, or less where the window has less room: the open list gives way.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    // The open list reaches the trailing edge, so that its scroll bar takes the padding there; the rest
    // keeps the padding.
    column->setContentsMargins(horizontalPadding, verticalPadding, 0, verticalPadding);
    column->setSpacing(spacing);

    m_disclosure = new RowButton(this);
    auto *label = new QHBoxLayout(m_disclosure);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(disclosureSpacing);
    m_chevron = textSymbol(chevron(false), Style::chevronColor(), TextStyle::Caption2, m_disclosure);
    label->addWidget(m_chevron, 0, Qt::AlignVCenter);
    label->addWidget(
        textSymbol(u"minus.circle"_s, Style::color(StyleColor::Primary), TextStyle::Callout, m_disclosure), 0,
        Qt::AlignVCenter);
    m_summary = plainLabel(QString(), TextStyle::Callout, QFont::Medium, StyleColor::Primary, m_disclosure);
    label->addWidget(m_summary, 0, Qt::AlignVCenter);
    connect(m_disclosure, &QAbstractButton::clicked, this, &RemovedGrantsNote::toggleExpanded);

    m_markAll = makeSmallButton(tr("Mark All Reviewed"), this);
    quickHoverHelp(m_markAll, tr("Dismiss all removed-permission changes"), QuickHoverHelpPlacement::Below);
    // The keys of the rows on screen when the button was pressed; the model's answer needs no reply here.
    connect(m_markAll, &QPushButton::clicked, this, [this] { (void)m_model.markReviewed(m_removedKeys); });

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, horizontalPadding, 0);
    header->setSpacing(headerSpacing);
    header->addWidget(m_disclosure, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(m_markAll, 0, Qt::AlignVCenter);
    column->addLayout(header);

    QLabel *explanation =
        plainLabel(tr("These apps no longer hold this access. This commonly happens after an app update or "
                      "removal."),
                   TextStyle::Caption, StyleColor::Secondary, this);
    explanation->setWordWrap(true);
    explanation->setContentsMargins(0, 0, horizontalPadding, 0);
    column->addWidget(explanation);

    refresh();
}

RemovedGrantsNote::~RemovedGrantsNote() = default;

void RemovedGrantsNote::refresh()
{
    const QList<GrantSnapshotEntry> &removed = m_model.removedGrants();
    m_removedKeys.clear();
    for (const GrantSnapshotEntry &entry : removed)
        m_removedKeys.insert(entry.key);
    const QString text = summary(removed.size());
    if (m_summary->text() != text)
        m_summary->setText(text);
    m_chevron->setName(chevron(m_expanded));
    Accessibility::setElement(m_disclosure, text, m_expanded ? tr("Expanded") : tr("Collapsed"),
                              QAccessible::Button);
    showRows();
}

QString RemovedGrantsNote::summary(qsizetype count)
{
    return tr("%1 permission%2 removed since your last review").arg(count).arg(count == 1 ? u""_s : u"s"_s);
}

int RemovedGrantsNote::listHeight(qsizetype count)
{
    return int(std::min<qsizetype>(rowPitch * count, maximumListHeight));
}

QList<RemovedGrantRow *> RemovedGrantsNote::rows() const
{
    QList<RemovedGrantRow *> ordered;
    if (!m_rowsLayout)
        return ordered;
    for (int index = 0; index < m_rowsLayout->count(); ++index) {
        if (auto *row = qobject_cast<RemovedGrantRow *>(m_rowsLayout->itemAt(index)->widget()))
            ordered.append(row);
    }
    return ordered;
}

void RemovedGrantsNote::toggleExpanded()
{
    m_expanded = !m_expanded;
    refresh();
}

void RemovedGrantsNote::showRows()
{
    if (!m_expanded) {
        // Closed, the list is not kept.
        if (m_list) {
            delete m_list;
            m_list = nullptr;
            m_rowsLayout = nullptr;
            m_rows.clear();
        }
        return;
    }
    if (!m_list) {
        m_list = new RemovedGrantsList(this);
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->setWidgetResizable(true);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_list->viewport()->setAutoFillBackground(false);
        auto *content = new QWidget(m_list);
        content->setAutoFillBackground(false);
        m_rowsLayout = new QVBoxLayout(content);
        m_rowsLayout->setContentsMargins(0, listTopPadding, 0, 0);
        m_rowsLayout->setSpacing(spacing);
        m_rowsLayout->addStretch(1);
        m_list->setWidget(content);
        layout()->addWidget(m_list);
        placeRowsBesideScrollBar();
        connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this,
                &RemovedGrantsNote::placeRowsBesideScrollBar);
    }
    const QList<GrantSnapshotEntry> &removed = m_model.removedGrants();
    static_cast<RemovedGrantsList *>(m_list)->setCount(removed.size());

    // Rows are kept by key: gone ones are deleted, the others updated and put in the model's order.
    QHash<QString, RemovedGrantRow *> previous;
    previous.swap(m_rows);
    QWidget *content = m_list->widget();
    for (qsizetype index = 0; index < removed.size(); ++index) {
        const GrantSnapshotEntry &entry = removed.at(index);
        RemovedGrantRow *row = previous.take(entry.key);
        if (row) {
            row->setEntry(entry);
        } else {
            row = new RemovedGrantRow(m_model, entry, content);
        }
        m_rows.insert(entry.key, row);
        if (m_rowsLayout->indexOf(row) != index) {
            m_rowsLayout->removeWidget(row);
            m_rowsLayout->insertWidget(int(index), row);
        }
        row->show();
    }
    // Hidden first: a gone row whose button had the focus (its Mark Reviewed) hands it to the list.
    for (RemovedGrantRow *row : std::as_const(previous))
        row->hide();
    qDeleteAll(previous);
}

void RemovedGrantsNote::placeRowsBesideScrollBar()
{
    // The rows end where the note's padding starts, whether the scroll bar shows in that padding or not,
    // so their buttons stay in line with Mark All Reviewed as rows come and go.
    const QScrollBar *bar = m_list->verticalScrollBar();
    const bool scrolls = bar->maximum() > bar->minimum();
    const int barWidth = scrolls ? m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar) : 0;
    m_rowsLayout->setContentsMargins(0, listTopPadding, std::max(0, horizontalPadding - barWidth), 0);
}

void RemovedGrantsNote::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Style::withOpacity(Style::color(StyleColor::Secondary, palette()), fillOpacity));
}

RemovedGrantRow::RemovedGrantRow(AppModel &model, const GrantSnapshotEntry &entry, QWidget *parent)
    : QWidget(parent), m_entry(entry)
{
    // One line each, so a long name or path never pushes the button out of the note.
    m_title = new ElidedLabel({}, Qt::ElideRight, this);
    m_title->setFont(Style::font(TextStyle::Subheadline));
    setTextColor(m_title, StyleColor::Primary);
    m_identifier = new ElidedLabel({}, Qt::ElideMiddle, this);
    m_identifier->setFont(Style::font(TextStyle::Caption));
    setTextColor(m_identifier, StyleColor::Secondary);
    m_mark = makeSmallButton(tr("Mark Reviewed"), this);
    // A row and the spacing after it take one pitch of the list's height, so four rows fill the list
    // exactly and a fifth starts below its edge instead of showing cut.
    setFixedHeight(RemovedGrantsNote::rowPitch - spacing);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(rowTextSpacing);
    texts->addWidget(m_title);
    texts->addWidget(m_identifier);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(rowSpacing);
    row->addWidget(
        textSymbol(u"minus.circle.fill"_s, Style::color(StyleColor::Secondary), TextStyle::Caption, this), 0,
        Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(m_mark, 0, Qt::AlignVCenter);

    connect(m_mark, &QPushButton::clicked, this,
            [this, &model] { (void)model.markReviewed(QSet<QString>{m_entry.key}); });
    setEntry(entry);
}

void RemovedGrantRow::setEntry(const GrantSnapshotEntry &entry)
{
    m_entry = entry;
    m_title->setText(tr("%1 for %2")
                         .arg(InvisibleCharacters::escaped(entry.permission),
                              InvisibleCharacters::escaped(entry.appName)));
    // The app's name ends the title, so an identifier in its place keeps its tail here too.
    m_title->setElideMode(appNameElideMode(entry.appName, entry.identifier));
    m_identifier->setText(InvisibleCharacters::escaped(entry.identifier));
}
