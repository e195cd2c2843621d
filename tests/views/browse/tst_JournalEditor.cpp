// The journal editor inside the grant detail, driven with real clicks and key events, with the journal
// read back from Journal.json on disk.

#include "GrantDetailScene.h"

#include "model/ShortDate.h"
#include "views/browse/JournalEditor.h"
#include "views/components/Accessibility.h"
#include "views/components/FocusRing.h"
#include "views/components/HeaderView.h"
#include "views/components/Style.h"
#include "views/support/ViewScene.h"
#include "views/support/ViewsTestMain.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QToolButton>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Grant)

namespace {

using namespace DetailFixtures;

Grant microphoneGrant()
{
    Grant grant = framecastCamera();
    grant.service = u"kTCCServiceMicrophone"_s;
    grant.permission = u"Microphone"_s;
    return grant;
}

QDateTime utc(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate);
}

/// Clicks day `day` of the month the calendar shows (a day from 15 to 21, which shows only once).
bool clickDay(QCalendarWidget *calendar, int day)
{
    auto *view = calendar->findChild<QTableView *>(u"qt_calendar_calendarview"_s);
    if (!view)
        return false;
    const QAbstractItemModel *cells = view->model();
    for (int row = 0; row < cells->rowCount(); ++row) {
        for (int column = 0; column < cells->columnCount(); ++column) {
            const QModelIndex index = cells->index(row, column);
            if (cells->data(index, Qt::DisplayRole).toString() == QString::number(day))
                return ViewDriver::click(view->viewport(), view->visualRect(index).center());
        }
    }
    return false;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Replaces the data folder by a plain file, so nothing can be saved in it, or puts the folder back.
void breakDataFolder(const GrantDetailScene &scene, bool broken)
{
    const QString folder = scene.fixture.dataFolder.path();
    if (broken) {
        // The installed-app scan writes its cache into the folder from another thread.
        QVERIFY(waitUntilIdle(*scene.model));
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
    }
}

/// The contrast of the most contrasting pixel in `area` of `image` with the commonest one (its ground):
/// the core of what is drawn there.
qreal inkContrast(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb ground = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(ground))
            ground = it.key();
    }
    qreal best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, Style::contrastRatio(QColor::fromRgb(it.key()), QColor::fromRgb(ground)));
    return best;
}

/// Presses `key` in `window` as the keyboard gives it, once no popover or menu is open: a key sent while
/// one is still closing would go to it. False when one stays open.
[[nodiscard]] bool press(QWidget *window, int key, Qt::KeyboardModifiers modifiers = {})
{
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }))
        return false;
    QTest::keyClick(window->windowHandle(), Qt::Key(key), modifiers);
    return true;
}

/// Presses `key` in the open popover, once it holds the keys. False when none opens.
[[nodiscard]] bool pressInPopover(int key, Qt::KeyboardModifiers modifiers = {})
{
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }))
        return false;
    QTest::keyClick(QApplication::activePopupWidget()->windowHandle(), Qt::Key(key), modifiers);
    return true;
}

/// Presses Tab in `window`, at least once, until `control` has the focus; false when it never comes.
bool tabTo(QWidget *window, const QWidget *control)
{
    for (int presses = 0; presses < 60; ++presses) {
        if (!press(window, Qt::Key_Tab))
            return false;
        if (control->hasFocus())
            return true;
    }
    return false;
}

/// The chosen day's cell as the calendar draws it now.
QImage chosenDay(QCalendarWidget *calendar)
{
    auto *view = calendar->findChild<QTableView *>(u"qt_calendar_calendarview"_s);
    QModelIndex chosen;
    const QAbstractItemModel *cells = view->model();
    for (int row = 0; row < cells->rowCount() && !chosen.isValid(); ++row) {
        for (int column = 0; column < cells->columnCount(); ++column) {
            const QModelIndex index = cells->index(row, column);
            if (view->selectionModel()->isSelected(index))
                chosen = index;
        }
    }
    return view->viewport()->grab(view->visualRect(chosen)).toImage().convertToFormat(QImage::Format_RGB32);
}

/// How many pixels of a day's cell the focus changes by 3:1 or more, as a mark must read on what it is
/// drawn on: the area of the focus as it shows.
int focusMarkArea(const QImage &focused, const QImage &unfocused)
{
    if (focused.size() != unfocused.size())
        return -1;
    int area = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (Style::contrastRatio(focused.pixelColor(x, y), unfocused.pixelColor(x, y)) >= 3)
                ++area;
        }
    }
    return area;
}

/// The least area a focus that shows must cover: a band two pixels wide along the inside of the cell's edge.
int leastFocusArea(const QImage &cell)
{
    const qreal ratio = cell.devicePixelRatio();
    const int band = qRound(2 * ratio);
    return cell.width() * cell.height() - (cell.width() - 2 * band) * (cell.height() - 2 * band);
}

/// Counts the paint events a widget receives from its construction on.
struct PaintCounter : QObject
{
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
    int count = 0;
};

} // namespace

