/*
 * Shows the detail of the app group that the group source returns. The detail holds a header with
 * icon, name, identifier and trust controls, the signature row, warning lines for a shared
 * identifier or a removed app, three permission sections and the app's extensions. These sit
 * inside a scroll area stacked over an empty-selection page. The constructor builds every part
 * once. refresh either shows the empty page or fills the parts through showGroup, which keeps
 * permission rows by grant id and reuses extension rows by position. Clicks on watched buttons and
 * menu items, and focus entering from elsewhere, are reported as userActed with the shown app's
 * key.
 */
#include "views/browse/AppDetailPane.h"

#include "platform/InvisibleCharacters.h"
#include "views/browse/AppExtensionRow.h"
#include "views/browse/AppSignatureRow.h"
#include "views/browse/GrantContextMenu.h"
#include "views/browse/PermissionLinkRow.h"
#include "views/components/Accessibility.h"
#include "views/components/AppIcon.h"
#include "views/components/AppNameElision.h"
#include "views/components/Buttons.h"
#include "views/components/Divider.h"
#include "views/components/ElidedLabel.h"
#include "views/components/EmptySelection.h"
#include "views/components/PlainLabel.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/ReadingOrder.h"
#include "views/components/SectionDisclosure.h"
#include "views/components/SectionLabel.h"
#include "views/components/Symbols.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMultiHash>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int stackSpacing = 16;
constexpr int stackPadding = 18;
constexpr int headerSpacing = 12;
constexpr int iconSide = 44;
constexpr int headerTextSpacing = 4;
constexpr int headerButtonSpacing = 8;
constexpr int missingLineSpacing = 8;
constexpr int missingLinePadding = 2;
constexpr int minimumGap = 8;
constexpr int labelSymbolSize = 14;
constexpr int coverageTopPadding = 2;

const QString fullyTrustedHelp =
    u"Always trusted. It won't be automatically untrusted or trigger notifications. "
    "Remove it under Settings ▸ Fully trusted apps."_s;
const QString trustedHelp =
    u"Trusted with its current permissions. Click to remove. It stops being trusted if "
    "it gains a new permission."_s;
const QString markTrustedHelp = u"Mark this app as trusted with the permissions it has now."_s;

