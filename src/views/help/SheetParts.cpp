#include "views/help/SheetParts.h"

#include "views/components/Accessibility.h"
#include "views/components/Buttons.h"
#include "views/components/PlainLabel.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace {

// Sheet buttons have no mnemonics: an ampersand in a title is shown as it is.
QString literally(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

namespace SheetParts {

void prepare(QDialog *sheet, const QString &title, QSize size)
{
    sheet->setWindowTitle(title);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setFixedSize(size);
}

QLabel *title(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, TextStyle::Title2, QFont::DemiBold, StyleColor::Primary, parent);
    label->setWordWrap(true);
    Accessibility::setElement(label, text, {}, QAccessible::Heading);
    return label;
}

QLabel *intro(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, TextStyle::Callout, StyleColor::Secondary, parent);
    label->setWordWrap(true);
    return label;
}

QPushButton *closingButton(const QString &text, QWidget *parent)
{
    auto *closing = new QPushButton(literally(text), parent);
    closing->setDefault(true);
    makeProminent(closing);
    return closing;
}

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *other = new QPushButton(literally(text), parent);
    // A focused auto-default button would take Return from the closing button.
    other->setAutoDefault(false);
    return other;
}

} // namespace SheetParts
