#include "views/help/LearnView.h"

#include "model/AppModel.h"
#include "views/components/Accessibility.h"
#include "views/components/Divider.h"
#include "views/components/PlainLabel.h"
#include "views/components/RowButton.h"
#include "views/components/Symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int listMargin = 16;
constexpr int disclosureWidth = 12;
constexpr int labelSpacing = 6;

SymbolView *fixedSymbol(const QString &name, const QColor &color, int size, QWidget *parent)
{
    auto *symbol = new SymbolView(name, color, size, parent);
    symbol->setFixedSize(size, size);
    return symbol;
}

} // namespace

LearnRow::LearnRow(const LearnTopic &topic, QWidget *parent) : QWidget(parent), m_topic(topic)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new RowButton(this);
    auto *label = new QHBoxLayout(m_header);
    label->setContentsMargins(0, 4, 0, 4);
    label->setSpacing(labelSpacing);
    m_disclosure = fixedSymbol(u"chevron.right"_s, Style::chevronColor(), disclosureWidth, m_header);
    label->addWidget(m_disclosure);
    const int symbolSize = Style::pixelSize(TextStyle::Subheadline) + 4;
    label->addWidget(fixedSymbol(topic.icon, Style::color(StyleColor::Secondary), symbolSize, m_header));
    label->addWidget(
        plainLabel(topic.title, TextStyle::Subheadline, QFont::Medium, StyleColor::Primary, m_header));
    label->addStretch(1);
    column->addWidget(m_header);

    m_body = plainLabel(topic.body, TextStyle::Callout, StyleColor::Secondary, this);
    m_body->setWordWrap(true);
    // Under the title, clear of the disclosure chevron: 4 above and 4 on the trailing side.
    m_body->setContentsMargins(disclosureWidth + labelSpacing, 4, 4, 4);
    m_body->hide();
    column->addWidget(m_body);

    Accessibility::setElement(m_header, topic.title, {}, QAccessible::Button);
    setExpanded(false);
    connect(m_header, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
}

void LearnRow::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_disclosure->setName(expanded ? u"chevron.down"_s : u"chevron.right"_s);
    m_body->setVisible(expanded);
    Accessibility::setValue(m_header, expanded ? tr("Expanded") : tr("Collapsed"));
    Accessibility::setHint(m_header,
                           expanded ? tr("Collapses this explanation") : tr("Expands this explanation"));
}

LearnView::LearnView(AppModel &model, const AppConfig::Switches &edition, QWidget *parent) : QWidget(parent)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(listMargin, 12, listMargin, 12);
    header->setSpacing(6);
    const QString title = tr("Learn");
    QLabel *titleLabel = plainLabel(title, TextStyle::Title3, QFont::DemiBold, StyleColor::Primary, this);
    Accessibility::setElement(titleLabel, title, {}, QAccessible::Heading);
    header->addWidget(titleLabel);
    QLabel *subtitle = plainLabel(tr("Plain-English background on the permissions Tessivo shows and what an "
                                     "app's signature does and doesn't tell you."),
                                  TextStyle::Subheadline, StyleColor::Secondary, this);
    subtitle->setWordWrap(true);
    header->addWidget(subtitle);
    page->addLayout(header);
    page->addWidget(divider(Qt::Horizontal, this));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(true);
    QPalette background = content->palette();
    background.setColor(QPalette::Window, Style::color(StyleColor::ControlBackground, background));
    content->setPalette(background);
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(listMargin, 4, listMargin, 12);
    list->setSpacing(0);

    const std::pair<QString, const QList<LearnTopic> *> sections[] = {
        {tr("High-risk permissions"), &HelpTexts::learnPermissions()},
        {tr("Identity & code signing"), &HelpTexts::learnTrust()},
        {tr("Managing access"), &HelpTexts::learnManaging(edition)},
    };
    for (const auto &[sectionTitle, topics] : sections) {
        addSection(list, sectionTitle);
        for (const LearnTopic &topic : *topics) {
            auto *row = new LearnRow(topic, content);
            m_rows.append(row);
            list->addWidget(row);
        }
    }

    addSection(list, tr("Coverage"));
    m_coverageRow = new RowButton(content);
    auto *coverage = new QHBoxLayout(m_coverageRow);
    coverage->setContentsMargins(0, 4, 0, 4);
    coverage->setSpacing(labelSpacing);
    const QString coverageTitle = tr("What Tessivo can and can't see");
    coverage->addWidget(fixedSymbol(u"info.circle"_s, Style::color(StyleColor::Primary),
                                    Style::pixelSize(TextStyle::Subheadline) + 4, m_coverageRow));
    coverage->addWidget(
        plainLabel(coverageTitle, TextStyle::Subheadline, QFont::Medium, StyleColor::Primary, m_coverageRow));
    coverage->addStretch(1);
    coverage->addWidget(fixedSymbol(u"chevron.right"_s, Style::chevronColor(),
                                    Style::pixelSize(TextStyle::Caption), m_coverageRow));
    Accessibility::setElement(m_coverageRow, coverageTitle, {}, QAccessible::Button);
    list->addWidget(m_coverageRow);
    list->addStretch(1);
    connect(m_coverageRow, &QAbstractButton::clicked, this, [&model] { model.setIsShowingCoverage(true); });

    scroll->setWidget(content);
    page->addWidget(scroll, 1);
}

void LearnView::addSection(QLayout *list, const QString &title)
{
    QWidget *host = list->parentWidget();
    QLabel *label = plainLabel(title, TextStyle::Subheadline, QFont::DemiBold, StyleColor::Secondary, host);
    label->setContentsMargins(0, 12, 0, 4);
    Accessibility::setElement(label, title, {}, QAccessible::Heading);
    m_sectionHeaders.append(label);
    list->addWidget(label);
}
