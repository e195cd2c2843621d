#pragma once

#include "views/components/Refreshable.h"
#include "views/components/Style.h"
#include "views/frame/GlobalCard.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <optional>

class AppModel;
class QLabel;
class QPushButton;
class SymbolView;

/// The counts and flags the overview is made from.
struct OverviewInputs
{
    bool isScanningApps = false;
    bool hasScannedApps = false;
    int look = 0;                  ///< apps needing a look
    int unable = 0;                ///< apps whose signature could not be read
    int apps = 0;                  ///< installed apps known
    int scanned = 0;               ///< apps checked so far by the running app scan
    int attention = 0;             ///< granted permissions that need review
    int changes = 0;               ///< change markers plus removed baseline rows
    int groups = 0;                ///< apps holding permissions
    bool noAccess = false;         ///< the permission data needs Full Disk Access
    /// Why the changes could not be checked, with access to the permission data; `changes` is then 0.
    std::optional<QString> changesUnchecked;
    std::optional<QDate> baseline; ///< local day of the reviewed baseline
    bool appStoreMode = false;

    /// The app check runs or has not finished since launch or reset.
    [[nodiscard]] bool checking() const { return isScanningApps || !hasScannedApps; }
    /// What the overview reads of `model` now.
    [[nodiscard]] static OverviewInputs of(const AppModel &model);

    friend bool operator==(const OverviewInputs &, const OverviewInputs &) = default;
};

/// The verdict at the top of the overview.
struct OverviewVerdict
{
    QString symbol;
    StyleColor color = StyleColor::Secondary;
    QString headline;
    QString detail;          ///< also the accessibility value while the line is hidden
    bool showsDetail = true; ///< the detail line is on screen

    friend bool operator==(const OverviewVerdict &, const OverviewVerdict &) = default;
};

/// The overview page: a verdict, three cards leading to the App Identity, Permissions and Changes pages,
/// and three links. Starts the installed-app check (unforced) each time it comes into view. Reads the
/// model on every refresh; writes it only when the user clicks a card or a link.
///
/// The keyboard starts on the App Identity card, whichever of the first scans ends first: made while that
/// card waits disabled for the first app found, the page is handed the focus on the next card, and moves it
/// to the App Identity card once that is enabled, as long as no key has been pressed and nothing clicked
/// meanwhile.
class GlobalView final : public QWidget, public Refreshable
{
    Q_OBJECT
public:
    explicit GlobalView(AppModel &model, QWidget *parent = nullptr);

    void refresh() override;

    // The overview's rules, from plain counts.

    /// Change markers plus removed baseline rows.
    [[nodiscard]] static int changeCount(const AppModel &model);
    /// Never while checking; otherwise whether anything is to look at, incomplete, changed, unchecked
    /// or due.
    [[nodiscard]] static bool needsAttention(const OverviewInputs &inputs);
    [[nodiscard]] static QString verdictHeadline(const OverviewInputs &inputs);
    [[nodiscard]] static QString verdictDetail(const OverviewInputs &inputs);
    [[nodiscard]] static OverviewVerdict verdict(const OverviewInputs &inputs);
    [[nodiscard]] static GlobalCardSpec trustCard(const OverviewInputs &inputs);
    /// The App Identity card is disabled while checking with no installed app known yet.
    [[nodiscard]] static bool isTrustCardEnabled(const OverviewInputs &inputs);
    [[nodiscard]] static GlobalCardSpec permissionsCard(const OverviewInputs &inputs);
    [[nodiscard]] static GlobalCardSpec changesCard(const OverviewInputs &inputs);
    /// A date as the overview shows it: abbreviated month and day in the user's locale.
    [[nodiscard]] static QString shortMonthDay(const QDate &date);

    [[nodiscard]] QWidget *verdictBlock() const { return m_verdict; }
    [[nodiscard]] QLabel *headlineLabel() const { return m_headline; }
    [[nodiscard]] QLabel *detailLabel() const { return m_detail; }
    [[nodiscard]] SymbolView *verdictSymbol() const { return m_symbol; }
    [[nodiscard]] GlobalCard *trustCardButton() const { return m_trustCard; }
    [[nodiscard]] GlobalCard *permissionsCardButton() const { return m_permissionsCard; }
    [[nodiscard]] GlobalCard *changesCardButton() const { return m_changesCard; }
    [[nodiscard]] QPushButton *fullViewLink() const { return m_fullViewLink; }
    [[nodiscard]] QPushButton *coverageLink() const { return m_coverageLink; }
    [[nodiscard]] QPushButton *settingsLink() const { return m_settingsLink; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] QWidget *makeVerdict();
    [[nodiscard]] QWidget *makeCards();
    [[nodiscard]] QWidget *makeLinks();
    void onOpenFullView();
    /// Moves the focus from where the page handed it to the App Identity card once that card is enabled.
    void focusFirstCardWhenEnabled();
    void stopAwaitingFirstCard();

    AppModel &m_model;
    /// The App Identity card was disabled when the page was made, and no key or click has come since.
    bool m_awaitingFirstCard = false;
    QWidget *m_verdict = nullptr;
    SymbolView *m_symbol = nullptr;
    QLabel *m_headline = nullptr;
    QLabel *m_detail = nullptr;
    GlobalCard *m_trustCard = nullptr;
    GlobalCard *m_permissionsCard = nullptr;
    GlobalCard *m_changesCard = nullptr;
    QPushButton *m_fullViewLink = nullptr;
    QPushButton *m_coverageLink = nullptr;
    QPushButton *m_settingsLink = nullptr;
};
