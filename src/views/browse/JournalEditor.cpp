#include "views/browse/JournalEditor.h"

#include "model/AppModel.h"
#include "model/ShortDate.h"
#include "platform/InvisibleCharacters.h"
#include "views/components/Accessibility.h"
#include "views/components/CalendarLook.h"
#include "views/components/FocusRing.h"
#include "views/components/PlainLabel.h"
#include "views/components/PopoverFrame.h"
#include "views/components/Style.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QtMath>

#include <algorithm>
#include <QPainter>
#include <QPainterPath>
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QSignalBlocker>
#include <QTableView>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int stackSpacing = 10;
constexpr int noteHeaderSpacing = 2;
constexpr int noteHeaderTopPadding = 2;
constexpr int noteCornerRadius = 6;
constexpr int popoverPadding = 12;

/// The status pop-up button. As on the platform, the arrow keys and Space open its menu, and a status is
/// saved only when one is chosen there: the other keys and the wheel that would step through the statuses
/// of the closed button (Page Up and Down, Home, End, a typed letter) pass on to the detail, which scrolls.
class StatusPicker final : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            showPopup();
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            event->ignore();
            return;
        default:
            if (!event->text().trimmed().isEmpty()) {
                event->ignore();
                return;
            }
        }
        QComboBox::keyPressEvent(event);
    }

    void wheelEvent(QWheelEvent *event) override { event->ignore(); }
};

/// The rounded, bordered text background around the note field.
class NoteBox final : public QFrame
{
public:
    explicit NoteBox(QWidget *parent) : QFrame(parent) {}

protected:
    // A click in the blank part of the box below the field goes to the field.
    void mousePressEvent(QMouseEvent *event) override
    {
        setFocus(Qt::MouseFocusReason);
        event->accept();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), noteCornerRadius,
                             noteCornerRadius);
        painter.fillPath(shape, Style::color(StyleColor::TextBackground, palette()));
        painter.setPen(QPen(Style::color(StyleColor::Separator, palette()), 1));
        painter.drawPath(shape);
    }
};

} // namespace

namespace {

/// A calendar whose day grid, while the keyboard has brought the focus to it, rings the chosen day (the
/// one the arrow keys move and Return picks) rather than the whole grid; Tab goes round the month arrows
/// and the grid.
class KeyboardCalendar final : public QCalendarWidget
{
public:
    explicit KeyboardCalendar(QWidget *parent) : QCalendarWidget(parent)
    {
        m_days = findChild<QTableView *>(u"qt_calendar_calendarview"_s);
        if (m_days) {
            m_days->setProperty(FocusRing::drawnByControlProperty, true);
            // The arrow keys move between the days; Tab leaves the grid for the arrows above it.
            m_days->setTabKeyNavigation(false);
            m_days->installEventFilter(this);
            // Each week tall enough for the ring inside the chosen day's fill to pass clear of its number.
            m_days->verticalHeader()->setMinimumSectionSize(
                fontMetrics().height() + 2 * (FocusRing::selectionInset + FocusRing::width));
        }
        for (const QString &name : {u"qt_calendar_prevmonth"_s, u"qt_calendar_nextmonth"_s}) {
            if (auto *arrow = findChild<QToolButton *>(name))
                arrow->setFocusPolicy(Qt::TabFocus);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Back in the grid after the month arrows turned the page, the keys start from the same day of
        // the month shown (moving the selection saves nothing), so the ringed day is in view.
        if (watched == m_days && event->type() == QEvent::FocusIn) {
            const QDate chosen = selectedDate();
            if (chosen.year() != yearShown() || chosen.month() != monthShown()) {
                const QDate first(yearShown(), monthShown(), 1);
                setSelectedDate(first.addDays(std::min(chosen.day(), first.daysInMonth()) - 1));
            }
        }
        return QCalendarWidget::eventFilter(watched, event);
    }

    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override
    {
        QCalendarWidget::paintCell(painter, rect, date);
        // The chosen day is filled with the selection's colour, the ring's own: the ring goes inside the
        // fill, in the colour of the day's number.
        if (date == selectedDate() && FocusRing::isShown(m_days))
            FocusRing::paintOnSelection(*painter, QRectF(rect), dayRingRadius, palette());
    }

private:
    static constexpr qreal dayRingRadius = 2;
    QTableView *m_days = nullptr;
};

} // namespace

/// The calendar that the review-date button opens on its trailing side.
class ReviewDatePopover final : public PopoverFrame
{
public:
    explicit ReviewDatePopover(QWidget *anchor) : PopoverFrame(anchor, Side::trailing)
    {
        m_calendar = new KeyboardCalendar(this);
        m_calendar->setGridVisible(false);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->setAccessibleName(JournalEditor::tr("Review date"));
        applyCalendarLook(m_calendar);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(popoverPadding, popoverPadding, popoverPadding, popoverPadding);
        layout->addWidget(m_calendar);
    }

