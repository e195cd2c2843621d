#include "views/components/FormSection.h"

#include "views/components/PlainLabel.h"
#include "views/components/Style.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int boxRadius = 8;
constexpr QMargins rowMargins{10, 8, 10, 8};
constexpr int captionSpacing = 3;
constexpr int headerSpacing = 6;
constexpr int sectionSpacing = 18;
constexpr QMargins formMargins{20, 10, 20, 20};

/// The rounded box of a section, on the control background with a hairline border.
class SectionBox final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Style::color(StyleColor::Separator, palette()), 1));
        painter.setBrush(Style::color(StyleColor::ControlBackground, palette()));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), boxRadius, boxRadius);
    }
};

/// The hairline between two rows, inset like the rows' content.
class RowDivider final : public QWidget
{
public:
    explicit RowDivider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect().adjusted(rowMargins.left(), 0, -rowMargins.right(), 0),
                         Style::color(StyleColor::Separator, palette()));
    }
};

} // namespace

QLabel *formCaption(const QString &text, QWidget *parent)
{
    QLabel *caption = plainLabel(text, TextStyle::Caption, StyleColor::Secondary, parent);
    // Before the wrapping, which adds the height-for-width flag to the policy.
    caption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return caption;
}

FormSection::FormSection(const QString &header, QWidget *parent) : QWidget(parent), m_header(header)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(headerSpacing);
    QLabel *title = plainLabel(header, TextStyle::Headline, StyleColor::Primary, this);
    title->setContentsMargins(rowMargins.left(), 0, 0, 0);
    column->addWidget(title);
    m_box = new SectionBox(this);
    m_rows = new QVBoxLayout(m_box);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    column->addWidget(m_box);
}

QWidget *FormSection::addRow(QWidget *leading, QWidget *trailing, const QString &caption)
{
    return insertRow(rowCount(), leading, trailing, caption);
}

QWidget *FormSection::insertRow(int position, QWidget *leading, QWidget *trailing, const QString &caption)
{
    auto *row = new QWidget(m_box);
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(rowMargins);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(captionSpacing);
    grid->setColumnStretch(1, 1);
    leading->setParent(row);
    // A leading widget that grows (a switch with its label) takes the width the trailing one leaves.
    if (leading->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag)
        grid->addWidget(leading, 0, 0, 1, trailing ? 2 : 3);
    else
        grid->addWidget(leading, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    if (trailing) {
        trailing->setParent(row);
        grid->addWidget(trailing, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (!caption.isEmpty())
        grid->addWidget(formCaption(caption, row), 1, 0, 1, 3);
    placeRow(row, position);
    return row;
}

void FormSection::removeRow(QWidget *row)
{
    if (m_rows->indexOf(row) < 0)
        return;
    unplaceRow(row);
    row->hide();
    row->deleteLater();
}

void FormSection::moveRow(QWidget *row, int position)
{
    if (m_rows->indexOf(row) < 0)
        return;
    unplaceRow(row);
    placeRow(row, position);
}

int FormSection::rowCount() const
{
    // Rows and the hairlines between them alternate.
    return (m_rows->count() + 1) / 2;
}

QWidget *FormSection::rowAt(int position) const
{
    if (position < 0 || position >= rowCount())
        return nullptr;
    return m_rows->itemAt(2 * position)->widget();
}

void FormSection::placeRow(QWidget *row, int position)
{
    const int rows = rowCount();
    position = std::clamp(position, 0, rows);
    // A row added to a section on screen shows at once, not at the layout's next turn.
    const auto insert = [this](int index, QWidget *widget) {
        m_rows->insertWidget(index, widget);
        if (m_box->isVisible() && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
            widget->show();
    };
    if (rows == 0) {
        insert(0, row);
    } else if (position == 0) {
        insert(0, row);
        insert(1, new RowDivider(m_box));
    } else {
        insert(2 * position - 1, new RowDivider(m_box));
        insert(2 * position, row);
    }
}

void FormSection::unplaceRow(QWidget *row)
{
    const int index = m_rows->indexOf(row);
    // The hairline above it, or below it for the first row.
    const int line = index > 0 ? index - 1 : (m_rows->count() > 1 ? 1 : -1);
    if (line >= 0) {
        QWidget *divider = m_rows->itemAt(line)->widget();
        m_rows->removeWidget(divider);
        divider->deleteLater();
    }
    m_rows->removeWidget(row);
}

QWidget *FormSection::addLabeledRow(const QString &label, QWidget *value)
{
    return addRow(plainLabel(label, TextStyle::Body, StyleColor::Primary), value);
}

QWidget *FormSection::addButtonRow(QWidget *button)
{
    button->setParent(m_box);
    button->setContentsMargins(rowMargins);
    placeRow(button, rowCount());
    return button;
}

GroupedForm::GroupedForm(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(this);
    content->setAutoFillBackground(false);
    m_sections = new QVBoxLayout(content);
    m_sections->setContentsMargins(formMargins);
    m_sections->setSpacing(sectionSpacing);
    m_sections->addStretch(1);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
}

void GroupedForm::addSection(FormSection *section)
{
    // Before the closing stretch, which keeps the sections at the top.
    m_sections->insertWidget(m_sections->count() - 1, section);
}
