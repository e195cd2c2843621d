#include "views/components/Accessibility.h"
#include "views/components/Symbols.h"
#include "views/components/TwoOptionToggle.h"
#include "views/components/VisibleTexts.h"
#include "views/support/ViewsTestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

/// A shown window holding `content`, laid out.
struct Window
{
    QWidget window;
    QVBoxLayout *column = new QVBoxLayout(&window);

    Window() { window.resize(600, 400); }
    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }
};

QLabel *label(const QString &text, QWidget *parent = nullptr)
{
    auto *result = new QLabel(text, parent);
    result->setTextFormat(Qt::PlainText);
    return result;
}

QWidget *stack(const QStringList &texts)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    for (const QString &text : texts)
        layout->addWidget(label(text));
    layout->addStretch(1);
    return widget;
}

} // namespace

class tst_VisibleTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readingOrder_data();
    void readingOrder();
    void columnsAreReadWhole();
    void widgetKinds();
    void listRowsAndTheirWidgets();
    void hiddenAndScrolledOutAreLeftOut();
    void paintedTextsAsDrawn();
    void accessibilityLines();
    void reportAddsAnOpenSheet();
};

void tst_VisibleTexts::readingOrder_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addRow("left to right") << Qt::LeftToRight;
    // Mirrored layout, read from the right: the same order.
    QTest::addRow("right to left") << Qt::RightToLeft;
}

void tst_VisibleTexts::readingOrder()
{
    QFETCH(Qt::LayoutDirection, direction);
    Window window;
    window.window.setLayoutDirection(direction);
    auto *grid = new QGridLayout;
    grid->addWidget(label(u"Title"_s), 0, 0);
    grid->addWidget(label(u"Switch"_s), 0, 1, Qt::AlignRight);
    grid->addWidget(label(u"Below, leading"_s), 1, 0);
    grid->addWidget(label(u"Below, trailing"_s), 1, 1, Qt::AlignRight);
    window.column->addLayout(grid);
    window.column->addWidget(label(u"Footer"_s));
    window.show();
    QCOMPARE(VisibleTexts::texts(&window.window),
             (QStringList{u"Title"_s, u"Switch"_s, u"Below, leading"_s, u"Below, trailing"_s, u"Footer"_s}));
}

void tst_VisibleTexts::columnsAreReadWhole()
{
    Window window;
    window.column->addWidget(label(u"Header"_s));
    auto *split = new QSplitter;
    split->addWidget(stack({u"List one"_s, u"List two"_s}));
    split->addWidget(stack({u"Detail one"_s, u"Detail two"_s}));
    window.column->addWidget(split, 1);
    window.show();
    QCOMPARE(VisibleTexts::texts(&window.window),
             (QStringList{u"Header"_s, u"List one"_s, u"List two"_s, u"Detail one"_s, u"Detail two"_s}));
}

void tst_VisibleTexts::widgetKinds()
{
    Window window;
    window.column->addWidget(label(u"Plain <b>not bold</b>"_s));
    auto *rich = new QLabel(u"<b>Bold</b> words"_s);
    rich->setTextFormat(Qt::RichText);
    window.column->addWidget(rich);
    window.column->addWidget(label(u"First line\nSecond line"_s));
    window.column->addWidget(new QPushButton(u"&Open && Save"_s));
    window.column->addWidget(new QCheckBox(u"Hide trusted"_s));
    auto *empty = new QLineEdit;
    empty->setPlaceholderText(u"Search"_s);
    window.column->addWidget(empty);
    auto *typed = new QLineEdit(u"cam"_s);
    typed->setPlaceholderText(u"Not shown"_s);
    window.column->addWidget(typed);
    auto *password = new QLineEdit(u"secret"_s);
    password->setEchoMode(QLineEdit::Password);
    window.column->addWidget(password);
    auto *combo = new QComboBox;
    combo->addItems({u"By Extension"_s, u"By App"_s});
    combo->setCurrentIndex(1);
    window.column->addWidget(combo);
    window.show();

    QCOMPARE(VisibleTexts::texts(&window.window),
             (QStringList{u"Plain <b>not bold</b>"_s, u"Bold words"_s, u"First line"_s, u"Second line"_s,
                          u"Open & Save"_s, u"Hide trusted"_s, u"Search"_s, u"cam"_s, u"By App"_s}));
}

void tst_VisibleTexts::listRowsAndTheirWidgets()
{
    Window window;
    auto *list = new QListWidget;
    list->addItems({u"First row"_s, QString(), u"Third row"_s});
    list->setItemWidget(list->item(1), label(u"Row drawn by a widget"_s));
    for (int row = 0; row < 40; ++row)
        list->addItem(u"Far below %1"_s.arg(row));
    window.column->addWidget(list);
    window.show();

    const QStringList texts = VisibleTexts::texts(&window.window);
    QCOMPARE(texts.mid(0, 3), (QStringList{u"First row"_s, u"Row drawn by a widget"_s, u"Third row"_s}));
    // Only the rows in view.
    QVERIFY(texts.contains(u"Far below 0"_s));
    QVERIFY(!texts.contains(u"Far below 39"_s));
}