    [[nodiscard]] QCalendarWidget *calendar() const { return m_calendar; }

private:
    QCalendarWidget *m_calendar = nullptr;
};

JournalEditor::JournalEditor(AppModel &model, const Grant &grant, QWidget *parent)
    : QWidget(parent), m_model(model), m_grant(grant)
{
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(plainLabel(tr("Status"), TextStyle::Body, StyleColor::Secondary, this));
    statusRow->addStretch(1);
    m_status = new StatusPicker(this);
    for (const JournalStatus status : allJournalStatuses())
        m_status->addItem(displayName(status));
    m_status->setFixedWidth(pickerWidth);
    Accessibility::setComboBoxLabel(m_status, tr("Status"));
    statusRow->addWidget(m_status);
    connect(m_status, &QComboBox::activated, this, &JournalEditor::onStatusActivated);

    m_dateRow = new QWidget(this);
    auto *dateRow = new QHBoxLayout(m_dateRow);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->addWidget(plainLabel(tr("Review date"), TextStyle::Body, StyleColor::Secondary, m_dateRow));
    dateRow->addStretch(1);
    m_dateButton = new QPushButton(m_dateRow);
    m_dateButton->setAutoDefault(false);
    Accessibility::setElement(m_dateButton, tr("Review date"), {}, QAccessible::Button);
    Accessibility::setHint(m_dateButton, tr("Opens a calendar to choose the next review date"));
    dateRow->addWidget(m_dateButton);
    connect(m_dateButton, &QPushButton::clicked, this, &JournalEditor::onDateButtonClicked);

    m_popover = new ReviewDatePopover(m_dateButton);
    // A click picks a day, and so does Return on the day the arrow keys have moved to; moving alone saves
    // nothing, so Escape leaves the saved date as it was.
    connect(m_popover->calendar(), &QCalendarWidget::clicked, this, &JournalEditor::onDayChosen);
    connect(m_popover->calendar(), &QCalendarWidget::activated, this, &JournalEditor::onDayChosen);

    auto *noteHeader = new QVBoxLayout;
    noteHeader->setContentsMargins(0, noteHeaderTopPadding, 0, 0);
    noteHeader->setSpacing(noteHeaderSpacing);
    noteHeader->addWidget(
        plainLabel(tr("Your note"), TextStyle::Callout, QFont::DemiBold, StyleColor::Primary, this));
    m_hint = plainLabel({}, TextStyle::Caption, StyleColor::Secondary, this);
    m_hint->setWordWrap(true);
    noteHeader->addWidget(m_hint);

    m_noteFrame = new NoteBox(this);
    m_note = new QPlainTextEdit(m_noteFrame);
    m_note->setFont(Style::font(TextStyle::Body));
    m_note->setFrameShape(QFrame::NoFrame);
    m_note->document()->setDocumentMargin(0);
    m_note->setTabChangesFocus(true);
    m_note->setAccessibleName(tr("Your note"));
    QPalette notePalette = m_note->palette();
    notePalette.setColor(QPalette::Base, Qt::transparent);
    m_note->setPalette(notePalette);
    m_note->viewport()->setAutoFillBackground(false);
    auto *noteLayout = new QVBoxLayout(m_noteFrame);
    noteLayout->setContentsMargins(notePadding, notePadding, notePadding, notePadding);
    noteLayout->addWidget(m_note, 0, Qt::AlignTop);
    noteLayout->addStretch();
    // Seven lines are shown and reserved whatever the note holds; a longer note scrolls inside them. The
    // box may be taller than the field (its minimum height); the rest of it stays blank below the text.
    // The height of a line as the field lays it out, which rounds the font's height.
    const qreal lineHeight =
        m_note->document()->documentLayout()->blockBoundingRect(m_note->document()->firstBlock()).height();
    const int linesHeight = qCeil(noteLines * lineHeight);
    m_note->setFixedHeight(linesHeight);
    m_noteFrame->setFixedHeight(std::max(linesHeight + 2 * notePadding, noteMinimumHeight));
    m_noteFrame->setFocusProxy(m_note);
    // The ring goes round the box, clear of the text, as round a search field.
    m_noteFrame->setProperty(FocusRing::aroundProxyProperty, true);
    m_noteFrame->setProperty(FocusRing::radiusProperty, noteCornerRadius);
    connect(m_note, &QPlainTextEdit::textChanged, this, &JournalEditor::onNoteEdited);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(stackSpacing);
    column->addLayout(statusRow);
    column->addWidget(m_dateRow);
    column->addLayout(noteHeader);
    column->addWidget(m_noteFrame);

    setGrant(grant);
}

JournalEditor::~JournalEditor() = default;

void JournalEditor::setGrant(const Grant &grant)
{
    m_grant = grant;
    refresh();
}

QCalendarWidget *JournalEditor::calendar() const
{
    return m_popover->calendar();
}

bool JournalEditor::isChoosingReviewDate() const
{
    return m_popover->isPresented();
}

QDateTime JournalEditor::shownReviewDate(const JournalEntry &entry)
{
    return entry.reviewDate.value_or(QDateTime::currentDateTimeUtc()).toLocalTime();
}

void JournalEditor::refresh()
{
    const JournalEntry entry = m_model.entry(m_grant);

    const qsizetype statusIndex = allJournalStatuses().indexOf(entry.status);
    if (m_status->currentIndex() != statusIndex) {
        const QSignalBlocker blocker(m_status);
        m_status->setCurrentIndex(int(statusIndex));
    }

    const bool choosesDate = entry.status == JournalStatus::ReviewLater;
    m_dateRow->setVisible(choosesDate);
    if (choosesDate) {
        const QDate date = shownReviewDate(entry).date();
        const QString title = abbreviatedDate(date, QLocale());
        if (m_dateButton->text() != title)
            m_dateButton->setText(title);
        Accessibility::setValue(m_dateButton, longDate(date, QLocale()));
        // The calendar keeps the day the keys have moved to while the saved date stays the same.
        if (date != m_calendarDate)
            showInCalendar(date);
    } else if (m_popover->isPresented()) {
        // Its button is gone.
        m_popover->dismiss();
    }

    const QString hint = noteHint(m_grant);
    if (m_hint->text() != hint)
        m_hint->setText(hint);
    const QString placeholder = examplePlaceholder(m_grant);
    if (m_note->placeholderText() != placeholder) {
        m_note->setPlaceholderText(placeholder);
        // The field repaints only when the placeholder appears or disappears, not when a showing one
        // changes its words.
        m_note->viewport()->update();
    }

    showNote(entry, m_noteKey != entry.key);
}

void JournalEditor::showNote(const JournalEntry &entry, bool grantChanged)
{
    // The field keeps what the user typed unless the note has changed in the model by other means (a
    // reset of the local data, another editor of the same grant).
    if (!grantChanged && entry.note == m_modelNote)
        return;
    m_noteKey = entry.key;
    m_modelNote = entry.note;
    if (m_note->toPlainText() != entry.note) {
        const QSignalBlocker blocker(m_note);
        m_note->setPlainText(entry.note);
    }
}

void JournalEditor::onStatusActivated(int index)
{
    if (index < 0 || index >= allJournalStatuses().size())
        return;
    const JournalStatus status = allJournalStatuses().at(index);
    // Choosing the status the entry already has changes nothing, and writes nothing.
    if (status == m_model.entry(m_grant).status)
        return;
    m_model.updateStatus(status, m_grant);
}

void JournalEditor::onDateButtonClicked()
{
    if (m_popover->isPresented()) {
        m_popover->dismiss();
        return;
    }
    showInCalendar(shownReviewDate(m_model.entry(m_grant)).date());
    m_popover->present();
    m_popover->calendar()->setFocus(Qt::PopupFocusReason);
}

void JournalEditor::showInCalendar(QDate date)
{
    m_calendarDate = date;
    const QSignalBlocker blocker(m_popover->calendar());
    m_popover->calendar()->setSelectedDate(date);
}

void JournalEditor::onDayChosen(QDate day)
{
    if (!day.isValid())
        return;
    const JournalEntry entry = m_model.entry(m_grant);
    const QDateTime shown = shownReviewDate(entry);
    // A double click picks the day twice: the second finds it saved.
    if (entry.status == JournalStatus::ReviewLater && entry.reviewDate && shown.date() == day)
        return;
    // The day changes; the time of day stays, as a date-only picker keeps it.
    m_model.updateReviewDate(QDateTime(day, shown.time()).toUTC(), m_grant);
}

void JournalEditor::onNoteEdited()
{
    m_model.updateNote(m_note->toPlainText(), m_grant);
    // The save is done when the call returns: what the model holds now is this field's own doing (the
    // typed text, or the older note when the save failed), and the refresh it causes leaves the field be.
    m_modelNote = m_model.entry(m_grant).note;
}

void JournalEditor::hideEvent(QHideEvent *event)
{
    m_popover->dismiss();
    QWidget::hideEvent(event);
}

QString JournalEditor::noteHint(const Grant &grant)
{
    return tr("Add a reminder about why you allowed this app to use %1, or what you want to check later.")
        .arg(grant.permission);
}

QString JournalEditor::examplePlaceholder(const Grant &grant)
{
    static const QHash<QString, QString> tails{
        {u"kTCCServiceAccessibility"_s, u" to use Accessibility to automate window controls."_s},
        {u"kTCCServiceScreenCapture"_s, u" to use Screen Recording for screen sharing."_s},
        {u"kTCCServiceSystemPolicyAllFiles"_s, u" to use Full Disk Access to back up my files."_s},
        {u"kTCCServiceListenEvent"_s, u" to use Input Monitoring for global keyboard shortcuts."_s},
        {u"kTCCServiceCamera"_s, u" to use Camera for video calls."_s},
        {u"kTCCServiceMicrophone"_s, u" to use Microphone for calls and recordings."_s},
        {u"kTCCServiceSystemPolicyAppBundles"_s, u" to use App Management to install its updates."_s},
        {u"kTCCServiceDeveloperTool"_s, u" to use Developer Tool to run local development commands."_s},
    };
    QString tail;
    if (grant.service == u"kTCCServiceAppleEvents"_s) {
        const QString target = grant.automationTarget
                                   ? InvisibleCharacters::escaped(grant.automationTarget->bestDisplayName())
                                   : u"another app"_s;
        tail = u" to use Automation to control "_s + target + u" in my workflow."_s;
    } else {
        tail = tails.value(grant.service, u" to use "_s + InvisibleCharacters::escaped(grant.permission) +
                                              u" for the feature I installed it to perform."_s);
    }
    return u"Example: I allow "_s + InvisibleCharacters::escaped(grant.app.bestDisplayName()) + tail;
}
