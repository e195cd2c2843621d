#include "views/identity/SecurityCheckupView.h"

#include "model/AppModel.h"
#include "model/GrantGroups.h"
#include "platform/InvisibleCharacters.h"
#include "views/components/Accessibility.h"
#include "views/components/BusyIndicator.h"
#include "views/components/Buttons.h"
#include "views/components/Divider.h"
#include "views/components/EmptySelection.h"
#include "views/components/PlainLabel.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/SearchField.h"
#include "views/components/Symbols.h"
#include "views/identity/IdentityDisclosureLabel.h"
#include "views/identity/IdentityFindingGroup.h"
#include "views/identity/IdentitySummaryBadge.h"
#include "views/identity/SecurityAppRow.h"
#include "views/identity/SecurityAppRowList.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int pageHorizontalPadding = 20;
constexpr int headerTopPadding = 10;
constexpr int headerBottomPadding = 8;
constexpr int headerSpacing = 5;
constexpr int badgeRowSpacing = 8;
constexpr int searchTopPadding = 2;
constexpr int folderSymbolSpacing = 4;
constexpr int listVerticalPadding = 8;
constexpr int listSpacing = 10;
constexpr int firstSectionSpacing = 14;
constexpr int laterSectionSpacing = 7;
constexpr int checkingSpacing = 8;

const IdentityFinding unidentifiedFinding{
    u"Developer not identified"_s,
    u"macOS can't tie these apps to a recognized developer."_s,
    u"The app is unsigned, ad hoc signed, or signed by a developer identity macOS does not recognize. That makes "
    u"its source harder to confirm, but it is not proof that the app is unsafe. If you know and trust this "
    u"exact app, choose Recognize. Otherwise, update or reinstall it from a source you trust."_s,
    u"person.crop.circle.badge.questionmark"_s,
    StyleColor::Orange,
};

const IdentityFinding unverifiableFinding{
    u"Signature couldn't be verified"_s,
    u"macOS found a signature but couldn't confirm that it is valid."_s,
    u"The app may be incomplete, modified, damaged, or signed incorrectly. Its signature cannot currently "
    u"confirm the app's identity or that its signed files are unchanged, but this is not automatic proof that "
    u"the app is unsafe. If you trust this exact copy, choose Recognize. Otherwise, update or reinstall it "
    u"from the developer's trusted source."_s,
    u"signature"_s,
    StyleColor::Red,
};

bool isBlank(QChar character)
{
    return character == u' ' || character == u'\t';
}

/// `query` without the spaces and tabs at its ends; line breaks stay.
QString trimmedQuery(const QString &query)
{
    qsizetype start = 0;
    qsizetype end = query.size();
    while (start < end && isBlank(query.at(start)))
        ++start;
    while (end > start && isBlank(query.at(end - 1)))
        --end;
    return query.mid(start, end - start);
}

QString sectionTitle(SecurityCheckupView::Section section, qsizetype count)
{
    const QString number = QString::number(count);
    switch (section) {
    case SecurityCheckupView::Section::unavailable:
        return count == 1 ? u"1 app couldn't be checked"_s : number + u" apps couldn't be checked"_s;
    case SecurityCheckupView::Section::recognized:
        return u"Recognized by you ("_s + number + u')';
    case SecurityCheckupView::Section::identified:
        break;
    }
    return u"Identified ("_s + number + u')';
}

QString sectionAccessibilityLabel(SecurityCheckupView::Section section, bool flag)
{
    switch (section) {
    case SecurityCheckupView::Section::unavailable:
        return flag ? u"Hide apps that couldn't be checked"_s : u"Show apps that couldn't be checked"_s;
    case SecurityCheckupView::Section::recognized:
        return flag ? u"Hide apps recognized by you"_s : u"Show apps recognized by you"_s;
    case SecurityCheckupView::Section::identified:
        break;
    }
    return flag ? u"Hide identified apps"_s : u"Show identified apps"_s;
}

