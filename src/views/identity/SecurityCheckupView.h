#pragma once

#include "core/InstalledApp.h"
#include "views/components/Refreshable.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class AppModel;
class EmptySelection;
class IdentityDisclosureLabel;
class IdentityFindingGroup;
class IdentitySummaryBadge;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;
class SearchField;
class SecurityAppRowList;

/// The App Identity page: who signed each installed app, by what its code signature says. Two finding
/// cards list the apps that need a look ("Developer not identified", "Signature couldn't be verified"),
/// three collapsible sections the apps that could not be checked, those the user recognized and the
/// identified ones; every installed app is in exactly one of them. Above them: the title with the check's
/// progress or "Check Again", the folders the check could not read, a badge counting the apps that need
/// review and a search over app and developer names.
///
/// Keeps only what the user does here: the search text and which sections are open, both fresh each time
/// the page is built. A refresh reads the model and updates the widgets in place (rows by app path). The
/// page writes the model only by starting the installed-app check: unforced each time it comes into
/// view, forced by "Check Again"; the rows write the recognized identities. Main thread only.
class SecurityCheckupView final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    /// The collapsible sections, top to bottom.
    enum class Section {
        unavailable, ///< apps that could not be checked
        recognized,  ///< apps the user recognized
        identified,  ///< apps signed by Apple, a Developer ID, the Mac App Store or TestFlight
    };
    static constexpr std::array<Section, 3> sections{Section::unavailable, Section::recognized,
                                                     Section::identified};
    static constexpr int sectionMilliseconds = 150;

    /// The installed apps in the page's five groups, each narrowed by the search and in the model's order.
    struct Groups
    {
        QList<InstalledApp> unidentified; ///< need a look: other signer or no signature
        QList<InstalledApp> unverifiable; ///< need a look: the signature is broken
        QList<InstalledApp> unavailable;
        QList<InstalledApp> recognized;
        QList<InstalledApp> identified;
    };

    explicit SecurityCheckupView(AppModel &model, QWidget *parent = nullptr);

    void refresh() override;

    // The page's rules.

    /// `apps` whose name or signer contains `query` (ignoring case), trimmed of spaces and tabs at both
    /// ends; all of them when nothing is left of it.
    [[nodiscard]] static QList<InstalledApp> matching(const QList<InstalledApp> &apps, const QString &query);
    /// The groups before any search.
    [[nodiscard]] static Groups everyGroup(const AppModel &model);
    /// Each of `groups` narrowed by `query`, as `matching` does.
    [[nodiscard]] static Groups narrowed(const Groups &groups, const QString &query);
    /// The app keys of the apps that hold permission records.
    [[nodiscard]] static QSet<QString> permissioned(const AppModel &model);

    /// The page's own search text.
    [[nodiscard]] QString query() const { return m_query; }
    /// Whether the user has opened the section (its flag).
    [[nodiscard]] bool isSectionFlagSet(Section section) const;
    /// Whether the section shows its rows: its flag is set or a search, even of blanks, is typed.
    [[nodiscard]] bool isSectionOpen(Section section) const;
    /// Flips the section's flag, animated unless Reduce Motion is on.
    void toggle(Section section);
    /// The section's opening or closing is being animated.
    [[nodiscard]] bool isAnimating(Section section) const;

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    /// "Checking…" or "N checked…" while the check runs; hidden otherwise.
    [[nodiscard]] QLabel *progressLabel() const { return m_progress; }
    [[nodiscard]] QPushButton *checkAgainButton() const { return m_checkAgain; }
    [[nodiscard]] QLabel *subtitleLabel() const { return m_subtitle; }
    /// The orange line about folders the check could not read; its label is `folderLabel()`.
    [[nodiscard]] QWidget *folderLine() const { return m_folderLine; }
    [[nodiscard]] QLabel *folderLabel() const { return m_folderLabel; }
    [[nodiscard]] IdentitySummaryBadge *badge() const { return m_badge; }
    [[nodiscard]] SearchField *searchField() const { return m_search; }
    /// The centred "Checking apps in Applications…" indicator shown while no app is known yet.
    [[nodiscard]] QWidget *checkingIndicator() const { return m_checking; }
    [[nodiscard]] EmptySelection *noAppsMessage() const { return m_noApps; }
    /// "No matches.", in place of the groups while a search leaves all of them empty.
    [[nodiscard]] EmptySelection *noMatchesMessage() const { return m_noMatches; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    [[nodiscard]] IdentityFindingGroup *unidentifiedCard() const { return m_unidentified; }
    [[nodiscard]] IdentityFindingGroup *unverifiableCard() const { return m_unverifiable; }
    [[nodiscard]] IdentityDisclosureLabel *sectionHeader(Section section) const;
    [[nodiscard]] SecurityAppRowList *sectionRows(Section section) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct SectionParts
    {
        IdentityDisclosureLabel *header = nullptr;
        SecurityAppRowList *rows = nullptr;
        QVariantAnimation *animation = nullptr;
        bool flag = false;
        bool shownOpen = false;
    };

    QWidget *makeHeader();
    QWidget *makeContent();
    void makeSection(Section section);
    [[nodiscard]] SectionParts &parts(Section section);
    [[nodiscard]] const SectionParts &parts(Section section) const;
    void renderHeader();
    void renderContent(const std::optional<Section> &animated = std::nullopt);
    void showSectionRows(SectionParts &section, bool open, bool animated);
    /// The path of the app whose row holds the keyboard's focus; none while no row does.
    [[nodiscard]] std::optional<QString> focusedAppPath() const;
    /// Gives the focus of the app at `path`, whose row went from where it was, to the app in its new group.
    void followApp(const QString &path, const Groups &found);
    void onSearchEdited(const QString &text);

    AppModel &m_model;
    QString m_query;
    // Both since the model last changed: a search keystroke changes nothing they hold.
    std::optional<QSet<QString>> m_permissioned; ///< `permissioned(m_model)`
    std::optional<Groups> m_everyGroup;          ///< `everyGroup(m_model)`
    std::array<SectionParts, 3> m_sections;

    QLabel *m_title = nullptr;
    QLabel *m_progress = nullptr;
    QPushButton *m_checkAgain = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_folderLine = nullptr;
    QLabel *m_folderLabel = nullptr;
    QWidget *m_badgeRow = nullptr;
    IdentitySummaryBadge *m_badge = nullptr;
    QWidget *m_searchRow = nullptr;
    SearchField *m_search = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_emptyPage = nullptr;
    QWidget *m_checking = nullptr;
    EmptySelection *m_noApps = nullptr;
    EmptySelection *m_noMatches = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    IdentityFindingGroup *m_unidentified = nullptr;
    IdentityFindingGroup *m_unverifiable = nullptr;
};
