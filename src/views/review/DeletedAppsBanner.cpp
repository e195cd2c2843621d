#include "views/review/DeletedAppsBanner.h"

#include "model/AppModel.h"
#include "views/components/Buttons.h"
#include "views/components/PlainLabel.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int spacing = 10;
constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 10;
constexpr int symbolSize = 15;
constexpr qreal fillOpacity = 0.1;

} // namespace

DeletedAppsBanner::DeletedAppsBanner(AppModel &model, qsizetype count, QWidget *parent) : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(spacing);
    row->addWidget(new SymbolView(u"trash"_s, Style::color(StyleColor::Orange), symbolSize, this), 0,
                   Qt::AlignVCenter);
    m_message = plainLabel(QString(), TextStyle::Callout, StyleColor::Primary, this);
    m_message->setWordWrap(true);
    // The sentence takes the free width and wraps; the button stays at the trailing edge.
    row->addWidget(m_message, 1, Qt::AlignVCenter);
    m_remove = makeSmallButton(tr("How to remove…"), this);
    row->addWidget(m_remove, 0, Qt::AlignVCenter);

    connect(m_remove, &QPushButton::clicked, this, [&model] { model.setIsShowingCleanupHelp(true); });
    setCount(count);
}

void DeletedAppsBanner::setCount(qsizetype count)
{
    m_count = count;
    const QString text = message(count);
    if (m_message->text() != text)
        m_message->setText(text);
}

QString DeletedAppsBanner::message(qsizetype count)
{
    if (count == 1)
        return tr(
            "1 permission belongs to an app no longer on this Mac. Removing it takes a few manual steps "
            "because macOS doesn't let an app do it for you.");
    return tr("%1 permissions belong to apps no longer on this Mac. Removing them takes a few manual steps "
              "because macOS doesn't let an app do it for you.")
        .arg(count);
}

void DeletedAppsBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Style::withOpacity(Style::color(StyleColor::Orange, palette()), fillOpacity));
}