class tst_JournalEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typingSavesEachKeystrokeWhereTheCursorIs();
    void reviewLaterShowsTheDateNinetyDaysAhead();
    void statusPickerIsReadAsStatus();
    void statusKeysOpenTheMenuAndSaveNothing_data();
    void statusKeysOpenTheMenuAndSaveNothing();
    void calendarOpensInsideTheWindow();
    void calendarHasTheApplicationsLook();
    void calendarHeaderReadsAsDrawn();
    void calendarKeysMoveReturnPicksEscapeKeeps();
    void calendarRingsTheChosenDayAndTabGoesRoundItsControls();
    void pickingADaySavesItAndKeepsTheCalendarOpen();
    void reviewLaterWithoutADateShowsTodayAndSavesNothing();
    void anotherStatusKeepsTheEarlierDate();
    void choosingTheShownStatusWritesNothing();
    void calendarStaysOpenAcrossGrants();
    void examplePlaceholder_data();
    void examplePlaceholder();
    void placeholderAndHintFollowTheGrant();
    void shownPlaceholderIsRepaintedForTheNextGrant();
    void noteFieldKeepsSevenLines();
    void noteFieldIsRingedRoundItsBox();
    void failedSaveKeepsTheTypedText();
    void refreshWritesNothing();
};

void tst_JournalEditor::typingSavesEachKeystrokeWhereTheCursorIs()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant grant = framecastCamera();
    QVERIFY(scene.show(scanOf({grant})));
    // An entry with a status and a date that the note must not touch.
    scene.model->updateReviewDate(utc(u"2031-01-02T03:04:05Z"_s), grant);
    QVERIFY(scene.select(grant));
    JournalEditor *editor = scene.detail->journalEditor();
    QPlainTextEdit *note = editor->noteField();

    QVERIFY(JournalInput::typeIntoNote(note, QString()));
    QString typed;
    for (const QChar key : u"abc"_s) {
        QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
        typed += key;
        QTRY_COMPARE(scene.journalEntryOnDisk(grant).value(u"note"_s).toString(), typed);
        // The refresh that the save causes has run, and left the field as the user has it.
        QTRY_COMPARE(scene.model->entry(grant).note, typed);
        QCoreApplication::processEvents();
        QVERIFY(note->hasFocus());
        QCOMPARE(note->toPlainText(), typed);
        QCOMPARE(note->textCursor().position(), typed.size());
    }
    QCOMPARE(scene.journalEntryOnDisk(grant).value(u"status"_s).toString(), u"reviewLater"_s);
    QCOMPARE(scene.journalEntryOnDisk(grant).value(u"reviewDate"_s).toString(), u"2031-01-02T03:04:05Z"_s);

    // Typing in the middle: the cursor stays after the new letter.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClicks(QApplication::focusWidget(), u"X"_s);
    QTRY_COMPARE(scene.journalEntryOnDisk(grant).value(u"note"_s).toString(), u"aXbc"_s);
    QCoreApplication::processEvents();
    QCOMPARE(note->textCursor().position(), 2);
    QVERIFY(note->hasFocus());
    QCOMPARE(editor->noteField(), note);
    QCOMPARE(scene.detail->journalEditor(), editor);

    // Deleting is an edit too; an empty note is saved as empty.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTRY_COMPARE(scene.journalEntryOnDisk(grant).value(u"note"_s).toString(), QString());
    QVERIFY(scene.journalEntryOnDisk(grant).contains(u"note"_s));

    // A note written elsewhere (the review sheet's editor of the same grant) shows here.
    scene.model->updateNote(u"from the review sheet"_s, grant);
    QTRY_COMPARE(note->toPlainText(), u"from the review sheet"_s);
}

void tst_JournalEditor::reviewLaterShowsTheDateNinetyDaysAhead()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant grant = framecastCamera();
    QVERIFY(scene.show(scanOf({grant})));
    QVERIFY(scene.select(grant));
    JournalEditor *editor = scene.detail->journalEditor();
    QCOMPARE(editor->statusPicker()->currentText(), u"Unknown"_s);
    QCOMPARE(editor->statusPicker()->width(), JournalEditor::pickerWidth);
    QVERIFY(!editor->reviewDateButton()->isVisible());
    QStringList statuses;
    for (int i = 0; i < editor->statusPicker()->count(); ++i)
        statuses.append(editor->statusPicker()->itemText(i));
    QCOMPARE(statuses, (QStringList{u"Expected"_s, u"Unknown"_s, u"Review later"_s, u"Remove soon"_s}));

    QVERIFY(JournalInput::choose(editor->statusPicker(), u"Review later"_s));
    const QDate ahead = QDate::currentDate().addDays(90);
    QTRY_VERIFY(editor->reviewDateButton()->isVisible());
    QCOMPARE(editor->reviewDateButton()->text(), abbreviatedDate(ahead, QLocale()));
    QCOMPARE(Accessibility::label(editor->reviewDateButton()), u"Review date"_s);
    QCOMPARE(Accessibility::value(editor->reviewDateButton()), longDate(ahead, QLocale()));
    QCOMPARE(Accessibility::hint(editor->reviewDateButton()),
             u"Opens a calendar to choose the next review date"_s);

    const QJsonObject stored = scene.journalEntryOnDisk(grant);
    QCOMPARE(stored.value(u"status"_s).toString(), u"reviewLater"_s);
    QCOMPARE(utc(stored.value(u"reviewDate"_s).toString()).date(), ahead);
}

void tst_JournalEditor::statusPickerIsReadAsStatus()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant grant = framecastCamera();
    QVERIFY(scene.show(scanOf({grant})));
    QVERIFY(scene.select(grant));
    QComboBox *picker = scene.detail->journalEditor()->statusPicker();
    QCOMPARE(Accessibility::label(picker), u"Status"_s);
    QCOMPARE(Accessibility::value(picker), u"Unknown"_s);

    QVERIFY(JournalInput::choose(picker, u"Review later"_s));
    QTRY_COMPARE(Accessibility::value(picker), u"Review later"_s);
    QCOMPARE(Accessibility::label(picker), u"Status"_s);
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(picker);
    QVERIFY(interface);
    QCOMPARE(interface->role(), QAccessible::ComboBox);
    // Still opened from assistive technology.
    QAccessibleActionInterface *actions = interface->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
}

