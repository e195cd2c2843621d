#include "views/trusted/FullyTrustAppPicker.h"

#include "model/AppModel.h"
#include "model/GrantGroups.h"
#include "platform/InvisibleCharacters.h"
#include "views/components/Accessibility.h"
#include "views/components/AppIcon.h"
#include "views/components/AppNameElision.h"
#include "views/components/Divider.h"
#include "views/components/ElidedLabel.h"
#include "views/components/FocusRing.h"
#include "views/components/PlainLabel.h"
#include "views/components/ReadingOrder.h"
#include "views/components/SearchField.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int searchPadding = 8;
constexpr int searchSpacing = 6;
/// How much farther out than usual the search's ring is drawn at its leading and trailing edges.
constexpr int searchRingClearance = 3;
constexpr int emptyMinimumHeight = 90;
constexpr int emptySidePadding = 12;
constexpr QMargins rowPadding{10, 5, 10, 5};
constexpr int rowSpacing = 8;
constexpr int iconSide = 22;

} // namespace

FullyTrustCandidateRow::FullyTrustCandidateRow(const FullyTrustCandidate &candidate, QWidget *parent)
    : QAbstractButton(parent), m_key(candidate.key)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(rowPadding);
    layout->setSpacing(rowSpacing);
    m_icon = new AppIcon(candidate.path, this);
    m_icon->setFixedSize(iconSide, iconSide);
    layout->addWidget(m_icon);
    m_name = new ElidedLabel(InvisibleCharacters::escaped(candidate.name),
                             appNameElideMode(candidate.name, candidate.key, candidate.path), this);
    m_name->setFont(Style::font(TextStyle::Body));
    layout->addWidget(m_name, 1);
    auto *plus =
        new SymbolView(u"plus.circle.fill"_s,
                       Style::markColor(StyleColor::Green, palette().color(QPalette::Window), palette()),
                       Style::pixelSize(TextStyle::Body) + 3, this);
    Accessibility::hide(plus);
    layout->addWidget(plus);
    // The whole rectangle takes the click, the spacer between the name and the plus included.
    for (QWidget *part : {static_cast<QWidget *>(m_icon), static_cast<QWidget *>(m_name),
                          static_cast<QWidget *>(plus)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    Accessibility::setElement(this, m_name->text(), {}, QAccessible::Button);
}

void FullyTrustCandidateRow::keyPressEvent(QKeyEvent *event)
{
    // Return adds the app as Space does, as in a list whose row the keys have reached.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void FullyTrustCandidateRow::setCandidate(const FullyTrustCandidate &candidate)
{
    const QString name = InvisibleCharacters::escaped(candidate.name);
    m_name->setText(name);
    m_name->setElideMode(appNameElideMode(candidate.name, candidate.key, candidate.path));
    m_icon->setPath(candidate.path);
    if (accessibleName() != name)
        Accessibility::setElement(this, name, {}, QAccessible::Button);
}

QString FullyTrustCandidateRow::name() const
{
    return m_name->text();
}

QSize FullyTrustCandidateRow::sizeHint() const
{
    return layout()->sizeHint();
}

void FullyTrustCandidateRow::paintEvent(QPaintEvent *)
{
    // A plain button: no bezel, only the press shows (the keyboard focus has the shared ring).
    if (!isDown())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Style::color(StyleColor::Separator, palette()));
}

FullyTrustAppPicker::FullyTrustAppPicker(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setFixedSize(fixedSize);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The magnifier and the field, ringed together while the field has the keyboard's focus, the ring
    // clear of the magnifier and the text.
    auto *searchBox = new QWidget(this);
    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->setSpacing(searchSpacing);
    auto *magnifier = new SymbolView(u"magnifyingglass"_s, Style::color(StyleColor::Secondary, palette()),
                                     Style::pixelSize(TextStyle::Body), searchBox);
    Accessibility::hide(magnifier);
    searchRow->addWidget(magnifier);
    m_search = new QLineEdit(searchBox);
    m_search->setFrame(false);
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->setStyleSheet(u"QLineEdit { background: transparent; }"_s);
    m_search->setFont(Style::font(TextStyle::Body));
    m_search->setPlaceholderText(tr("Search apps"));
    m_search->setAccessibleName(tr("Search apps to fully trust"));
    searchRow->addWidget(m_search, 1);
    searchBox->setFocusProxy(m_search);
    searchBox->setProperty(FocusRing::aroundProxyProperty, true);
    searchBox->setProperty(FocusRing::marginsProperty,
                           QVariant::fromValue(QMargins(-searchRingClearance, 0, -searchRingClearance, 0)));
    auto *searchPadded = new QVBoxLayout;
    searchPadded->setContentsMargins(searchPadding, searchPadding, searchPadding, searchPadding);
    searchPadded->addWidget(searchBox);
    column->addLayout(searchPadded);
    connect(m_search, &QLineEdit::textEdited, this, &FullyTrustAppPicker::onSearchEdited);
    connect(m_search, &QLineEdit::returnPressed, this, &FullyTrustAppPicker::onSearchReturn);
    // Escape empties the search first, as in every search of the window; the next one closes the popover.
    SearchField::clearTextOnEscape(m_search, [this] { onSearchEdited(QString()); });

    column->addWidget(divider(Qt::Horizontal, this));

    m_body = new QStackedWidget(this);
    column->addWidget(m_body, 1);

    auto *emptyPage = new QWidget(m_body);
    auto *emptyColumn = new QVBoxLayout(emptyPage);
    emptyColumn->setContentsMargins(emptySidePadding, 0, emptySidePadding, 0);
    m_empty = plainLabel(QString(), TextStyle::Callout, StyleColor::Secondary, emptyPage);
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(emptyMinimumHeight);
    emptyColumn->addWidget(m_empty);
    // The search field stays where it is while the list comes and goes.
    emptyColumn->addStretch(1);
    m_body->addWidget(emptyPage);

    m_scroll = new QScrollArea(m_body);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from the search straight to the rows, which bring themselves into view; a row that leaves
    // with the focus (its app added) hands it back to the search.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    ReadingOrder::setFocusHeir(m_scroll, m_search);
    auto *rowsWidget = new QWidget(m_scroll);
    m_rowLayout = new QVBoxLayout(rowsWidget);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_rowLayout->addStretch(1);
    m_scroll->setWidget(rowsWidget);
    m_scroll->viewport()->setAutoFillBackground(false);
    rowsWidget->setAutoFillBackground(false);
    m_body->addWidget(m_scroll);

    refresh();
}

void FullyTrustAppPicker::refresh()
{
    QList<FullyTrustCandidate> candidates = m_model.fullyTrustableApps();
    // The search is used as typed, and only names are searched.
    if (!m_searchText.isEmpty()) {
        candidates.removeIf([this](const FullyTrustCandidate &candidate) {
            return !candidate.name.contains(m_searchText, Qt::CaseInsensitive);
        });
    }

    QSet<QString> listed;
    for (const FullyTrustCandidate &candidate : std::as_const(candidates))
        listed.insert(candidate.key);
    for (auto row = m_rows.begin(); row != m_rows.end();) {
        if (listed.contains(row.key())) {
            ++row;
            continue;
        }
        m_rowLayout->removeWidget(*row);
        (*row)->hide();
        (*row)->deleteLater();
        row = m_rows.erase(row);
    }
    for (int index = 0; index < candidates.size(); ++index) {
        const FullyTrustCandidate &candidate = candidates.at(index);
        FullyTrustCandidateRow *row = m_rows.value(candidate.key);
        if (row) {
            row->setCandidate(candidate);
            if (m_rowLayout->indexOf(row) != index) {
                m_rowLayout->removeWidget(row);
                m_rowLayout->insertWidget(index, row);
            }
            continue;
        }
        row = new FullyTrustCandidateRow(candidate, m_scroll->widget());
        const QString key = candidate.key;
        connect(row, &QAbstractButton::clicked, this, [this, key] { m_model.makeFullyTrusted(key); });
        m_rows.insert(key, row);
        m_rowLayout->insertWidget(index, row);
        if (m_scroll->widget()->isVisible())
            row->show();
    }

    if (candidates.isEmpty()) {
        m_empty->setText(m_searchText.isEmpty() ? tr("No downloaded apps with permissions.") : tr("No matches."));
        m_body->setCurrentIndex(0);
    } else {
        m_body->setCurrentWidget(m_scroll);
    }
}

QLabel *FullyTrustAppPicker::emptyText() const
{
    return m_body->currentIndex() == 0 ? m_empty : nullptr;
}

QList<FullyTrustCandidateRow *> FullyTrustAppPicker::rows() const
{
    QList<FullyTrustCandidateRow *> shown;
    for (int index = 0; index < m_rowLayout->count(); ++index) {
        if (auto *row = qobject_cast<FullyTrustCandidateRow *>(m_rowLayout->itemAt(index)->widget()))
            shown.append(row);
    }
    return shown;
}

void FullyTrustAppPicker::onSearchReturn()
{
    // Return adds the one app the search has narrowed the list to; with more, the user picks a row.
    const QList<FullyTrustCandidateRow *> listed = rows();
    if (listed.size() != 1)
        return;
    listed.first()->click();
    // The search has found its app: it starts afresh for the next one, over the apps left, rather than
    // finding nothing.
    m_search->clear();
    onSearchEdited(QString());
}

void FullyTrustAppPicker::onSearchEdited(const QString &text)
{
    m_searchText = text;
    refresh();
}
