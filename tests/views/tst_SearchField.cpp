/*
 * Tests SearchField, a line edit with a clear button, the way a page embeds it. The Host helper
 * puts a field beside another button in an active window and copies each textEdited into its own
 * text. Tests can then check both what the field shows and what its host hears. Typing, the clear
 * button and Escape emit textEdited, while the host's setText calls emit nothing. The accessible
 * label and hint come from the placeholder.
 */
#include "views/components/Accessibility.h"
#include "views/components/SearchField.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

/// A field in a window beside a button, with the host's text kept as the pages keep `searchText`.
struct Host
{
    QWidget window;
    SearchField *field = nullptr;
    QPushButton *other = nullptr;
    QString text;

    explicit Host(const QString &placeholder = u"Search"_s)
    {
        auto *column = new QVBoxLayout(&window);
        field = new SearchField(placeholder, &window);
        other = new QPushButton(u"Elsewhere"_s, &window);
        column->addWidget(field);
        column->addWidget(other);
        // The window is the connection's context, so the connection ends with the window; the
        // lambda writes into this Host, which owns that window.
        QObject::connect(field, &SearchField::textEdited, &window,
                         [this](const QString &edited) { text = edited; });
        window.resize(360, 120);
        window.show();
        // The window is made active so typed keys and focus reach the field.
        QApplication::setActiveWindow(&window);
    }
};

} // namespace

class tst_SearchField : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyShowsPlaceholderAndNoClearButton();
    void typedTextShowsClearButton_data();
    void typedTextShowsClearButton();
    void clearButtonEmptiesTheText();
    void escapeEmptiesTheTextThenGoesOn_data();
    void escapeEmptiesTheTextThenGoesOn();
    void clearButtonTexts_data();
    void clearButtonTexts();
    void hostTextKeepsCursorAndEmitsNothing();
    void takesTheHostsWidth();
};

void tst_SearchField::emptyShowsPlaceholderAndNoClearButton()
{
    Host host(u"Search apps or developers"_s);
    QCOMPARE(host.field->text(), QString());
    QVERIFY(!host.field->clearButton()->isVisible());
    QCOMPARE(host.field->lineEdit()->placeholderText(), u"Search apps or developers"_s);
    // The placeholder also serves as the accessible label of the line edit.
    QCOMPARE(Accessibility::label(host.field->lineEdit()), u"Search apps or developers"_s);
}

void tst_SearchField::typedTextShowsClearButton_data()
{
    QTest::addColumn<QString>("typed");
    // A lone blank counts as text: the field does not trim it, so the clear button shows.
    QTest::addRow("a single blank") << u" "_s;
    QTest::addRow("a word") << u"cam"_s;
}

void tst_SearchField::typedTextShowsClearButton()
{
    QFETCH(QString, typed);
    Host host;
    QSignalSpy edits(host.field, &SearchField::textEdited);
    ViewDriver::type(host.field->lineEdit(), typed);
    // One textEdited is emitted per typed character.
    QCOMPARE(edits.size(), typed.size());
    // The host gets the text as typed: trimming is the host's business.
    QCOMPARE(host.text, typed);
    QVERIFY(host.field->clearButton()->isVisible());
}

void tst_SearchField::clearButtonEmptiesTheText()
{
    Host host;
    ViewDriver::type(host.field->lineEdit(), u"zoom"_s);
    QVERIFY(host.field->lineEdit()->hasFocus());
    QSignalSpy edits(host.field, &SearchField::textEdited);

    QVERIFY(ViewDriver::click(host.field->clearButton()));
    // The clear button emits a single empty edit, so the host sees the search emptied.
    QCOMPARE(edits.size(), 1);
    QCOMPARE(edits.first().first().toString(), QString());
    QCOMPARE(host.text, QString());
    QCOMPARE(host.field->text(), QString());
    QVERIFY(!host.field->clearButton()->isVisible());
    // The button does not take the focus from the field.
    QVERIFY(host.field->lineEdit()->hasFocus());
}