void tst_JournalEditor::statusKeysOpenTheMenuAndSaveNothing_data()
{
    QTest::addColumn<int>("key"); // 0: the wheel turned over the button
    QTest::addColumn<bool>("opens");
    QTest::addRow("Down") << int(Qt::Key_Down) << true;
    QTest::addRow("Up") << int(Qt::Key_Up) << true;
    QTest::addRow("Space") << int(Qt::Key_Space) << true;
    QTest::addRow("Page Down") << int(Qt::Key_PageDown) << false;
    QTest::addRow("End") << int(Qt::Key_End) << false;
    QTest::addRow("a letter") << int(Qt::Key_E) << false;
    QTest::addRow("the wheel") << 0 << false;
}

void tst_JournalEditor::statusKeysOpenTheMenuAndSaveNothing()
{
    QFETCH(int, key);
    QFETCH(bool, opens);
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant grant = framecastCamera();
    QVERIFY(scene.show(scanOf({grant})));
    QVERIFY(scene.select(grant));
    QComboBox *picker = scene.detail->journalEditor()->statusPicker();
    // A status in the middle of the list: every key that stepped through the statuses found one to go to.
    QVERIFY(JournalInput::choose(picker, u"Review later"_s));
    QTRY_COMPARE(scene.journalEntryOnDisk(grant).value(u"status"_s).toString(), u"reviewLater"_s);
    const QByteArray saved = fileBytes(scene.journalFile());
    QVERIFY(tabTo(scene.window.get(), picker));

    if (key == 0) {
        const QPointF centre = QRectF(picker->rect()).center();
        QWheelEvent wheel(centre, picker->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(picker, &wheel);
    } else {
        QVERIFY(press(scene.window.get(), key));
    }
    // The closed button steps through nothing: the status shown and saved stays.
    QCOMPARE(picker->currentText(), u"Review later"_s);
    QCoreApplication::processEvents();
    QCOMPARE(fileBytes(scene.journalFile()), saved);
    QAbstractItemView *menu = picker->view();
    if (!opens) {
        QVERIFY(!menu->isVisible());
        QVERIFY(picker->hasFocus());
        return;
    }

    // The menu opens on the saved status; moving in it saves nothing, Escape closes it as it was.
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->currentIndex().data().toString(), u"Review later"_s);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(picker->currentText(), u"Review later"_s);
    QCOMPARE(fileBytes(scene.journalFile()), saved);

    // A status chosen from the menu is saved.
    QVERIFY(press(scene.window.get(), key));
    QTRY_VERIFY(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(!menu->isVisible());
    QTRY_COMPARE(scene.journalEntryOnDisk(grant).value(u"status"_s).toString(), u"removeSoon"_s);
    QCOMPARE(picker->currentText(), u"Remove soon"_s);
}

void tst_JournalEditor::calendarOpensInsideTheWindow()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant grant = framecastCamera();
    QVERIFY(scene.show(scanOf({grant})));
    scene.model->updateReviewDate(utc(u"2030-05-10T12:30:00Z"_s), grant);
    QVERIFY(scene.select(grant));
    JournalEditor *editor = scene.detail->journalEditor();
    QWidget *window = editor->window();
    // The button by the window's trailing edge: the screen has room beside the window, the window none.
    const QRect button(editor->reviewDateButton()->mapToGlobal(QPoint(0, 0)),
                       editor->reviewDateButton()->size());
    QVERIFY(window->geometry().right() - button.right() < 300);
    QVERIFY(window->screen()->availableGeometry().right() - window->geometry().right() > 400);

    QVERIFY(ViewDriver::clickInView(editor->reviewDateButton()));
    QTRY_VERIFY(editor->isChoosingReviewDate());
    const QRect popover = editor->calendar()->window()->geometry();
    QVERIFY2(window->geometry().contains(popover),
             qPrintable(u"popover at x %1 to %2, window to %3"_s.arg(popover.left())
                            .arg(popover.right())
                            .arg(window->geometry().right())));
    // Beside the button still, on its leading side now.
    QVERIFY(popover.right() < button.left());
}

void tst_JournalEditor::calendarHasTheApplicationsLook()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant grant = framecastCamera();
    QVERIFY(scene.show(scanOf({grant})));
    QVERIFY(scene.select(grant));
    QCalendarWidget *calendar = scene.detail->journalEditor()->calendar();
    // Every day in the text colour: no red weekends.
    const QColor text = calendar->weekdayTextFormat(Qt::Monday).foreground().color();
    QCOMPARE(text, Style::color(StyleColor::Primary, calendar->palette()));
    for (const Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday})
        QCOMPARE(calendar->weekdayTextFormat(day).foreground().color(), text);

    // The month arrows are the program's chevrons in the window's text colour, not Qt's green arrows.
    const QColor arrowColour = calendar->palette().color(QPalette::WindowText);
    for (const QString &name : {u"qt_calendar_prevmonth"_s, u"qt_calendar_nextmonth"_s}) {
        auto *arrow = calendar->findChild<QToolButton *>(name);
        QVERIFY(arrow);
        const QImage image = arrow->icon().pixmap(12).toImage().convertToFormat(QImage::Format_ARGB32);
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) < 128)
                    continue;
                ++drawn;
                // Edge pixels lose a little to rounding.
                QVERIFY2(qAbs(qRed(pixel) - arrowColour.red()) <= 4 &&
                             qAbs(qGreen(pixel) - arrowColour.green()) <= 4 &&
                             qAbs(qBlue(pixel) - arrowColour.blue()) <= 4,
                         qPrintable(u"%1 has %2"_s.arg(name, QColor::fromRgb(pixel).name())));
            }
        }
        QVERIFY2(drawn > 4, qPrintable(name));
    }
}