std::optional<QString> sectionDetail(SecurityCheckupView::Section section)
{
    if (section == SecurityCheckupView::Section::unavailable)
        return u"The check produced no identity result. Open to see what prevented it."_s;
    return std::nullopt;
}

const QList<InstalledApp> &sectionApps(const SecurityCheckupView::Groups &groups,
                                       SecurityCheckupView::Section section)
{
    switch (section) {
    case SecurityCheckupView::Section::unavailable:
        return groups.unavailable;
    case SecurityCheckupView::Section::recognized:
        return groups.recognized;
    case SecurityCheckupView::Section::identified:
        break;
    }
    return groups.identified;
}

QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

SecurityCheckupView::SecurityCheckupView(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(pageHorizontalPadding, 0, pageHorizontalPadding, 0);
    page->setSpacing(0);
    page->addWidget(makeHeader());
    page->addWidget(divider(Qt::Horizontal, this));
    page->addWidget(makeContent(), 1);
    connect(&m_model, &AppModel::changed, this, [this] {
        m_permissioned.reset();
        m_everyGroup.reset();
    });
    renderHeader();
    renderContent();
}

QWidget *SecurityCheckupView::makeHeader()
{
    auto *header = new QWidget(this);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, headerTopPadding, 0, headerBottomPadding);
    column->setSpacing(headerSpacing);

    auto *titleRow = new QHBoxLayout;
    m_title = plainLabel(tr("App Identity"), TextStyle::Title3, QFont::DemiBold, StyleColor::Primary, header);
    Accessibility::setElement(m_title, m_title->text(), {}, QAccessible::Heading);
    titleRow->addWidget(m_title, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    m_progress = plainLabel(QString(), TextStyle::Caption, StyleColor::Secondary, header);
    // Holds the focus for Check Again while it stands in its place; no Tab stop of its own.
    m_progress->setFocusPolicy(Qt::ClickFocus);
    titleRow->addWidget(m_progress, 0, Qt::AlignVCenter);
    m_checkAgain = makeSmallButton(tr("Check Again"), header);
    setButtonSymbol(m_checkAgain, u"arrow.clockwise"_s, m_checkAgain->palette().color(QPalette::ButtonText));
    Accessibility::setHint(m_checkAgain, tr("Scans installed app identities again"));
    connect(m_checkAgain, &QPushButton::clicked, this, [this] { m_model.scanInstalledApps(true); });
    titleRow->addWidget(m_checkAgain, 0, Qt::AlignVCenter);
    // The row keeps the button's height while the shorter progress text or nothing stands in its place,
    // so the page does not shift when a check starts or ends.
    m_title->ensurePolished();
    m_checkAgain->ensurePolished();
    m_title->setMinimumHeight(std::max(m_title->sizeHint().height(), m_checkAgain->sizeHint().height()));
    column->addLayout(titleRow);

    m_subtitle = plainLabel(tr("Flags apps whose developer or signature macOS can't verify. Useful for spotting "
                               "unfamiliar software, not proof that an app is safe."),
                            TextStyle::Subheadline, StyleColor::Secondary, header);
    m_subtitle->setWordWrap(true);
    column->addWidget(m_subtitle);

    m_folderLine = new QWidget(header);
    auto *folder = new QHBoxLayout(m_folderLine);
    folder->setContentsMargins(0, 0, 0, 0);
    folder->setSpacing(folderSymbolSpacing);
    const QColor orange = Style::color(StyleColor::Orange, palette());
    folder->addWidget(new SymbolView(u"exclamationmark.triangle"_s, orange, Style::pixelSize(TextStyle::Caption) + 1,
                                     m_folderLine),
                      0, Qt::AlignVCenter);
    m_folderLabel = plainLabel(QString(), TextStyle::Caption, StyleColor::Orange, m_folderLine);
    folder->addWidget(m_folderLabel, 0, Qt::AlignVCenter);
    folder->addStretch(1);
    Accessibility::setElement(m_folderLine, QString());
    column->addWidget(m_folderLine);

    m_badgeRow = new QWidget(header);
    auto *badge = new QHBoxLayout(m_badgeRow);
    badge->setContentsMargins(0, 0, 0, 0);
    badge->setSpacing(badgeRowSpacing);
    m_badge = new IdentitySummaryBadge(m_badgeRow);
    badge->addWidget(m_badge);
    badge->addStretch(1);
    column->addWidget(m_badgeRow);

    m_searchRow = new QWidget(header);
    auto *search = new QVBoxLayout(m_searchRow);
    search->setContentsMargins(0, searchTopPadding, 0, 0);
    m_search = new SearchField(u"Search apps or developers"_s, m_searchRow);
    search->addWidget(m_search);
    connect(m_search, &SearchField::textEdited, this, &SecurityCheckupView::onSearchEdited);
    column->addWidget(m_searchRow);
    return header;
}

