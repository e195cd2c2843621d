#include "views/extensions/ExtensionsInfoPopover.h"

#include "views/components/PlainLabel.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int padding = 16;
constexpr int spacing = 12;
constexpr int labelIconSpacing = 6;

QLabel *paragraph(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, TextStyle::Callout, StyleColor::Secondary, parent);
    label->setWordWrap(true);
    return label;
}

/// A symbol and a text side by side, the text in the primary colour.
QWidget *symbolLabel(const QString &symbol, const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(labelIconSpacing);
    const int side = Style::pixelSize(TextStyle::Callout) + 2;
    layout->addWidget(new SymbolView(symbol, Style::color(StyleColor::Primary), side, row));
    QLabel *label = plainLabel(text, TextStyle::Callout, QFont::Medium, StyleColor::Primary, row);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

ExtensionsInfoPopover::ExtensionsInfoPopover(QWidget *anchor) : PopoverFrame(anchor)
{
    setFixedWidth(fixedWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addWidget(plainLabel(tr("About this list"), TextStyle::Headline, StyleColor::Primary, this));
    column->addWidget(paragraph(
        tr("The same extensions as System Settings ▸ Login Items & Extensions, gathered from across macOS."),
        this));
    column->addWidget(symbolLabel(u"minus.circle"_s, tr("Why some may be missing"), this));
    column->addWidget(paragraph(
        tr("A few extension kinds use mechanisms with no clean registry, such as legacy Spotlight importers, "
           "so "
           "they may not show. macOS also hides some of its own extensions in each category. We mirror that "
           "behavior, but a handful of system or internal extensions can still appear here, so this list may "
           "run slightly longer than Settings."),
        this));
    column->addWidget(symbolLabel(u"eye"_s, tr("Read-only"), this));
    column->addWidget(
        paragraph(tr("Tessivo shows whether each is enabled but doesn't change it. Turn extensions "
                     "on or off in Login Items & Extensions."),
                  this));
}