void tst_JournalEditor::calendarHeaderReadsAsDrawn()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant grant = framecastCamera();
    QVERIFY(scene.show(scanOf({grant})));
    scene.model->updateReviewDate(utc(u"2030-05-10T12:30:00Z"_s), grant);
    QVERIFY(scene.select(grant));
    JournalEditor *editor = scene.detail->journalEditor();
    QVERIFY(ViewDriver::clickInView(editor->reviewDateButton()));
    QTRY_VERIFY(editor->isChoosingReviewDate());
    QWidget *popover = editor->calendar()->window();

    auto *month = editor->calendar()->findChild<QToolButton *>(u"qt_calendar_monthbutton"_s);
    auto *year = editor->calendar()->findChild<QToolButton *>(u"qt_calendar_yearbutton"_s);
    auto *previous = editor->calendar()->findChild<QToolButton *>(u"qt_calendar_prevmonth"_s);
    auto *next = editor->calendar()->findChild<QToolButton *>(u"qt_calendar_nextmonth"_s);
    QVERIFY(month && year && previous && next);
    QCOMPARE(month->text(), u"May"_s);
    QCOMPARE(year->text(), u"2030"_s);
    // The month's button shows its menu's arrow at its trailing edge, in the window's text colour.
    const int menuArrow = month->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, month);
    const auto contrastOf = [popover, month, menuArrow](QWidget *part) {
        const QImage drawn = popover->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = drawn.devicePixelRatio();
        const QSize size = part->size() - QSize(part == month ? menuArrow : 0, 0);
        return inkContrast(drawn, QRect(part->mapTo(popover, QPoint(0, 0)) * ratio, size * ratio));
    };
    // The month and year read as text, and the arrows as well (a control's marks need 3:1).
    for (QToolButton *part : {month, year, previous, next}) {
        const qreal contrast = contrastOf(part);
        QVERIFY2(contrast >= 4.5, qPrintable(u"%1: %2:1"_s.arg(part->objectName()).arg(contrast)));
    }

    // Qt redraws a title in its bar's colours once the pointer has been over it.
    QTest::mouseMove(month);
    QTRY_VERIFY(month->underMouse());
    QTest::mouseMove(editor->calendar()->findChild<QTableView *>(u"qt_calendar_calendarview"_s));
    QTRY_VERIFY(!month->underMouse());
    month->repaint();
    QVERIFY2(contrastOf(month) >= 4.5, qPrintable(u"after a hover: %1:1"_s.arg(contrastOf(month))));
}

void tst_JournalEditor::calendarKeysMoveReturnPicksEscapeKeeps()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant grant = framecastCamera();
    QVERIFY(scene.show(scanOf({grant})));
    scene.model->updateReviewDate(utc(u"2030-05-10T12:30:00Z"_s), grant);
    QVERIFY(scene.select(grant));
    JournalEditor *editor = scene.detail->journalEditor();
    QCalendarWidget *calendar = editor->calendar();
    const QByteArray saved = fileBytes(scene.journalFile());

    // Opened from the keyboard, the days take the keys.
    editor->reviewDateButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(editor->reviewDateButton(), Qt::Key_Space);
    QTRY_VERIFY(editor->isChoosingReviewDate());
    QTRY_VERIFY(calendar->isAncestorOf(QApplication::focusWidget()));
    // The arrows move the selection and save nothing, a model refresh meanwhile leaves it where it is.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(calendar->selectedDate(), QDate(2030, 5, 18));
    scene.refresh();
    QCOMPARE(calendar->selectedDate(), QDate(2030, 5, 18));
    QCOMPARE(fileBytes(scene.journalFile()), saved);

    // Escape closes the calendar with the date as it was.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!editor->isChoosingReviewDate());
    QCOMPARE(fileBytes(scene.journalFile()), saved);
    QCOMPARE(editor->reviewDateButton()->text(), u"May 10, 2030"_s);

    // Opened again it shows the saved date; Return picks the day the arrows reached, and the calendar
    // stays open.
    QTRY_VERIFY(editor->reviewDateButton()->hasFocus());
    QTest::keyClick(editor->reviewDateButton(), Qt::Key_Space);
    QTRY_VERIFY(editor->isChoosingReviewDate());
    QCOMPARE(calendar->selectedDate(), QDate(2030, 5, 10));
    QTRY_VERIFY(calendar->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(scene.journalEntryOnDisk(grant).value(u"reviewDate"_s).toString(),
                 u"2030-05-09T12:30:00Z"_s);
    QTRY_COMPARE(editor->reviewDateButton()->text(), u"May 9, 2030"_s);
    QVERIFY(editor->isChoosingReviewDate());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!editor->isChoosingReviewDate());
    QCOMPARE(scene.journalEntryOnDisk(grant).value(u"reviewDate"_s).toString(), u"2030-05-09T12:30:00Z"_s);
}