QWidget *SecurityCheckupView::makeContent()
{
    m_content = new QStackedWidget(this);

    m_emptyPage = new QWidget(m_content);
    auto *empty = new QVBoxLayout(m_emptyPage);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->addStretch(1);
    m_checking = new QWidget(m_emptyPage);
    auto *checking = new QVBoxLayout(m_checking);
    checking->setContentsMargins(0, 0, 0, 0);
    checking->setSpacing(checkingSpacing);
    checking->addWidget(new BusyIndicator(32, m_checking), 0, Qt::AlignHCenter);
    const QString checkingText = tr("Checking apps in Applications…");
    checking->addWidget(plainLabel(checkingText, TextStyle::Body, StyleColor::Primary, m_checking), 0,
                        Qt::AlignHCenter);
    Accessibility::setElement(m_checking, checkingText, {}, QAccessible::ProgressBar);
    empty->addWidget(m_checking);
    m_noApps = new EmptySelection(u"No apps found to check."_s, m_emptyPage);
    empty->addWidget(m_noApps);
    m_noMatches = new EmptySelection(tr("No matches."), m_emptyPage);
    empty->addWidget(m_noMatches);
    empty->addStretch(1);
    m_content->addWidget(m_emptyPage);

    m_scroll = new QScrollArea(m_content);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget(m_scroll);
    auto *list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, listVerticalPadding, 0, listVerticalPadding);
    list->setSpacing(listSpacing);
    m_unidentified = new IdentityFindingGroup(m_model, unidentifiedFinding, m_list);
    list->addWidget(m_unidentified);
    m_unverifiable = new IdentityFindingGroup(m_model, unverifiableFinding, m_list);
    list->addWidget(m_unverifiable);
    for (const Section section : sections)
        makeSection(section);
    list->addStretch(1);
    m_scroll->setWidget(m_list);
    m_content->addWidget(m_scroll);
    return m_content;
}

void SecurityCheckupView::makeSection(Section section)
{
    SectionParts &shown = parts(section);
    shown.header = new IdentityDisclosureLabel(sectionTitle(section, 0), sectionDetail(section), false,
                                               sectionAccessibilityLabel(section, false), firstSectionSpacing,
                                               [this, section] { toggle(section); }, m_list);
    shown.rows = new SecurityAppRowList(m_model, SecurityAppRowList::Style::section, m_list);
    shown.rows->hide();
    m_list->layout()->addWidget(shown.header);
    m_list->layout()->addWidget(shown.rows);

    shown.animation = new QVariantAnimation(this);
    shown.animation->setDuration(sectionMilliseconds);
    shown.animation->setEasingCurve(easeInOut());
    connect(shown.animation, &QVariantAnimation::valueChanged, this,
            [rows = shown.rows](const QVariant &height) { rows->setMaximumHeight(height.toInt()); });
    connect(shown.animation, &QVariantAnimation::finished, this, [this, section] {
        SectionParts &finished = parts(section);
        finished.rows->setMaximumHeight(QWIDGETSIZE_MAX);
        if (!finished.shownOpen) {
            finished.rows->hide();
            finished.rows->setApps({}, {});
        }
    });
}

