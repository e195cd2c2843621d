#include "views/browse/DetailView.h"

#include "model/AppModel.h"
#include "model/GrantActions.h"
#include "model/ShortDate.h"
#include "platform/InvisibleCharacters.h"
#include "views/browse/JournalEditor.h"
#include "views/browse/RawGrantDetails.h"
#include "views/components/Buttons.h"
#include "views/components/Divider.h"
#include "views/components/EmptySelection.h"
#include "views/components/HeaderView.h"
#include "views/components/PlainLabel.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/SelectableElidedLine.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int contentPadding = 18;
constexpr int contentSpacing = 16;
constexpr int actionSpacing = 8;
constexpr int factSpacing = 8;
constexpr int explanationTopPadding = 2;
constexpr int largeButtonHeight = 30;

QPushButton *actionButton(const QString &title, const QString &symbol, QWidget *parent)
{
    QPushButton *button = makeSmallButton(title, parent);
    setButtonSymbol(button, symbol, button->palette().color(QPalette::ButtonText));
    return button;
}

} // namespace

DetailView::DetailView(AppModel &model, std::optional<UtilityReviewAction> reviewAction, QWidget *parent)
    : QWidget(parent), m_model(model), m_reviewAction(reviewAction)
{
    m_empty = new EmptySelection(u"Select a change"_s, this);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(contentPadding, contentPadding, contentPadding, contentPadding);
    column->setSpacing(contentSpacing);

    const Grant none;
    m_header = new HeaderView(none, false, false, content);
    column->addWidget(m_header);

    m_review = new QPushButton(tr("Mark Reviewed"), content);
    m_review->setAutoDefault(false);
    m_review->setFont(Style::font(TextStyle::Body));
    m_review->setMinimumHeight(largeButtonHeight);
    m_review->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    makeProminent(m_review);
    setButtonSymbol(m_review, u"checkmark.circle"_s, Style::color(StyleColor::White));
    if (m_reviewAction)
        quickHoverHelp(m_review, reviewHelp(*m_reviewAction), QuickHoverHelpPlacement::Below);
    m_review->hide();
    column->addWidget(m_review);
    connect(m_review, &QPushButton::clicked, this, &DetailView::onReview);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(actionSpacing);
    m_reveal = actionButton(tr("Show app in Finder"), u"folder"_s, content);
    m_disable = actionButton(tr("Disable"), u"minus.circle"_s, content);
    setButtonTextColor(m_disable, StyleColor::Red);
    setButtonSymbol(m_disable, u"minus.circle"_s, Style::color(StyleColor::Red, m_disable->palette()));
    m_settings = actionButton(tr("Remove in Settings"), u"arrow.up.forward.app"_s, content);
    actions->addWidget(m_reveal);
    actions->addWidget(m_disable);
    actions->addWidget(m_settings);
    actions->addStretch(1);
    column->addLayout(actions);
    connect(m_reveal, &QPushButton::clicked, this, &DetailView::onReveal);
    connect(m_disable, &QPushButton::clicked, this, &DetailView::onDisable);
    connect(m_settings, &QPushButton::clicked, this, &DetailView::onSettings);

    column->addWidget(divider(Qt::Horizontal, content));

    auto *facts = new QVBoxLayout;
    facts->setSpacing(factSpacing);
    for (const QString &label :
         {u"Permission"_s, u"Risk"_s, u"State"_s, u"Target"_s, u"Modified"_s, u"File"_s, u"Path"_s}) {
        auto *row = new InfoRow(label, {}, content);
        facts->addWidget(row);
        m_facts.append(row);
    }
    m_target = infoRow(u"Target"_s);
    m_path = infoRow(u"Path"_s);
    m_explanation = plainLabel({}, TextStyle::Callout, StyleColor::Secondary, content);
    m_explanation->setWordWrap(true);
    m_explanation->setContentsMargins(0, explanationTopPadding, 0, 0);
    facts->addWidget(m_explanation);
    column->addLayout(facts);

    column->addWidget(divider(Qt::Horizontal, content));
    m_journal = new JournalEditor(m_model, none, content);
    column->addWidget(m_journal);
    column->addWidget(divider(Qt::Horizontal, content));
    m_raw = new RawGrantDetails(none, content);
    column->addWidget(m_raw);
    // The content keeps to the top when the pane is taller than it.
    column->addStretch(1);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidget(content);

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_scroll);

    refresh();
}

DetailView::~DetailView() = default;

