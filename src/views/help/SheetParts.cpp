#include "views/help/SheetParts.h"

#include "views/components/Accessibility.h"
#include "views/components/Buttons.h"
#include "views/components/Divider.h"
#include "views/components/PlainLabel.h"
#include "views/components/ScreenFit.h"
#include "views/help/HelpTexts.h"
#include "views/help/OnboardingPoint.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace SheetParts {

void prepare(QDialog *sheet, const QString &title, QSize size)
{
    sheet->setWindowTitle(title);
    sheet->setWindowModality(Qt::WindowModal);
    // No larger than the screen, however large the scale factor.
    sheet->setFixedSize(ScreenFit::bounded(size, sheet));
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

QVBoxLayout *headedColumn(QDialog *sheet, const QString &titleText, const QString &introText)
{
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto *header = new QVBoxLayout;
    header->setSpacing(6);
    header->addWidget(title(titleText, sheet));
    header->addWidget(intro(introText, sheet));
    column->addLayout(header);
    column->addWidget(divider(Qt::Horizontal, sheet));
    return column;
}

QList<OnboardingPoint *> addPoints(QBoxLayout *layout, const QList<HelpPoint> &points, QWidget *parent)
{
    QList<OnboardingPoint *> rows;
    for (const HelpPoint &point : points) {
        auto *row = new OnboardingPoint(point, parent);
        rows.append(row);
        layout->addWidget(row);
    }
    return rows;
}

QPushButton *closingButton(const QString &text, QWidget *parent)
{
    auto *closing = new QPushButton(literalButtonText(text), parent);
    closing->setDefault(true);
    makeProminent(closing);
    return closing;
}

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *other = new QPushButton(literalButtonText(text), parent);
    // A focused auto-default button would take Return from the closing button.
    other->setAutoDefault(false);
    return other;
}

} // namespace SheetParts