void tst_SearchField::escapeEmptiesTheTextThenGoesOn_data()
{
    QTest::addColumn<bool>("shortcut"); // Escape is a shortcut of the window; else the window's own key
    QTest::addRow("a window that closes on Escape") << false;
    QTest::addRow("a window with an Escape shortcut") << true;
}

void tst_SearchField::escapeEmptiesTheTextThenGoesOn()
{
    QFETCH(bool, shortcut);
    QDialog window;
    auto *field = new SearchField(u"Search"_s, &window);
    (new QVBoxLayout(&window))->addWidget(field);
    int escapes = 0;
    if (shortcut) {
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
        connect(escape, &QShortcut::activated, &window, [&escapes] { ++escapes; });
    }
    // open() makes the dialog active so Escape is delivered to its window.
    window.open();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ViewDriver::type(field->lineEdit(), u"zoom"_s);
    QSignalSpy edits(field, &SearchField::textEdited);

    // While the field has text, it takes the first Escape: it empties itself, emits one edit, and
    // neither closes the window nor fires the shortcut.
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    QCOMPARE(field->text(), QString());
    QCOMPARE(edits.size(), 1);
    QCOMPARE(edits.first().first().toString(), QString());
    QVERIFY(!field->clearButton()->isVisible());
    QVERIFY(field->lineEdit()->hasFocus());
    QVERIFY(window.isVisible());
    QCOMPARE(escapes, 0);

    // With nothing left to clear, Escape is the window's again.
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    // No further edit follows, because with the field empty Escape goes on to the window's
    // shortcut or closes the dialog.
    QCOMPARE(edits.size(), 1);
    if (shortcut)
        QCOMPARE(escapes, 1);
    else
        QTRY_VERIFY(!window.isVisible());
}

void tst_SearchField::clearButtonTexts_data()
{
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<QString>("hint");
    // The hint is "Clears " followed by the placeholder with its first letter lowercased, so
    // "Search" gives "Clears search".
    QTest::addRow("Search") << u"Search"_s << u"Clears search"_s;
    QTest::addRow("Search apps or developers")
        << u"Search apps or developers"_s << u"Clears search apps or developers"_s;
}

void tst_SearchField::clearButtonTexts()
{
    QFETCH(QString, placeholder);
    QFETCH(QString, hint);
    Host host(placeholder);
    // The label stays the same whatever the placeholder.
    QCOMPARE(Accessibility::label(host.field->clearButton()), u"Clear search"_s);
    QCOMPARE(Accessibility::hint(host.field->clearButton()), hint);
}

void tst_SearchField::hostTextKeepsCursorAndEmitsNothing()
{
    Host host;
    QLineEdit *edit = host.field->lineEdit();
    ViewDriver::type(edit, u"camera"_s);
    // Selects "ame" of "camera", starting at index 1, to check that the field keeps the selection.
    edit->setSelection(1, 3);
    QSignalSpy edits(host.field, &SearchField::textEdited);

    // The same text back from the host: the field is left alone.
    host.field->setText(host.text);
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->selectionStart(), 1);
    QCOMPARE(edit->selectedText(), u"ame"_s);

    // Another text from the host shows, without announcing an edit.
    host.field->setText(u"mic"_s);
    // A different text replaces the shown one while the focus stays in the edit.
    QCOMPARE(host.field->text(), u"mic"_s);
    QVERIFY(edit->hasFocus());
    host.field->setText(QString());
    QVERIFY(!host.field->clearButton()->isVisible());
    // None of the three setText calls was reported as an edit.
    QCOMPARE(edits.size(), 0);
}

void tst_SearchField::takesTheHostsWidth()
{
    Host host;
    host.window.resize(700, 120);
    QTRY_COMPARE(host.window.width(), 700);
    // Field and button share one column, so matching widths show the field stretches with its
    // host.
    QCOMPARE(host.field->width(), host.other->width());
}

TESSIVO_VIEWS_TEST_MAIN(tst_SearchField)
#include "tst_SearchField.moc"