std::optional<Grant> DetailView::selectedGrant(const AppModel &model)
{
    const std::optional<QString> &selected = model.selectedGrantID();
    if (!selected)
        return std::nullopt;
    for (const Grant &grant : model.result().grants) {
        if (grant.id() == *selected)
            return grant;
    }
    return std::nullopt;
}

QString DetailView::reviewHelp(UtilityReviewAction action)
{
    switch (action) {
    case UtilityReviewAction::acknowledgeChanges:
        return u"Mark this permission expected and acknowledge its change; the macOS permission is unchanged"_s;
    case UtilityReviewAction::markExpected:
        return u"Complete this permission review while preserving its note"_s;
    }
    Q_UNREACHABLE();
}

InfoRow *DetailView::infoRow(const QString &label) const
{
    for (InfoRow *row : m_facts) {
        if (row->label() == label)
            return row;
    }
    return nullptr;
}

void DetailView::refresh()
{
    const std::optional<Grant> grant = selectedGrant(m_model);
    if (!grant) {
        m_grant.reset();
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    showGrant(*grant);
    m_stack->setCurrentWidget(m_scroll);
}

bool DetailView::showsReviewButton(const Grant &grant) const
{
    if (!m_reviewAction)
        return false;
    switch (*m_reviewAction) {
    case UtilityReviewAction::acknowledgeChanges:
        return m_model.changeMarkers().contains(grant.journalKey());
    case UtilityReviewAction::markExpected:
        return m_model.permissionNeedsReview(grant);
    }
    return false;
}

void DetailView::showGrant(const Grant &grant)
{
    m_grant = grant;
    m_header->setGrant(grant, false, false);
    m_review->setVisible(showsReviewButton(grant));

    const bool missing = m_model.isMissingAppOrFile(grant);
    const bool disables = !missing && m_model.canResetPermission(grant);
    m_reveal->setVisible(m_model.canReveal(grant));
    m_disable->setVisible(disables);
    m_settings->setVisible(!disables);

    infoRow(u"Permission"_s)->setValue(InvisibleCharacters::escaped(grant.permission));
    infoRow(u"Risk"_s)->setValue(displayName(grant.riskBand()));
    infoRow(u"State"_s)->setValue(capitalizedWords(grant.state));
    m_target->setValue(grant.automationTarget
                           ? InvisibleCharacters::escaped(grant.automationTarget->bestDisplayName())
                           : QString());
    m_target->setVisible(grant.automationTarget.has_value());
    infoRow(u"Modified"_s)->setValue(shortDate(grant.lastModified));
    infoRow(u"File"_s)->setValue(missing ? u"Missing"_s : u"Present"_s);
    m_path->setValue(InvisibleCharacters::escaped(grant.app.path.value_or(QString())));
    m_path->setVisible(grant.app.path.has_value());
    if (m_explanation->text() != grant.explanation)
        m_explanation->setText(grant.explanation);

    if (m_journal->grant() == grant)
        m_journal->refresh();
    else
        m_journal->setGrant(grant);
    m_raw->setGrant(grant);
}

void DetailView::onReview()
{
    if (m_grant)
        (void)m_model.markExpected({*m_grant});
}

void DetailView::onReveal()
{
    if (m_grant)
        m_model.revealInFinder(*m_grant);
}

void DetailView::onDisable()
{
    if (!m_grant)
        return;
    const Grant grant = *m_grant;
    m_model.setSelectedGrantID(grant.id());
    m_model.setPendingAction(PendingGrantAction{PendingGrantAction::Kind::resetPermission, grant});
}

void DetailView::onSettings()
{
    if (m_grant)
        m_model.openPermissionSettings(m_grant->service);
}

InfoRow::InfoRow(const QString &label, const QString &value, QWidget *parent) : QWidget(parent)
{
    m_label = plainLabel(label, TextStyle::Callout, StyleColor::Secondary, this);
    m_label->setFixedWidth(labelWidth);
    m_label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_value = new SelectableElidedLine(value, this);
    m_value->setFont(Style::font(TextStyle::Callout));
    m_value->setTextColor(StyleColor::Primary);
    m_value->setAccessibleName(label);
    // The label's text sits on the value's baseline: same font, moved down as far as the value's text.
    m_label->setContentsMargins(0, m_value->textTop(), 0, 0);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_label, 0, Qt::AlignTop);
    row->addWidget(m_value, 1, Qt::AlignTop);
}

QString InfoRow::label() const
{
    return m_label->text();
}

QString InfoRow::value() const
{
    return m_value->text();
}

void InfoRow::setValue(const QString &value)
{
    m_value->setWholeText(value);
}