void tst_JournalEditor::calendarRingsTheChosenDayAndTabGoesRoundItsControls()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant grant = framecastCamera();
    QVERIFY(scene.show(scanOf({grant})));
    scene.model->updateReviewDate(utc(u"2030-05-10T12:30:00Z"_s), grant);
    QVERIFY(scene.select(grant));
    JournalEditor *editor = scene.detail->journalEditor();
    QCalendarWidget *calendar = editor->calendar();
    auto *days = calendar->findChild<QTableView *>(u"qt_calendar_calendarview"_s);
    auto *previous = calendar->findChild<QToolButton *>(u"qt_calendar_prevmonth"_s);
    auto *next = calendar->findChild<QToolButton *>(u"qt_calendar_nextmonth"_s);
    QVERIFY(days && previous && next);

    // Opened with the mouse, the chosen day shows only its fill.
    QVERIFY(ViewDriver::clickInView(editor->reviewDateButton()));
    QTRY_VERIFY(editor->isChoosingReviewDate());
    const QImage plain = chosenDay(calendar);
    QVERIFY(pressInPopover(Qt::Key_Escape));
    QTRY_VERIFY(!editor->isChoosingReviewDate());

    // Opened from the keyboard, the day the keys act on is ringed inside its cell, in a colour that reads
    // on the day's fill: the focused day differs from the unfocused one by a whole ring, not a line.
    QVERIFY(tabTo(scene.window.get(), editor->reviewDateButton()));
    QVERIFY(press(scene.window.get(), Qt::Key_Space));
    QTRY_VERIFY(editor->isChoosingReviewDate());
    QTRY_COMPARE(QApplication::focusWidget(), days);
    QVERIFY(FocusRing::isShown(days));
    const int least = leastFocusArea(plain);
    QTRY_VERIFY2(
        focusMarkArea(chosenDay(calendar), plain) >= least,
        qPrintable(
            u"%1 pixels at 3:1, %2 needed"_s.arg(focusMarkArea(chosenDay(calendar), plain)).arg(least)));
    // The ring follows the day the arrows move to.
    QVERIFY(pressInPopover(Qt::Key_Right));
    QCOMPARE(calendar->selectedDate(), QDate(2030, 5, 11));
    const QImage ringed = chosenDay(calendar);

    // Tab goes round the month arrows and the days, each ringed; Space on an arrow turns the month.
    QVERIFY(pressInPopover(Qt::Key_Tab));
    QCOMPARE(QApplication::focusWidget(), previous);
    QTRY_COMPARE(FocusRing::shownAround(), previous);
    QVERIFY(focusMarkArea(ringed, chosenDay(calendar)) >= least);
    QVERIFY(pressInPopover(Qt::Key_Tab));
    QCOMPARE(QApplication::focusWidget(), next);
    QTRY_COMPARE(FocusRing::shownAround(), next);
    QVERIFY(pressInPopover(Qt::Key_Space));
    QCOMPARE(calendar->monthShown(), 6);
    QVERIFY(pressInPopover(Qt::Key_Tab));
    QCOMPARE(QApplication::focusWidget(), days);
    QVERIFY(FocusRing::isShown(days));
    // Back in the days the keys start from the same day of the month now shown, ringed, saved only when
    // picked.
    QCOMPARE(calendar->selectedDate(), QDate(2030, 6, 11));
    const QImage ringedInJune = chosenDay(calendar);
    QCOMPARE(scene.journalEntryOnDisk(grant).value(u"reviewDate"_s).toString(), u"2030-05-10T12:30:00Z"_s);
    QVERIFY(pressInPopover(Qt::Key_Backtab, Qt::ShiftModifier));
    QCOMPARE(QApplication::focusWidget(), next);
    QVERIFY(!FocusRing::isShown(days));
    QVERIFY(focusMarkArea(ringedInJune, chosenDay(calendar)) >= least);

    // Escape still closes it with the saved date as it was, and the button has the focus again.
    QVERIFY(pressInPopover(Qt::Key_Escape));
    QTRY_VERIFY(!editor->isChoosingReviewDate());
    QCOMPARE(scene.journalEntryOnDisk(grant).value(u"reviewDate"_s).toString(), u"2030-05-10T12:30:00Z"_s);
    QTRY_VERIFY(editor->reviewDateButton()->hasFocus());
}

void tst_JournalEditor::pickingADaySavesItAndKeepsTheCalendarOpen()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant grant = framecastCamera();
    QVERIFY(scene.show(scanOf({grant})));
    scene.model->updateReviewDate(utc(u"2030-05-10T12:30:00Z"_s), grant);
    QVERIFY(scene.select(grant));
    JournalEditor *editor = scene.detail->journalEditor();
    QCOMPARE(editor->reviewDateButton()->text(), u"May 10, 2030"_s);

    QVERIFY(!editor->isChoosingReviewDate());
    QVERIFY(ViewDriver::clickInView(editor->reviewDateButton()));
    QTRY_VERIFY(editor->isChoosingReviewDate());
    QCOMPARE(editor->calendar()->selectedDate(), QDate(2030, 5, 10));
    // Beside the button, on its trailing side.
    const QRect button(editor->reviewDateButton()->mapToGlobal(QPoint(0, 0)),
                       editor->reviewDateButton()->size());
    const QRect popover = editor->calendar()->window()->frameGeometry();
    QVERIFY(popover.left() > button.right() || popover.right() < button.left());

    QVERIFY(clickDay(editor->calendar(), 15));
    QTRY_COMPARE(scene.journalEntryOnDisk(grant).value(u"reviewDate"_s).toString(),
                 u"2030-05-15T12:30:00Z"_s);
    QCOMPARE(scene.journalEntryOnDisk(grant).value(u"status"_s).toString(), u"reviewLater"_s);
    QTRY_COMPARE(editor->reviewDateButton()->text(), u"May 15, 2030"_s);
    QVERIFY(editor->isChoosingReviewDate());

    QVERIFY(clickDay(editor->calendar(), 20));
    QTRY_COMPARE(scene.journalEntryOnDisk(grant).value(u"reviewDate"_s).toString(),
                 u"2030-05-20T12:30:00Z"_s);
    QVERIFY(editor->isChoosingReviewDate());

    // The button closes what it opened, and does not open it again with the same click.
    QVERIFY(ViewDriver::click(editor->reviewDateButton()));
    QTRY_VERIFY(!editor->isChoosingReviewDate());
    QCoreApplication::processEvents();
    QVERIFY(!editor->isChoosingReviewDate());
    QVERIFY(ViewDriver::click(editor->reviewDateButton()));
    QTRY_VERIFY(editor->isChoosingReviewDate());
    // A click elsewhere closes it too, without saving anything.
    const QByteArray before = fileBytes(scene.journalFile());
    QVERIFY(ViewDriver::click(scene.detail->header()));
    QTRY_VERIFY(!editor->isChoosingReviewDate());
    QCOMPARE(fileBytes(scene.journalFile()), before);
}