SecurityCheckupView::SectionParts &SecurityCheckupView::parts(Section section)
{
    return m_sections.at(static_cast<size_t>(section));
}

const SecurityCheckupView::SectionParts &SecurityCheckupView::parts(Section section) const
{
    return m_sections.at(static_cast<size_t>(section));
}

IdentityDisclosureLabel *SecurityCheckupView::sectionHeader(Section section) const
{
    return parts(section).header;
}

SecurityAppRowList *SecurityCheckupView::sectionRows(Section section) const
{
    return parts(section).rows;
}

QList<InstalledApp> SecurityCheckupView::matching(const QList<InstalledApp> &apps, const QString &query)
{
    const QString text = trimmedQuery(query);
    if (text.isEmpty())
        return apps;
    const auto matches = [&text](const InstalledApp &app) {
        return app.name.contains(text, Qt::CaseInsensitive) ||
               app.signature.signer.value_or(QString()).contains(text, Qt::CaseInsensitive);
    };
    const auto firstMiss = std::find_if_not(apps.cbegin(), apps.cend(), matches);
    if (firstMiss == apps.cend())
        return apps; // the same list, shared: thousands of apps may match
    QList<InstalledApp> kept(apps.cbegin(), firstMiss);
    std::copy_if(std::next(firstMiss), apps.cend(), std::back_inserter(kept), matches);
    return kept;
}

SecurityCheckupView::Groups SecurityCheckupView::everyGroup(const AppModel &model)
{
    Groups groups;
    for (const InstalledApp &app : model.appsNeedingLook()) {
        if (app.signature.trust == CodeSignature::Trust::invalid)
            groups.unverifiable.append(app);
        else
            groups.unidentified.append(app);
    }
    groups.unavailable = model.appsUnableToCheck();
    const QSet<QString> &recognized = model.securityTrustedApps();
    for (const InstalledApp &app : model.installedApps()) {
        if (app.signature.isTrustworthy()) {
            groups.identified.append(app);
        } else if (app.signature.canBeRecognized()) {
            const std::optional<QString> key = app.securityKey();
            if (key && recognized.contains(*key))
                groups.recognized.append(app);
        }
    }
    return groups;
}

SecurityCheckupView::Groups SecurityCheckupView::narrowed(const Groups &groups, const QString &query)
{
    return {matching(groups.unidentified, query), matching(groups.unverifiable, query),
            matching(groups.unavailable, query), matching(groups.recognized, query),
            matching(groups.identified, query)};
}

QSet<QString> SecurityCheckupView::permissioned(const AppModel &model)
{
    QSet<QString> keys;
    for (const AppGroup &group : model.appGroups())
        keys.insert(group.id);
    return keys;
}

bool SecurityCheckupView::isSectionFlagSet(Section section) const
{
    return parts(section).flag;
}

bool SecurityCheckupView::isSectionOpen(Section section) const
{
    return parts(section).flag || !m_query.isEmpty();
}

bool SecurityCheckupView::isAnimating(Section section) const
{
    return parts(section).animation->state() == QAbstractAnimation::Running;
}

void SecurityCheckupView::toggle(Section section)
{
    SectionParts &flipped = parts(section);
    flipped.flag = !flipped.flag;
    renderContent(Accessibility::reduceMotion() ? std::nullopt : std::optional(section));
}

void SecurityCheckupView::refresh()
{
    renderHeader();
    renderContent();
}

