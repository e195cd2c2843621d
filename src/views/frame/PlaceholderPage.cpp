#include "views/frame/PlaceholderPage.h"

#include "model/AppModel.h"
#include "views/components/PlainLabel.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PlaceholderPage::PlaceholderPage(const QString &title, const QString &symbol, QWidget *parent)
    : QWidget(parent), m_title(title)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addStretch(1);
    auto *icon = new SymbolView(symbol, Style::color(StyleColor::Tertiary), 40, this);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(plainLabel(title, TextStyle::Title2, QFont::DemiBold, StyleColor::Secondary, this), 0,
                      Qt::AlignHCenter);
    column->addStretch(1);
}

OverviewPlaceholder::OverviewPlaceholder(AppModel &model, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(new SymbolView(u"lock.shield"_s, Style::color(StyleColor::Accent), 48, this), 0,
                      Qt::AlignHCenter);
    column->addWidget(
        plainLabel(tr("Overview"), TextStyle::Title2, QFont::DemiBold, StyleColor::Primary, this), 0,
        Qt::AlignHCenter);
    auto *open = new QPushButton(tr("Open Full View"), this);
    open->setFlat(true);
    open->setCursor(Qt::PointingHandCursor);
    QPalette palette = open->palette();
    palette.setColor(QPalette::ButtonText, Style::color(StyleColor::Accent));
    open->setPalette(palette);
    column->addWidget(open, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(open, &QPushButton::clicked, this, [&model] { model.setIsFullView(true); });
}