void tst_JournalEditor::reviewLaterWithoutADateShowsTodayAndSavesNothing()
{
    const Grant grant = framecastCamera();
    const QByteArray journal = "[\n {\"createdAt\": \"2025-01-01T00:00:00Z\", \"key\": \"" +
                               grant.journalKey().toUtf8() +
                               "\", \"note\": \"n\", \"status\": \"reviewLater\", "
                               "\"updatedAt\": \"2025-01-01T00:00:00Z\"}\n]\n";
    GrantDetailScene scene(std::nullopt, [&](ModelFixture &fixture) {
        makeFramecast(fixture);
        QFile file(QDir(fixture.dataFolder.path()).filePath(u"Journal.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(journal);
    });
    QVERIFY(scene.show(scanOf({grant})));
    QVERIFY(scene.select(grant));
    JournalEditor *editor = scene.detail->journalEditor();
    QCOMPARE(editor->statusPicker()->currentText(), u"Review later"_s);
    QCOMPARE(editor->reviewDateButton()->text(), abbreviatedDate(QDate::currentDate(), QLocale()));
    QVERIFY(ViewDriver::clickInView(editor->reviewDateButton()));
    QTRY_VERIFY(editor->isChoosingReviewDate());
    QCOMPARE(editor->calendar()->selectedDate(), QDate::currentDate());
    QCOMPARE(scene.changesDuringRefresh(), 0);
    QCOMPARE(fileBytes(scene.journalFile()), journal);

    // Picking the day shown is a choice, and saves it.
    auto *view = editor->calendar()->findChild<QTableView *>(u"qt_calendar_calendarview"_s);
    QVERIFY(view);
    const QModelIndex today = view->currentIndex();
    QVERIFY(ViewDriver::click(view->viewport(), view->visualRect(today).center()));
    QTRY_VERIFY(scene.journalEntryOnDisk(grant).contains(u"reviewDate"_s));
    QCOMPARE(utc(scene.journalEntryOnDisk(grant).value(u"reviewDate"_s).toString()).date(),
             QDate::currentDate());
    QCOMPARE(scene.journalEntryOnDisk(grant).value(u"note"_s).toString(), u"n"_s);
}

void tst_JournalEditor::anotherStatusKeepsTheEarlierDate()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant grant = framecastCamera();
    QVERIFY(scene.show(scanOf({grant})));
    scene.model->updateReviewDate(utc(u"2029-11-03T08:00:00Z"_s), grant);
    QVERIFY(scene.select(grant));
    JournalEditor *editor = scene.detail->journalEditor();

    QVERIFY(JournalInput::choose(editor->statusPicker(), u"Expected"_s));
    QTRY_VERIFY(!editor->reviewDateButton()->isVisible());
    QCOMPARE(scene.journalEntryOnDisk(grant).value(u"status"_s).toString(), u"expected"_s);
    QCOMPARE(scene.journalEntryOnDisk(grant).value(u"reviewDate"_s).toString(), u"2029-11-03T08:00:00Z"_s);

    QVERIFY(JournalInput::choose(editor->statusPicker(), u"Review later"_s));
    QTRY_VERIFY(editor->reviewDateButton()->isVisible());
    QCOMPARE(editor->reviewDateButton()->text(), u"Nov 3, 2029"_s);
    QCOMPARE(scene.journalEntryOnDisk(grant).value(u"reviewDate"_s).toString(), u"2029-11-03T08:00:00Z"_s);
}

void tst_JournalEditor::choosingTheShownStatusWritesNothing()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant grant = framecastCamera();
    QVERIFY(scene.show(scanOf({grant})));
    QVERIFY(scene.select(grant));
    QVERIFY(JournalInput::choose(scene.detail->journalEditor()->statusPicker(), u"Unknown"_s));
    QCoreApplication::processEvents();
    QVERIFY(!QFile::exists(scene.journalFile()));
    QVERIFY(!scene.model->journalEntries().contains(grant.journalKey()));
}