/// The header's line: the icon, the name over the identifier and, beside them, the trust control and
/// "Show in Finder" at the trailing edge, while the texts fit there on one line each. Where they would not
/// (a narrow window, a long name), the buttons go to a line of their own under the texts, so the name and
/// identifier keep the width rather than give way to the buttons; a name still too long wraps to a
/// second line before it is cut. Its height follows its width.
class HeaderLine final : public QWidget
{
public:
    // The four parts are made children of this widget and are in no layout; arrange sets their
    // geometry itself.
    HeaderLine(QWidget *icon, ElidedLabel *name, ElidedLabel *identifier, QWidget *buttons, QWidget *parent)
        : QWidget(parent), m_icon(icon), m_name(name), m_identifier(identifier), m_buttons(buttons)
    {
        for (QWidget *part :
             {icon, static_cast<QWidget *>(name), static_cast<QWidget *>(identifier), buttons})
            part->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Height for width lets the outer layout ask heightForWidth, since moving the buttons
        // under the texts or wrapping the name changes the height.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    /// Whether the buttons stand beside the texts at `width` (else under them).
    [[nodiscard]] bool buttonsBeside(int width) const
    {
        const int buttons = m_buttons->sizeHint().width();
        // Buttons of zero width (all hidden) never move to a line of their own. With texts 200
        // wide and buttons 180, the buttons stay beside down to 44+12+200+12+180 = 448 pixels.
        return buttons == 0 || textLeft() + textsWidth() + headerSpacing + buttons <= width;
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override { return arrange(width, false); }
    [[nodiscard]] QSize sizeHint() const override
    {
        // The preferred width puts everything on one line at full text width.
        const int width = textLeft() + textsWidth() + headerSpacing + m_buttons->sizeHint().width();
        return {width, arrange(width, false)};
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        // The narrowest width at which the buttons still fit on their own line under the texts, to
        // the right of the icon column.
        const int width = textLeft() + m_buttons->sizeHint().width();
        return {width, arrange(width, false)};
    }

protected:
    bool event(QEvent *event) override
    {
        // A part's text or size changed: the line's height may have too.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            // A part's change does not resize this widget, so the parts are placed again at the
            // current width.
            arrange(width(), true);
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange(width(), true);
    }

private:
    [[nodiscard]] static int textLeft() { return iconSide + headerSpacing; }
    /// The texts' width on one line each.
    [[nodiscard]] int textsWidth() const
    {
        // The name's full text width, not its wrapped width, decides whether the one-line
        // arrangement fits.
        return std::max(m_name->fontMetrics().horizontalAdvance(m_name->text()),
                        m_identifier->sizeHint().width());
    }

    /// The height the parts take at `width`; places them there when `place`.
    int arrange(int width, bool place) const
    {
        const QSize buttons = m_buttons->sizeHint();
        const bool beside = buttonsBeside(width);
        // When the buttons are beside, the texts get what is left after the icon column and the
        // buttons; when they are under, the texts get everything after the icon column. The width
        // never goes below 0.
        const int texts = std::max(0, width - textLeft() - (beside ? headerSpacing + buttons.width() : 0));
        // The name may take two lines here when the width is short, since buildHeader allows it
        // two.
        const int nameHeight = m_name->heightForWidth(texts);
        const int identifierHeight = m_identifier->sizeHint().height();
        const int textsHeight = nameHeight + headerTextSpacing + identifierHeight;
        // The top row is as tall as its tallest part, and the buttons count only when they are
        // beside. For example, icon 44, texts 20+4+14 = 38 and buttons 24 give 44.
        const int top = std::max({iconSide, textsHeight, beside ? buttons.height() : 0});
        // When the buttons are under, they add spacing and their own height: 44+8+24 = 76.
        const int height = beside ? top : top + headerButtonSpacing + buttons.height();
        if (place) {
            // The icon and the text block are each centred vertically in the top row.
            m_icon->setGeometry(0, (top - iconSide) / 2, iconSide, iconSide);
            const int textsTop = (top - textsHeight) / 2;
            m_name->setGeometry(textLeft(), textsTop, texts, nameHeight);
            m_identifier->setGeometry(textLeft(), textsTop + nameHeight + headerTextSpacing, texts,
                                      identifierHeight);
            if (beside)
                m_buttons->setGeometry(width - buttons.width(), (top - buttons.height()) / 2, buttons.width(),
                                       buttons.height());
            else
                m_buttons->setGeometry(textLeft(), top + headerButtonSpacing, buttons.width(),
                                       buttons.height());
        }
        return height;
    }

    QWidget *m_icon;
    ElidedLabel *m_name;
    ElidedLabel *m_identifier;
    QWidget *m_buttons;
};

/// A column of parts with the pane's spacing, as a widget that can be shown and hidden whole.
QVBoxLayout *column(QWidget *box)
{
    auto *layout = new QVBoxLayout(box);
    // No margins, so a nested column adds no indent beyond the outer stack's padding.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(stackSpacing);
    return layout;
}

} // namespace

AppDetailPane::AppDetailPane(AppModel &model, GroupSource groupOf, QWidget *parent)
    : QWidget(parent), m_model(model), m_groupOf(std::move(groupOf))
{
    // Two pages: the empty selection first, and the scroll area added below. refresh switches
    // between them.
    m_pages = new QStackedLayout(this);
    m_empty = new EmptySelection(u"Select an app"_s, this);
    m_pages->addWidget(m_empty);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // There is no horizontal scrolling; the header and rows grow in height to fit the width
    // instead.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_scroll);
    content->setAutoFillBackground(false);
    // Both are transparent so the pane's own background shows through the scroll area.
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(stackPadding, stackPadding, stackPadding, stackPadding);
    stack->setSpacing(stackSpacing);

    buildHeader(stack);
    m_signature = new AppSignatureRow(model, QString(), content);
    stack->addWidget(m_signature);
    buildSharedIdentifierLine(stack);
    buildMissingLine(stack);
    addSection(stack, Section::granted, u"Granted permissions"_s);
    addSection(stack, Section::previouslyEnabled, u"Previously enabled (now off)"_s);
    addSection(stack, Section::requested, u"Requested but not granted"_s);
    buildExtensions(stack);

    stack->addWidget(divider(Qt::Horizontal, content));
    m_coverage = plainButton(tr("See coverage details"), u"info.circle"_s, TextStyle::Caption,
                             StyleColor::Secondary, content);
    auto *coverageRow = new QHBoxLayout;
    coverageRow->setContentsMargins(0, coverageTopPadding, 0, 0);
    coverageRow->addWidget(m_coverage);
    coverageRow->addStretch(1);
    stack->addLayout(coverageRow);
    // Coverage is opened through the model's state rather than by this pane.
    connect(m_coverage, &QPushButton::clicked, this, [this] { m_model.setIsShowingCoverage(true); });
    stack->addStretch(1);
    // Run after every part is built, so each button made so far reports userActed. Permission rows
    // created later are watched in showSection.
    watchButtons(content);

    m_scroll->setWidget(content);
    m_pages->addWidget(m_scroll);
    // The user who brings the focus into the detail from elsewhere in the window works on the app it shows,
    // as one who acts in it does: stored, that app stays in the detail, and the focus with it, when a refresh
    // the user did not ask for brings back to the list an app stored before.
    connect(qApp, &QApplication::focusChanged, this, [this](const QWidget *old, const QWidget *now) {
        // Only focus that moves into the pane from a widget outside it, in the same window,
        // counts. Focus moving within the pane, or arriving from nothing or from another window,
        // does not.
        if (old && now && !isAncestorOf(old) && isAncestorOf(now) && old->window() == window())
            onUserAction();
    });
    // Fills the pane at once, so it never shows blank parts before the first change.
    refresh();
}

void AppDetailPane::buildHeader(QVBoxLayout *stack)
{
    QWidget *content = stack->parentWidget();
    // No path yet; showHeader gives the icon its path.
    m_icon = new AppIcon(std::nullopt, content);
    m_icon->setFixedSize(iconSide, iconSide);
    m_name = new ElidedLabel({}, Qt::ElideRight, content);
    // At most two lines; HeaderLine's arrange asks the name's heightForWidth to size it.
    m_name->setMaximumLineCount(2);
    m_name->setFont(Style::font(TextStyle::Title3, QFont::DemiBold));
    setTextColor(m_name, StyleColor::Primary);
    m_identifier = new ElidedLabel({}, Qt::ElideMiddle, content);
    m_identifier->setFont(Style::font(TextStyle::Caption));
    setTextColor(m_identifier, StyleColor::Secondary);

    m_fullyTrusted = new QWidget(content);
    auto *fullyTrusted = new QHBoxLayout(m_fullyTrusted);
    fullyTrusted->setContentsMargins(0, 0, 0, 0);
    fullyTrusted->setSpacing(4);
    fullyTrusted->addWidget(new SymbolView(u"checkmark.seal.fill"_s, Style::color(StyleColor::Green),
                                           labelSymbolSize, m_fullyTrusted));
    fullyTrusted->addWidget(plainLabel(tr("Fully trusted"), TextStyle::Callout, QFont::Medium,
                                       StyleColor::Green, m_fullyTrusted));
    quickHoverHelp(m_fullyTrusted, fullyTrustedHelp, QuickHoverHelpPlacement::Below);

    m_trustButton = makeSmallButton(QString(), content);
    m_trustButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The help text starts empty; showHeader sets it to match the trust state, through
    // QuickHoverHelp::of.
    quickHoverHelp(m_trustButton, QString(), QuickHoverHelpPlacement::Below);
    connect(m_trustButton, &QPushButton::clicked, this, [this] {
        // The key is read at click time, so a click while no app is shown does nothing.
        if (m_shownKey)
            m_model.toggleTrust(*m_shownKey);
    });

    m_showInFinder = makeSmallButton(tr("Show in Finder"), content);
    m_showInFinder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setButtonSymbol(m_showInFinder, u"folder"_s, Style::color(StyleColor::Primary));
    connect(m_showInFinder, &QPushButton::clicked, this, &AppDetailPane::onShowInFinder);

    auto *buttons = new QWidget(content);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(headerSpacing);
    // showHeader shows only one of the fully-trusted label and the trust button, so the row holds
    // one of them beside the reveal button.
    for (QWidget *button :
         {m_fullyTrusted, static_cast<QWidget *>(m_trustButton), static_cast<QWidget *>(m_showInFinder)})
        buttonRow->addWidget(button, 0, Qt::AlignVCenter);
    // HeaderLine takes these parts as its children and places them itself.
    m_header = new HeaderLine(m_icon, m_name, m_identifier, buttons, content);
    stack->addWidget(m_header);
}

bool AppDetailPane::headerButtonsBeside() const
{
    // The cast holds because m_header is only ever the HeaderLine built in buildHeader.
    return static_cast<HeaderLine *>(m_header)->buttonsBeside(m_header->width());
}

void AppDetailPane::buildMissingLine(QVBoxLayout *stack)
{
    m_missingLine = new QWidget(stack->parentWidget());
    auto *line = new QHBoxLayout(m_missingLine);
    line->setContentsMargins(0, missingLinePadding, 0, missingLinePadding);
    line->setSpacing(missingLineSpacing);
    line->addWidget(new SymbolView(u"questionmark.app.dashed"_s, Style::color(StyleColor::Secondary),
                                   labelSymbolSize, m_missingLine),
                    0, Qt::AlignVCenter);
    QLabel *note = plainLabel(tr("No longer installed. Leftover permissions can't be cleared from here."),
                              TextStyle::Caption, StyleColor::Secondary, m_missingLine);
    note->setWordWrap(true);
    // Word wrap with a stretch of 1 lets the note wrap in the width the button leaves, instead of
    // pushing the button out.
    line->addWidget(note, 1, Qt::AlignVCenter);
    line->addSpacing(minimumGap);
    QPushButton *hideDeleted = makeSmallButton(tr("Hide deleted apps…"), m_missingLine);
    hideDeleted->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    line->addWidget(hideDeleted, 0, Qt::AlignVCenter);
    // The button only switches the view mode to settings.
    connect(hideDeleted, &QPushButton::clicked, this, [this] { m_model.setViewMode(SidebarItem::settings); });
    stack->addWidget(m_missingLine);
}

// Another bundle with the app's identifier could pass for it: its grants, Trash and reveal name the one
// whose signature stands highest, and the note says which others there are.
void AppDetailPane::buildSharedIdentifierLine(QVBoxLayout *stack)
{
    m_sharedIdentifierLine = new QWidget(stack->parentWidget());
    auto *line = new QHBoxLayout(m_sharedIdentifierLine);
    line->setContentsMargins(0, missingLinePadding, 0, missingLinePadding);
    line->setSpacing(missingLineSpacing);
    line->addWidget(new SymbolView(u"exclamationmark.triangle.fill"_s, Style::color(StyleColor::Orange),
                                   labelSymbolSize, m_sharedIdentifierLine),
                    0, Qt::AlignVCenter);
    m_sharedIdentifierText = new ElidedLabel({}, Qt::ElideMiddle, m_sharedIdentifierLine);
    m_sharedIdentifierText->setFont(Style::font(TextStyle::Caption));
    setTextColor(m_sharedIdentifierText, StyleColor::Secondary);
    // Middle elision over up to three lines keeps both ends of long bundle paths visible.
    m_sharedIdentifierText->setMaximumLineCount(3);
    line->addWidget(m_sharedIdentifierText, 1, Qt::AlignVCenter);
    Accessibility::setElement(m_sharedIdentifierLine, tr("Shared identifier"));
    // Hidden until showGroup finds other bundles; the accessible value is set there together with
    // the text.
    m_sharedIdentifierLine->setVisible(false);
    stack->addWidget(m_sharedIdentifierLine);
}

QString AppDetailPane::sharedIdentifierText(const QStringList &otherPaths)
{
    QStringList shown;
    // Each path is escaped, so invisible characters in a bundle path are shown rather than hiding
    // part of it.
    for (const QString &path : otherPaths)
        shown.append(InvisibleCharacters::escaped(path));
    // The wording is singular or plural by count, and the paths are joined with commas.
    return (otherPaths.size() == 1 ? tr("Another app bundle declares this identifier: %1")
                                   : tr("Other app bundles declare this identifier: %1"))
        .arg(shown.join(u", "_s));
}

AppDetailPane::PermissionSection &AppDetailPane::addSection(QVBoxLayout *stack, Section section,
                                                            const QString &caption)
{
    // m_sections is indexed by the Section's value.
    PermissionSection &part = m_sections[static_cast<int>(section)];
    part.box = new QWidget(stack->parentWidget());
    part.layout = column(part.box);
    part.layout->addWidget(divider(Qt::Horizontal, part.box));
    part.layout->addWidget(new SectionLabel(caption, part.box));
    // The layout index after the divider and caption, which is 2, is where showSection puts the
    // first grant row.
    part.firstRow = part.layout->count();
    stack->addWidget(part.box);
    return part;
}

void AppDetailPane::buildExtensions(QVBoxLayout *stack)
{
    m_extensionsBox = new QWidget(stack->parentWidget());
    QVBoxLayout *box = column(m_extensionsBox);
    box->addWidget(divider(Qt::Horizontal, m_extensionsBox));
    m_extensionsDisclosure = new SectionDisclosure(QString(), m_extensionsBox);
    box->addWidget(m_extensionsDisclosure);
    m_extensionRowsBox = new QWidget(m_extensionsBox);
    m_extensionRowsLayout = column(m_extensionRowsBox);
    // Rows start collapsed; the disclosure's toggled signal shows or hides them.
    m_extensionRowsBox->setVisible(false);
    box->addWidget(m_extensionRowsBox);
    connect(m_extensionsDisclosure, &SectionDisclosure::toggled, m_extensionRowsBox, &QWidget::setVisible);
    stack->addWidget(m_extensionsBox);
}

void AppDetailPane::refresh()
{
    // A source that is not set is treated as no selection.
    const std::optional<AppGroup> group = m_groupOf ? m_groupOf() : std::nullopt;
    if (!group) {
        // Clearing the key makes the next group count as another app, so showGroup scrolls back to
        // the top.
        m_shownKey.reset();
        m_pages->setCurrentWidget(m_empty);
        return;
    }
    showGroup(*group);
    m_pages->setCurrentWidget(m_scroll);
}

void AppDetailPane::showGroup(const AppGroup &group)
{
    // Another app's detail starts at its top; the same app's keeps its place. A control of the detail
    // that held the focus would now act on the other app: the list of apps takes the focus.
    if (m_shownKey != group.id) {
        // The focus is handed on before the detail is filled with the other app, so no control of
        // the pane keeps it.
        ReadingOrder::handFocusOn(m_scroll);
        m_scroll->verticalScrollBar()->setValue(0);
    }
    m_shownKey = group.id;

    // A group without a path, or whose file is gone, hides the signature row and the reveal
    // button.
    const bool fileExists = group.path && m_model.fileExists(*group.path);
    showHeader(group, fileExists);
    if (fileExists)
        m_signature->setPath(*group.path);
    m_signature->setVisible(fileExists);
    m_signature->refresh();
    const QStringList otherBundles = m_model.otherBundlesDeclaring(group);
    // The text is set only when there are other bundles. Otherwise the line is hidden, so stale
    // text never shows.
    if (!otherBundles.isEmpty()) {
        const QString text = sharedIdentifierText(otherBundles);
        m_sharedIdentifierText->setText(text);
        Accessibility::setValue(m_sharedIdentifierLine, text);
    }
    m_sharedIdentifierLine->setVisible(!otherBundles.isEmpty());
    m_missingLine->setVisible(isNoLongerInstalled(m_model, group));

    showSection(Section::granted, group.granted);
    // Denied grants are split by change marker: those marked Disabled go to previously enabled,
    // and all others go to requested.
    showSection(Section::previouslyEnabled,
                deniedIn(Section::previouslyEnabled, group.denied, m_model.changeMarkers()));
    showSection(Section::requested, deniedIn(Section::requested, group.denied, m_model.changeMarkers()));
    // An edition without extensions passes an empty list, which hides the extensions box.
    showExtensions(m_model.edition().extensionsEnabled ? appExtensions(m_model.extensions(), group)
                                                       : QList<InstalledExtension>());
}

void AppDetailPane::showHeader(const AppGroup &group, bool fileExists)
{
    // A new path, or an icon whose path differs, is loaded afresh. Otherwise refresh reloads the
    // same path, so a changed icon still appears.
    if (m_shownPath != group.path || m_icon->path() != group.path)
        m_icon->setPath(group.path);
    else
        m_icon->refresh();
    m_shownPath = group.path;
    m_name->setText(InvisibleCharacters::escaped(group.name));
    // The elision mode is chosen per group, since a name may need its end or its middle kept.
    m_name->setElideMode(appNameElideMode(group));
    m_identifier->setText(InvisibleCharacters::escaped(group.identifier));

    const bool fullyTrusted = m_model.fullyTrustedAppKeys().contains(group.id);
    m_fullyTrusted->setVisible(fullyTrusted);
    m_trustButton->setVisible(!fullyTrusted);
    if (!fullyTrusted) {
        const bool trusted = m_model.isTrusted(group.id);
        const QString text = trusted ? tr("Trusted") : tr("Mark Trusted");
        // The button is restyled only when its text changes, and the text stands for the trusted
        // state, so repeated refreshes leave it alone.
        if (m_trustButton->text() != text) {
            m_trustButton->setText(text);
            const StyleColor tint = trusted ? StyleColor::Green : StyleColor::Secondary;
            // The title of the untrusted state keeps the primary colour: in grey it would read as disabled.
            setButtonTextColor(m_trustButton, trusted ? tint : StyleColor::Primary);
            setButtonSymbol(m_trustButton, trusted ? u"checkmark.seal.fill"_s : u"seal"_s,
                            Style::color(tint));
            QuickHoverHelp::of(m_trustButton)->setText(trusted ? trustedHelp : markTrustedHelp);
        }
    }
    // The reveal button shows only while the app's file exists; onShowInFinder checks again at
    // click time.
    m_showInFinder->setVisible(fileExists);
}

void AppDetailPane::showSection(Section section, const QList<Grant> &grants)
{
    PermissionSection &part = m_sections[static_cast<int>(section)];
    const bool denied = section != Section::granted;
    // Rows are kept by grant, so the focus, the pointer and a hover bubble stay with the permission they
    // were on. The row of a grant that left the section goes, hidden first: when its button had the focus
    // (its Disable), the focus passes to the list rather than to the button of the row below, whose
    // permission Space would then disable.
    QMultiHash<QString, PermissionLinkRow *> previous;
    for (PermissionLinkRow *row : std::as_const(part.rows))
        previous.insert(row->grant().id(), row);
    QList<PermissionLinkRow *> rows;
    for (const Grant &grant : grants) {
        const auto kept = previous.find(grant.id());
        // find takes one row for this id and erase removes it. A second grant with the same id
        // then gets the other row of that id, or none.
        rows.append(kept == previous.end() ? nullptr : *kept);
        if (kept != previous.end())
            previous.erase(kept);
    }
    // Whatever is left belonged to grants that have left the section.
    for (PermissionLinkRow *gone : std::as_const(previous)) {
        part.layout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }

    for (qsizetype index = 0; index < grants.size(); ++index) {
        const Grant &grant = grants.at(index);
        LinkRow::Navigate navigate = [this, service = grant.service] {
            // The action is reported before the model moves to the permission, so the app is
            // stored first.
            onUserAction();
            m_model.showPermission(service);
        };
        PermissionLinkRow *&row = rows[index];
        if (row) {
            row->setGrant(grant, denied, std::move(navigate));
        } else {
            row = new PermissionLinkRow(m_model, grant, denied, std::move(navigate), part.box);
            // Only new rows are watched here; a kept row was watched when it was created.
            watchButtons(row);
        }
        // With firstRow 2, the grant at index 3 belongs at layout position 5. A row found
        // elsewhere is taken out and inserted there.
        const int position = part.firstRow + int(index);
        if (part.layout->indexOf(row) != position) {
            part.layout->removeWidget(row);
            part.layout->insertWidget(position, row);
        }
        // The menu builder captures this grant, so each row's menu acts on its current grant.
        rowContextMenu(row, [this, grant](QMenu &menu) {
            fillPermissionContextMenu(menu, m_model, grant.service, grant);
            // Each menu item also reports a user action when triggered.
            for (QAction *item : menu.actions())
                connect(item, &QAction::triggered, this, &AppDetailPane::onUserAction);
        });
        // A new child of a box that is already visible stays hidden until it is shown.
        row->setVisible(true);
    }
    // The new order replaces the old list; rows that left were scheduled for deletion above.
    part.rows = rows;
    // The granted section keeps its caption when empty; the denied ones go with their divider.
    part.box->setVisible(section == Section::granted || !grants.isEmpty());
}

void AppDetailPane::showExtensions(const QList<InstalledExtension> &extensions)
{
    m_extensionsBox->setVisible(!extensions.isEmpty());
    // The title carries the count, for example "Extensions (3)".
    m_extensionsDisclosure->setText(u"Extensions ("_s + QString::number(extensions.size()) + u")"_s);
    for (qsizetype index = 0; index < extensions.size(); ++index) {
        // Rows are reused by position, so the first rows take the new extensions in order.
        if (index < m_extensionRows.size()) {
            m_extensionRows.at(index)->setExtension(extensions.at(index));
        } else {
            auto *row = new AppExtensionRow(extensions.at(index), m_extensionRowsBox);
            m_extensionRows.append(row);
            m_extensionRowsLayout->addWidget(row);
        }
        m_extensionRows.at(index)->setVisible(true);
    }
    // Surplus rows are hidden, not deleted, for reuse by a later app with more extensions.
    for (qsizetype index = extensions.size(); index < m_extensionRows.size(); ++index)
        m_extensionRows.at(index)->setVisible(false);
    // extensionRows returns only this many rows.
    m_extensionsShown = extensions.size();
}

void AppDetailPane::onShowInFinder()
{
    // There is no path when the group had none.
    if (!m_shownPath)
        return;
    // The app may have gone since the button was shown.
    if (m_model.fileExists(*m_shownPath))
        m_model.revealPath(*m_shownPath);
    else
        m_model.setActionMessage(u"This app is no longer on this Mac."_s);
}

void AppDetailPane::onUserAction()
{
    // Nothing is emitted while no app is shown.
    if (m_shownKey)
        Q_EMIT userActed(*m_shownKey);
}

void AppDetailPane::watchButtons(QWidget *widget)
{
    // Only buttons that exist when this is called are connected.
    for (QAbstractButton *button : widget->findChildren<QAbstractButton *>())
        connect(button, &QAbstractButton::clicked, this, &AppDetailPane::onUserAction);
}

QList<InstalledExtension> AppDetailPane::appExtensions(const QList<InstalledExtension> &extensions,
                                                       const AppGroup &group)
{
    QList<InstalledExtension> mine;
    for (const InstalledExtension &extension : extensions) {
        // An extension belongs to the app by its parent bundle identifier or by its parent app
        // path; either one is enough.
        const bool byIdentifier = extension.parentBundleID && *extension.parentBundleID == group.identifier;
        const bool byPath = extension.parentAppPath && group.path && *extension.parentAppPath == *group.path;
        if (byIdentifier || byPath)
            mine.append(extension);
    }
    // Sorted by type order, then by bundle identifier. A stable sort keeps the input order for
    // equal keys.
    std::stable_sort(mine.begin(), mine.end(), [](const InstalledExtension &a, const InstalledExtension &b) {
        if (a.typeOrder != b.typeOrder)
            return a.typeOrder < b.typeOrder;
        // QString's operator< compares UTF-16 code units, which orders as code points do for these texts.
        return a.extensionBundleID < b.extensionBundleID;
    });
    return mine;
}

bool AppDetailPane::isNoLongerInstalled(const AppModel &model, const AppGroup &group)
{
    // Without grants, only a missing path marks the app as removed. With grants, the model's check
    // on the first grant decides.
    if (group.granted.isEmpty())
        return !group.path;
    return model.isMissingAppOrFile(group.granted.first());
}

QList<Grant> AppDetailPane::deniedIn(Section section, const QList<Grant> &denied,
                                     const AppModel::ChangeMarkers &markers)
{
    QList<Grant> grants;
    for (const Grant &grant : denied) {
        const auto marker = markers.constFind(grant.journalKey());
        const bool turnedOff = marker != markers.cend() && *marker == GrantChangeKind::Disabled;
        // For previouslyEnabled, a grant marked Disabled is kept. For requested, the same grant is
        // skipped, and one with no marker or another kind of marker is kept.
        if (turnedOff == (section == Section::previouslyEnabled))
            grants.append(grant);
    }
    return grants;
}

QWidget *AppDetailPane::sectionBox(Section section) const
{
    return m_sections[static_cast<int>(section)].box;
}

QList<PermissionLinkRow *> AppDetailPane::rows(Section section) const
{
    return m_sections[static_cast<int>(section)].rows;
}

QList<AppExtensionRow *> AppDetailPane::extensionRows() const
{
    // Hidden surplus rows beyond the shown count are left out.
    return m_extensionRows.mid(0, m_extensionsShown);
}