void tst_VisibleTexts::hiddenAndScrolledOutAreLeftOut()
{
    Window window;
    auto *hidden = label(u"Hidden"_s);
    window.column->addWidget(hidden);
    hidden->hide();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(label(u"In view"_s));
    layout->addSpacing(2000);
    layout->addWidget(label(u"Scrolled out"_s));
    scroll->setWidget(content);
    window.column->addWidget(scroll);
    window.show();
    QCOMPARE(VisibleTexts::texts(&window.window), QStringList{u"In view"_s});
    // What assistive technology finds is left out alike; the scroll bar has no words to read.
    QCOMPARE(VisibleTexts::accessibilityLines(&window.window), QStringList{u"In view |"_s});

    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCOMPARE(VisibleTexts::texts(&window.window), QStringList{u"Scrolled out"_s});
    QCOMPARE(VisibleTexts::accessibilityLines(&window.window), QStringList{u"Scrolled out |"_s});
}

void tst_VisibleTexts::paintedTextsAsDrawn()
{
    Window window;
    window.column->addWidget(new TwoOptionToggle(u"Needs review 3"_s, u"A title much too long for its half"_s,
                                                 false, u"Mode"_s, [] {}));
    window.show();
    const QStringList texts = VisibleTexts::texts(&window.window);
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.at(0), u"Needs review 3"_s);
    QVERIFY(texts.at(1).startsWith(u"A title"_s));
    QVERIFY(texts.at(1).endsWith(u"…"_s));
}

void tst_VisibleTexts::accessibilityLines()
{
    Window window;
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->addWidget(new SymbolView(u"camera"_s, Qt::black, 16));
    rowLayout->addWidget(label(u"Camera"_s));
    Accessibility::setElement(row, u"Camera"_s, u"High risk, allowed"_s);
    window.column->addWidget(row);
    auto *decoration = new SymbolView(u"lock.shield"_s, Qt::black, 16);
    window.column->addWidget(decoration);
    window.column->addWidget(label(u"A caption"_s));
    auto *hidden = new QPushButton(u"Hidden button"_s);
    window.column->addWidget(hidden);
    hidden->hide();
    window.show();

    const QStringList lines = VisibleTexts::accessibilityLines(&window.window);
    QVERIFY2(lines.contains(u"Camera | High risk, allowed"_s), qPrintable(lines.join(u'\n')));
    QVERIFY(lines.contains(u"A caption |"_s));
    // The row is one element: its parts are not read again; decorations and hidden widgets not at all.
    QCOMPARE(lines.count(u"Camera |"_s), 0);
    QVERIFY(!lines.join(u'\n').contains(u"Hidden button"_s));
    QVERIFY(lines.indexOf(u"Camera | High risk, allowed"_s) < lines.indexOf(u"A caption |"_s));
}

void tst_VisibleTexts::reportAddsAnOpenSheet()
{
    Window window;
    window.column->addWidget(label(u"Behind the sheet"_s));
    window.show();
    QStringList report = VisibleTexts::report(&window.window);
    QCOMPARE(report.first(), u"Behind the sheet"_s);
    QVERIFY(!report.contains(u"In the sheet"_s));

    auto *sheet = new QDialog(&window.window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto *sheetColumn = new QVBoxLayout(sheet);
    sheetColumn->addWidget(label(u"In the sheet"_s));
    sheetColumn->addWidget(new QPushButton(u"Done"_s));
    sheet->open();
    QTRY_VERIFY(sheet->isVisible());
    QCOMPARE(VisibleTexts::openWindowsOver(&window.window), QList<QWidget *>{sheet});

    report = VisibleTexts::report(&window.window);
    const qsizetype texts = report.indexOf(u"Behind the sheet |"_s);
    QVERIFY(texts > 0);
    // The window's texts, then the sheet's; then the accessibility lines of both.
    QCOMPARE(report.mid(0, 3), (QStringList{u"Behind the sheet"_s, u"In the sheet"_s, u"Done"_s}));
    QVERIFY(report.indexOf(u"In the sheet |"_s) > texts);
    QVERIFY(report.indexOf(u"Done |"_s) > texts);

    sheet->close();
    QTRY_VERIFY(VisibleTexts::openWindowsOver(&window.window).isEmpty());
}

TESSIVO_VIEWS_TEST_MAIN(tst_VisibleTexts)
#include "tst_VisibleTexts.moc"