void tst_JournalEditor::calendarStaysOpenAcrossGrants()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant camera = framecastCamera();
    const Grant microphone = microphoneGrant();
    QVERIFY(scene.show(scanOf({camera, microphone})));
    scene.model->updateReviewDate(utc(u"2030-05-10T12:00:00Z"_s), camera);
    scene.model->updateReviewDate(utc(u"2030-07-17T12:00:00Z"_s), microphone);
    QVERIFY(scene.select(camera));
    JournalEditor *editor = scene.detail->journalEditor();
    QVERIFY(ViewDriver::clickInView(editor->reviewDateButton()));
    QTRY_VERIFY(editor->isChoosingReviewDate());

    QVERIFY(scene.select(microphone));
    QVERIFY(editor->isChoosingReviewDate());
    QCOMPARE(editor->calendar()->selectedDate(), QDate(2030, 7, 17));
    QCOMPARE(editor->reviewDateButton()->text(), u"Jul 17, 2030"_s);
    // Its button goes with a grant that is not Review later, and the calendar with it.
    scene.model->updateStatus(JournalStatus::Expected, microphone);
    QTRY_VERIFY(!editor->reviewDateButton()->isVisible());
    QVERIFY(!editor->isChoosingReviewDate());
}

void tst_JournalEditor::examplePlaceholder_data()
{
    QTest::addColumn<Grant>("grant");
    QTest::addColumn<QString>("placeholder");

    const struct
    {
        const char *service;
        const char *tail;
    } services[] = {
        {"kTCCServiceAccessibility", " to use Accessibility to automate window controls."},
        {"kTCCServiceScreenCapture", " to use Screen Recording for screen sharing."},
        {"kTCCServiceSystemPolicyAllFiles", " to use Full Disk Access to back up my files."},
        {"kTCCServiceListenEvent", " to use Input Monitoring for global keyboard shortcuts."},
        {"kTCCServiceCamera", " to use Camera for video calls."},
        {"kTCCServiceMicrophone", " to use Microphone for calls and recordings."},
        {"kTCCServiceSystemPolicyAppBundles", " to use App Management to install its updates."},
        {"kTCCServiceDeveloperTool", " to use Developer Tool to run local development commands."},
        {"kTCCServicePhotos", " to use Photos Library for the feature I installed it to perform."},
        {"kTCCServiceCameraX", " to use Photos Library for the feature I installed it to perform."},
    };
    for (const auto &service : services) {
        Grant grant = framecastCamera();
        grant.service = QString::fromLatin1(service.service);
        grant.permission = u"Photos Library"_s;
        QTest::newRow(service.service)
            << grant << u"Example: I allow Framecast"_s + QString::fromLatin1(service.tail);
    }
    Grant automation = framecastCamera();
    automation.service = u"kTCCServiceAppleEvents"_s;
    automation.automationTarget = AppIdentity{std::nullopt, u"com.apple.finder"_s, std::nullopt};
    QTest::newRow("Automation with a target")
        << automation
        << u"Example: I allow Framecast to use Automation to control com.apple.finder in my workflow."_s;
    automation.automationTarget.reset();
    automation.app = AppIdentity{};
    QTest::newRow("Automation without a target, app unresolved")
        << automation
        << u"Example: I allow (unresolved) to use Automation to control another app in my workflow."_s;
}

void tst_JournalEditor::examplePlaceholder()
{
    QFETCH(Grant, grant);
    QFETCH(QString, placeholder);
    QCOMPARE(JournalEditor::examplePlaceholder(grant), placeholder);
}

void tst_JournalEditor::placeholderAndHintFollowTheGrant()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant camera = framecastCamera();
    Grant automation = framecastCamera();
    automation.service = u"kTCCServiceAppleEvents"_s;
    automation.permission = u"Automation"_s;
    automation.automationTarget = AppIdentity{u"Finder"_s, u"com.apple.finder"_s, std::nullopt};
    QVERIFY(scene.show(scanOf({camera, automation})));
    scene.model->updateNote(u"Camera for calls"_s, camera);
    QVERIFY(scene.select(automation));
    JournalEditor *editor = scene.detail->journalEditor();
    QCOMPARE(editor->noteField()->toPlainText(), QString());
    QCOMPARE(editor->noteField()->placeholderText(),
             u"Example: I allow Framecast to use Automation to control Finder in my workflow."_s);
    QCOMPARE(
        JournalEditor::noteHint(automation),
        u"Add a reminder about why you allowed this app to use Automation, or what you want to check later."_s);
    QVERIFY(editor->findChildren<QLabel *>().size() > 0);
    bool hintShown = false;
    for (QLabel *label : editor->findChildren<QLabel *>())
        hintShown = hintShown || (label->isVisible() && label->text() == JournalEditor::noteHint(automation));
    QVERIFY(hintShown);

    QVERIFY(scene.select(camera));
    QCOMPARE(editor->noteField()->toPlainText(), u"Camera for calls"_s);
    QCOMPARE(editor->noteField()->placeholderText(),
             u"Example: I allow Framecast to use Camera for video calls."_s);
}

void tst_JournalEditor::shownPlaceholderIsRepaintedForTheNextGrant()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant camera = framecastCamera();
    Grant otherCamera = framecastCamera();
    otherCamera.client = u"com.parleyhq.mac"_s;
    otherCamera.app = AppIdentity{u"Parley"_s, u"com.parleyhq.mac"_s, std::nullopt};
    QVERIFY(scene.show(scanOf({camera, otherCamera})));
    QVERIFY(scene.select(camera));
    JournalEditor *editor = scene.detail->journalEditor();
    QWidget *viewport = editor->noteField()->viewport();
    QTRY_VERIFY(viewport->isVisible() && !viewport->visibleRegion().isEmpty());
    QCoreApplication::processEvents();

    // Both notes are empty and the hint names the same permission: the field goes on showing a placeholder,
    // only its words change, and nothing around it moves, so the field must ask for its own repaint.
    PaintCounter paints(viewport);
    editor->setGrant(otherCamera);
    QCOMPARE(editor->noteField()->placeholderText(),
             u"Example: I allow Parley to use Camera for video calls."_s);
    QTRY_VERIFY(paints.count > 0);
}