void SecurityCheckupView::renderHeader()
{
    const qsizetype installed = m_model.installedApps().size();
    const bool scanning = m_model.isScanningApps();

    if (scanning) {
        const int checked = m_model.scannedAppCount();
        const QString progress = checked == 0 ? tr("Checking…") : tr("%1 checked…").arg(checked);
        if (m_progress->text() != progress)
            m_progress->setText(progress);
    }
    // Check Again steps aside while its scan runs, the progress in its place: a focus it held waits on the
    // progress, where no key acts, and comes back to it with it. Each is shown before the other hides, so
    // the focus never passes to a control elsewhere.
    const QWidget *focus = window()->focusWidget();
    if (scanning) {
        m_progress->setVisible(true);
        if (focus == m_checkAgain)
            m_progress->setFocus(Qt::OtherFocusReason);
    }
    m_checkAgain->setVisible(!scanning && installed != 0);
    if (!scanning && focus == m_progress && m_checkAgain->isVisible())
        m_checkAgain->setFocus(Qt::OtherFocusReason);
    m_progress->setVisible(scanning);

    const QList<InstalledAppsScanner::DiscoveryIssue> &issues = m_model.installedAppScanIssues();
    if (!issues.isEmpty()) {
        const QString text = issues.size() == 1 ? tr("1 folder couldn’t be scanned")
                                                : tr("%1 folders couldn’t be scanned").arg(issues.size());
        if (m_folderLabel->text() != text) {
            m_folderLabel->setText(text);
            m_folderLine->setAccessibleName(text);
        }
        QStringList lines;
        for (const InstalledAppsScanner::DiscoveryIssue &issue : issues)
            lines.append(InvisibleCharacters::escaped(issue.path) + u": "_s + issue.message);
        quickHoverHelp(m_folderLine, lines.join(u'\n'), QuickHoverHelpPlacement::Below);
    }
    m_folderLine->setVisible(!issues.isEmpty());

    m_badgeRow->setVisible(installed != 0);
    m_searchRow->setVisible(installed != 0);
    if (installed == 0)
        return;
    const qsizetype needing = m_model.appsNeedingLook().size();
    if (needing == 0) {
        m_badge->setContent(u"No apps need review"_s, u"checkmark.shield.fill"_s,
                            Style::color(StyleColor::Green, palette()));
    } else {
        const QString text = needing == 1 ? u"1 app needs review"_s : QString::number(needing) + u" apps need review"_s;
        m_badge->setContent(text, u"exclamationmark.shield.fill"_s, Style::color(StyleColor::Orange, palette()));
    }
}

void SecurityCheckupView::renderContent(const std::optional<Section> &animated)
{
    const std::optional<QString> focusedApp = focusedAppPath();
    if (m_model.installedApps().isEmpty()) {
        m_content->setCurrentWidget(m_emptyPage);
        const bool scanning = m_model.isScanningApps();
        m_checking->setVisible(scanning);
        m_noApps->setVisible(!scanning);
        m_noMatches->hide();
        return;
    }

    if (!m_everyGroup)
        m_everyGroup = everyGroup(m_model);
    const Groups found = narrowed(*m_everyGroup, m_query);
    // A search that leaves every group empty says so instead of leaving the page blank.
    const bool noMatches = !trimmedQuery(m_query).isEmpty() && found.unidentified.isEmpty() &&
                           found.unverifiable.isEmpty() && found.unavailable.isEmpty() &&
                           found.recognized.isEmpty() && found.identified.isEmpty();
    m_checking->hide();
    m_noApps->hide();
    m_noMatches->setVisible(noMatches);
    m_content->setCurrentWidget(noMatches ? m_emptyPage : m_scroll);

    if (!m_permissioned)
        m_permissioned = permissioned(m_model);
    const QSet<QString> withPermissions = *m_permissioned;
    m_unidentified->setApps(found.unidentified, withPermissions);
    m_unidentified->setVisible(!found.unidentified.isEmpty());
    m_unverifiable->setApps(found.unverifiable, withPermissions);
    m_unverifiable->setVisible(!found.unverifiable.isEmpty());

    bool sectionAbove = false;
    for (const Section section : sections) {
        SectionParts &shown = parts(section);
        const QList<InstalledApp> &apps = sectionApps(found, section);
        const bool listed = !apps.isEmpty();
        shown.header->setVisible(listed);
        shown.header->setTitle(sectionTitle(section, apps.size()));
        shown.header->setExpanded(isSectionOpen(section));
        shown.header->setAccessibilityLabel(sectionAccessibilityLabel(section, shown.flag));
        shown.header->setTopSpacing(sectionAbove ? laterSectionSpacing : firstSectionSpacing);
        sectionAbove = sectionAbove || listed;

        const bool open = listed && isSectionOpen(section);
        if (open)
            shown.rows->setApps(apps, withPermissions);
        showSectionRows(shown, open, animated == section);
        // Rows of a closed section are not kept; a closing one keeps them until it has closed.
        if (!open && !isAnimating(section))
            shown.rows->setApps({}, withPermissions);
    }
    if (focusedApp && focusedAppPath() != focusedApp)
        followApp(*focusedApp, found);
}

