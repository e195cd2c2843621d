#include "views/browse/RawGrantDetails.h"

#include "platform/InvisibleCharacters.h"
#include "platform/TextOrder.h"
#include "views/components/Accessibility.h"
#include "views/components/DrawnTexts.h"
#include "views/components/SelectableElidedLine.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int lineSpacing = 6;
constexpr int spaceAboveLines = 6;
constexpr int rowSpacing = 8;
constexpr int disclosureSymbolSize = 12;

/// The lines of `text` laid out in `width`, breaking inside a word that does not fit (a long column
/// name has no spaces).
QList<QTextLine> layOut(QTextLayout &layout, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<QTextLine> lines;
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        lines.append(line);
    }
    layout.endLayout();
    return lines;
}

/// The scroll area of the lines: as tall as they are, up to the cap.
class CappedScrollArea final : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        const int frame = 2 * frameWidth();
        return {content.width() + frame,
                std::min(content.height() + frame, RawGrantDetails::maximumAreaHeight)};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    bool event(QEvent *event) override
    {
        // The lines' layout changed (a row came or went): the height asked of the host changes with it.
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::event(event);
    }
};

} // namespace

/// A column name in its fixed-width column, wrapping anywhere when it is longer than the column.
class RawLabel final : public QWidget, public DrawnTexts
{
public:
    explicit RawLabel(QWidget *parent) : QWidget(parent)
    {
        setFont(Style::monospacedFont(TextStyle::Caption));
        setFixedWidth(RawDetailRow::labelWidth);
    }

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text, int top)
    {
        m_text = text;
        m_top = top;
        setAccessibleName(text);
        QTextLayout layout(m_text, font());
        qreal height = 0;
        for (const QTextLine &line : layOut(layout, width()))
            height += line.height();
        setFixedHeight(m_top + int(std::ceil(height)));
        update();
    }
    [[nodiscard]] QStringList drawnTexts() const override { return {m_text}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(Style::color(StyleColor::Secondary, palette()));
        QTextLayout layout(m_text, font());
        layOut(layout, width());
        layout.draw(&painter, QPointF(0, m_top));
    }

private:
    QString m_text;
    int m_top = 0;
};

QList<RawLine> rawLines(const Grant &grant)
{
    QList<RawLine> lines{
        {u"source"_s, grant.sourceDatabase},
        {u"service"_s, grant.service},
        {u"client"_s, grant.client},
        {u"client_type"_s, grant.clientType ? QString::number(*grant.clientType) : QString()},
        {u"identity_kind"_s, grant.identityKind},
        {u"app_path"_s, grant.app.path.value_or(QString())},
    };
    if (grant.automationTarget)
        lines.append({u"automation_target"_s, grant.automationTarget->bestIdentifier()});

    QList<RawLine> raw;
    raw.reserve(grant.raw.size());
    for (auto it = grant.raw.cbegin(); it != grant.raw.cend(); ++it)
        raw.append({it.key(), it.value()});
    // By code point, which differs from the map's UTF-16 order only beyond the basic plane.
    std::sort(raw.begin(), raw.end(), [](const RawLine &a, const RawLine &b) {
        return TextOrder::compareKeys(a.label, b.label) < 0;
    });
    lines.append(raw);
    // Every line but the fixed labels comes from the databases as it is.
    for (RawLine &line : lines) {
        line.label = InvisibleCharacters::escaped(line.label);
        line.value = InvisibleCharacters::escaped(line.value);
    }
    return lines;
}

RawGrantDetails::RawGrantDetails(const Grant &grant, QWidget *parent) : QWidget(parent)
{
    m_disclosure = new QToolButton(this);
    m_disclosure->setText(tr("Raw"));
    Accessibility::setElement(m_disclosure, tr("Raw"), {}, QAccessible::Button);
    m_disclosure->setFont(Style::font(TextStyle::Callout));
    m_disclosure->setAutoRaise(true);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setIconSize(QSize(disclosureSymbolSize, disclosureSymbolSize));
    connect(m_disclosure, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_lines = new QVBoxLayout(content);
    m_lines->setContentsMargins(0, spaceAboveLines, 0, 0);
    m_lines->setSpacing(lineSpacing);
    m_lines->addStretch(1);

    m_area = new CappedScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_area->viewport()->setAutoFillBackground(false);
    m_area->setWidget(content);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_disclosure, 0, Qt::AlignLeft);
    column->addWidget(m_area);

    setExpanded(false);
    setGrant(grant);
}

void RawGrantDetails::setExpanded(bool expanded)
{
    m_expanded = expanded;
    Accessibility::setValue(m_disclosure, expanded ? tr("expanded") : tr("collapsed"));
    m_disclosure->setIcon(
        QIcon(Symbols::pixmap(expanded ? u"chevron.down"_s : u"chevron.right"_s, disclosureSymbolSize,
                              Style::chevronColor(palette()), devicePixelRatioF())));
    m_area->setVisible(expanded);
}

void RawGrantDetails::setGrant(const Grant &grant)
{
    const QList<RawLine> lines = rawLines(grant);
    if (lines == m_shown)
        return;
    m_shown = lines;
    // Rows are reused in order; only the surplus is made or removed.
    while (m_rows.size() > lines.size())
        delete m_rows.takeLast();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i < m_rows.size()) {
            m_rows[i]->setLine(lines[i]);
        } else {
            auto *row = new RawDetailRow(lines[i]);
            m_lines->insertWidget(int(i), row);
            m_rows.append(row);
        }
    }
    m_area->updateGeometry();
}

RawDetailRow::RawDetailRow(const RawLine &line, QWidget *parent) : QWidget(parent)
{
    m_label = new RawLabel(this);
    m_value = new SelectableElidedLine({}, this);
    m_value->setFont(Style::monospacedFont(TextStyle::Caption));
    m_value->setTextColor(StyleColor::Primary);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(rowSpacing);
    row->addWidget(m_label, 0, Qt::AlignTop);
    row->addWidget(m_value, 1, Qt::AlignTop);
    setLine(line);
}

void RawDetailRow::setLine(const RawLine &line)
{
    // The label's first line sits on the value's baseline: the same font, moved down as far.
    m_label->setText(line.label, m_value->textTop());
    m_value->setAccessibleName(line.label);
    m_value->setWholeText(line.value.isEmpty() ? u"-"_s : line.value);
}

QString RawDetailRow::label() const
{
    return m_label->text();
}

QWidget *RawDetailRow::labelWidget() const
{
    return m_label;
}
