#include "views/frame/FDAEmptyState.h"

#include "model/AppModel.h"
#include "views/components/Accessibility.h"
#include "views/components/Buttons.h"
#include "views/components/CentredText.h"
#include "views/components/PlainLabel.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int spacing = 12;
constexpr int lockSize = 34;
constexpr int maximumTextWidth = 440;
constexpr int sideMargin = 32;
constexpr int spaceAboveButton = 2;
constexpr int spaceAbovePromises = 10;
constexpr int promiseSpacing = 18;
constexpr int promiseSymbolSpacing = 4;
constexpr int promiseSymbolSize = 11;

/// A symbol before a caption, as one small label.
QWidget *promise(const QString &symbol, const QString &text, QWidget *parent)
{
    auto *item = new QWidget(parent);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(promiseSymbolSpacing);
    row->addWidget(new SymbolView(symbol, Style::color(StyleColor::Secondary), promiseSymbolSize, item), 0,
                   Qt::AlignVCenter);
    row->addWidget(plainLabel(text, TextStyle::Caption, StyleColor::Secondary, item), 0, Qt::AlignVCenter);
    return item;
}

} // namespace

FDAEmptyState::FDAEmptyState(AppModel &model, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(spacing);
    column->addStretch(1);

    column->addWidget(new SymbolView(u"lock.shield"_s, Style::color(StyleColor::Secondary), lockSize, this),
                      0, Qt::AlignHCenter);

    const QString heading = tr("Nothing to show yet");
    QLabel *title = plainLabel(heading, TextStyle::Headline, StyleColor::Primary, this);
    Accessibility::setElement(title, heading, {}, QAccessible::Heading);
    column->addWidget(title, 0, Qt::AlignHCenter);

    QLabel *explanation =
        plainLabel(tr("Reading macOS permission records needs Full Disk Access. Granting it fills "
                      "in Apps, Permissions, Review, and Trusted. App Identity works without it."),
                   TextStyle::Body, StyleColor::Secondary, this);
    column->addLayout(centredTextRow(explanation, maximumTextWidth, sideMargin));

    // Extra space goes into margins: a spacer item would add the column's spacing twice.
    m_open = new QPushButton(tr("Open Full Disk Access"), this);
    m_open->setAutoDefault(false);
    makeProminent(m_open);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, spaceAboveButton, 0, 0);
    buttonRow->addWidget(m_open, 0, Qt::AlignHCenter);
    column->addLayout(buttonRow);
    connect(m_open, &QPushButton::clicked, this, [&model] { model.openFullDiskAccessSettings(); });

    column->addWidget(plainLabel(tr("After granting it, quit and reopen Tessivo."), TextStyle::Caption,
                                 StyleColor::Tertiary, this),
                      0, Qt::AlignHCenter);

    auto *promises = new QHBoxLayout;
    promises->setContentsMargins(0, spaceAbovePromises, 0, 0);
    promises->setSpacing(promiseSpacing);
    promises->addStretch(1);
    promises->addWidget(promise(u"hand.raised.fill"_s, tr("Read-only"), this));
    promises->addWidget(promise(u"lock.shield"_s, tr("Permission data stays on your Mac"), this));
    promises->addWidget(promise(u"arrow.uturn.backward"_s, tr("Revoke anytime"), this));
    promises->addStretch(1);
    column->addLayout(promises);

    column->addStretch(1);
}