void tst_JournalEditor::noteFieldKeepsSevenLines()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant grant = framecastCamera();
    QVERIFY(scene.show(scanOf({grant})));
    QVERIFY(scene.select(grant));
    QPlainTextEdit *note = scene.detail->journalEditor()->noteField();
    QWidget *box = note->parentWidget();
    const int boxHeight = box->height();
    QVERIFY(boxHeight >= JournalEditor::noteMinimumHeight);
    const int emptyViewport = note->viewport()->height();
    QCOMPARE(note->verticalScrollBar()->maximum(), 0);

    QVERIFY(JournalInput::typeIntoNote(note, u"1"_s));
    for (int line = 2; line <= 12; ++line) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), QString::number(line));
    }
    QTRY_COMPARE(scene.model->entry(grant).note.count(u'\n'), 11);
    QCOMPARE(box->height(), boxHeight);
    QCOMPARE(note->viewport()->height(), emptyViewport);
    QVERIFY(note->verticalScrollBar()->maximum() > 0);

    // Scrolled to the top, exactly the first seven lines are whole in view, the eighth starts below it.
    note->verticalScrollBar()->setValue(0);
    int whole = 0;
    for (int line = 0; line < 12; ++line) {
        const QRect rect = note->cursorRect(QTextCursor(note->document()->findBlockByNumber(line)));
        if (rect.top() >= 0 && rect.bottom() < note->viewport()->height())
            ++whole;
    }
    QCOMPARE(whole, JournalEditor::noteLines);
    const QRect eighth = note->cursorRect(QTextCursor(note->document()->findBlockByNumber(7)));
    QVERIFY2(eighth.top() >= note->viewport()->height(),
             qPrintable(u"line 8 starts at %1 in a %2 high field"_s.arg(eighth.top())
                            .arg(note->viewport()->height())));
}

void tst_JournalEditor::noteFieldIsRingedRoundItsBox()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant grant = framecastCamera();
    QVERIFY(scene.show(scanOf({grant})));
    QVERIFY(scene.select(grant));
    QPlainTextEdit *note = scene.detail->journalEditor()->noteField();
    // Round the box the text sits in with its padding, not round the text itself.
    QVERIFY(tabTo(scene.window.get(), note));
    QTRY_COMPARE(FocusRing::shownAround(), note->parentWidget());
}

void tst_JournalEditor::failedSaveKeepsTheTypedText()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant grant = framecastCamera();
    QVERIFY(scene.show(scanOf({grant})));
    QVERIFY(scene.select(grant));
    JournalEditor *editor = scene.detail->journalEditor();
    QPlainTextEdit *note = editor->noteField();
    QVERIFY(JournalInput::typeIntoNote(note, u"ab"_s));
    QTRY_COMPARE(scene.journalEntryOnDisk(grant).value(u"note"_s).toString(), u"ab"_s);

    breakDataFolder(scene, true);
    QTest::keyClicks(QApplication::focusWidget(), u"cd"_s);
    QTRY_VERIFY(scene.model->journalError());
    QVERIFY2(scene.model->journalError()->startsWith(u"Journal save failed: "_s),
             qPrintable(*scene.model->journalError()));
    QCOMPARE(scene.model->entry(grant).note, u"ab"_s);
    // The refreshes after the failed saves leave what the user typed where it is.
    scene.refresh();
    QCOMPARE(note->toPlainText(), u"abcd"_s);
    QCOMPARE(note->textCursor().position(), 4);
    QVERIFY(note->hasFocus());

    // A status that cannot be saved is not shown as chosen.
    QVERIFY(JournalInput::choose(editor->statusPicker(), u"Remove soon"_s));
    scene.refresh();
    QCOMPARE(editor->statusPicker()->currentText(), u"Unknown"_s);
    QCOMPARE(note->toPlainText(), u"abcd"_s);

    // Once the folder is back, the next keystroke saves the whole text and the error goes.
    breakDataFolder(scene, false);
    QVERIFY(JournalInput::typeIntoNote(note, u"e"_s));
    QTRY_COMPARE(scene.journalEntryOnDisk(grant).value(u"note"_s).toString(), u"abcde"_s);
    QTRY_VERIFY(!scene.model->journalError());
    QCOMPARE(note->toPlainText(), u"abcde"_s);
}

void tst_JournalEditor::refreshWritesNothing()
{
    GrantDetailScene scene(std::nullopt, makeFramecast);
    const Grant grant = framecastCamera();
    QVERIFY(scene.show(scanOf({grant})));
    scene.model->updateReviewDate(utc(u"2030-05-10T12:00:00Z"_s), grant);
    QVERIFY(scene.select(grant));
    JournalEditor *editor = scene.detail->journalEditor();
    QVERIFY(JournalInput::typeIntoNote(editor->noteField(), u"note"_s));
    QTRY_COMPARE(scene.model->entry(grant).note, u"note"_s);
    QVERIFY(ViewDriver::clickInView(editor->reviewDateButton()));
    QTRY_VERIFY(editor->isChoosingReviewDate());
    const QByteArray before = fileBytes(scene.journalFile());
    QCOMPARE(scene.changesDuringRefresh(), 0);
    QCOMPARE(fileBytes(scene.journalFile()), before);
}

TESSIVO_VIEWS_TEST_MAIN(tst_JournalEditor)
#include "tst_JournalEditor.moc"