std::optional<QString> SecurityCheckupView::focusedAppPath() const
{
    const QWidget *focus = window()->focusWidget();
    for (const QWidget *around = focus; around && isAncestorOf(around); around = around->parentWidget()) {
        if (const auto *row = qobject_cast<const SecurityAppRow *>(around))
            return row->app().path;
    }
    return std::nullopt;
}

void SecurityCheckupView::followApp(const QString &path, const Groups &found)
{
    // The app's row in the group it went to (Recognize moved it to "Recognized by you"), else the header
    // that opens the section it went to: the focus stays with the app, on a control that acts on it alone.
    QWidget *target = nullptr;
    QList<SecurityAppRowList *> lists{m_unidentified->rows(), m_unverifiable->rows()};
    for (const Section section : sections)
        lists.append(parts(section).rows);
    for (const SecurityAppRowList *rows : std::as_const(lists)) {
        if (SecurityAppRow *row = rows->row(path);
            row && row->isVisible() && row->actionButton()->isVisible())
            target = row->actionButton();
    }
    for (const Section section : sections) {
        const QList<InstalledApp> &apps = sectionApps(found, section);
        const bool listed = std::any_of(apps.cbegin(), apps.cend(),
                                        [&path](const InstalledApp &app) { return app.path == path; });
        if (!target && listed && parts(section).header->isVisible())
            target = parts(section).header;
    }
    if (!target)
        return;
    target->setFocus(Qt::OtherFocusReason);
    // In view once the page is laid out again.
    QTimer::singleShot(0, target, [this, target] { m_scroll->ensureWidgetVisible(target); });
}

void SecurityCheckupView::showSectionRows(SectionParts &section, bool open, bool animated)
{
    if (open == section.shownOpen)
        return;
    section.shownOpen = open;
    section.animation->stop();
    if (!animated) {
        section.rows->setMaximumHeight(QWIDGETSIZE_MAX);
        section.rows->setVisible(open);
        return;
    }
    const int from = open ? 0 : section.rows->height();
    const int to = open ? section.rows->sizeHint().height() : 0;
    if (open) {
        section.rows->setMaximumHeight(0);
        section.rows->show();
    }
    section.animation->setStartValue(from);
    section.animation->setEndValue(to);
    section.animation->start();
}

void SecurityCheckupView::onSearchEdited(const QString &text)
{
    // Another search lists other apps: they show from the top, not where the last list was scrolled to.
    if (text != m_query)
        m_scroll->verticalScrollBar()->setValue(0);
    m_query = text;
    renderContent();
}

void SecurityCheckupView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Later on the main thread, not inside the show: the check only starts, and only when none has run.
    QTimer::singleShot(0, this, [this] { m_model.scanInstalledApps(false); });
}
