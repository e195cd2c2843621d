#include "views/components/SegmentedControl.h"

#include "views/components/Buttons.h"
#include "views/components/FocusRing.h"
#include "views/components/Style.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int trackPadding = 2;
constexpr int trackRadius = 6;

QString rgba(const QColor &color)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

} // namespace

SegmentedControl::SegmentedControl(const QStringList &titles, QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setObjectName(u"segmentedControl"_s);
    // One stop for Tab, ringed whole like the two-way switch; the arrow keys choose the segment.
    setFocusPolicy(Qt::TabFocus);
    setProperty(FocusRing::radiusProperty, trackRadius);
    const QPalette colors = palette();
    // A sunken track with the chosen segment raised on it, as the platform draws it. The chosen segment's
    // white hardly stands out from the track: its outline shows which one it is.
    const QColor track = Style::composited(Style::color(StyleColor::Separator, colors),
                                           Style::color(StyleColor::WindowBackground, colors));
    setStyleSheet(u"#segmentedControl { background: %1; border-radius: %5px; }"
                  "#segmentedControl QToolButton { border: 1px solid transparent; border-radius: 5px;"
                  " padding: 1px 10px; color: %2; background: transparent; }"
                  "#segmentedControl QToolButton:checked { background: %3; border-color: %4; }"_s.arg(
                      rgba(Style::color(StyleColor::Separator, colors)),
                      rgba(Style::color(StyleColor::Primary, colors)),
                      rgba(Style::color(StyleColor::ControlBackground, colors)),
                      rgba(Style::markColor(StyleColor::Tertiary, track, colors)),
                      QString::number(trackRadius)));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(trackPadding, trackPadding, trackPadding, trackPadding);
    row->setSpacing(0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    for (int index = 0; index < titles.size(); ++index) {
        auto *button = new QToolButton(this);
        button->setText(literalButtonText(titles.at(index)));
        button->setCheckable(true);
        button->setFont(Style::font(TextStyle::Body));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFocusPolicy(Qt::NoFocus);
        m_group->addButton(button, index);
        row->addWidget(button);
    }
    connect(m_group, &QButtonGroup::idClicked, this, &SegmentedControl::activated);
}

int SegmentedControl::count() const
{
    return static_cast<int>(m_group->buttons().size());
}

int SegmentedControl::currentIndex() const
{
    return m_group->checkedId();
}

void SegmentedControl::setCurrentIndex(int index)
{
    if (QAbstractButton *button = m_group->button(index); button && !button->isChecked())
        button->setChecked(true);
}

QAbstractButton *SegmentedControl::segment(int index) const
{
    return m_group->button(index);
}

void SegmentedControl::keyPressEvent(QKeyEvent *event)
{
    // Left and Right choose the neighbouring segment; past the end there is nothing more.
    const int key = event->key();
    if ((key != Qt::Key_Left && key != Qt::Key_Right) || (event->modifiers() & ~Qt::KeypadModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int next = currentIndex() + (key == Qt::Key_Right ? 1 : -1);
    if (QAbstractButton *button = segment(next))
        button->click();
    event->accept();
}
