#include "views/frame/ActionBar.h"

#include "model/AppModel.h"
#include "views/components/Accessibility.h"
#include "views/components/BusyIndicator.h"
#include "views/components/Buttons.h"
#include "views/components/QuickHoverHelp.h"
#include "views/components/Style.h"
#include "views/components/Symbols.h"
#include "views/frame/BackButton.h"
#include "views/frame/FileSavePanel.h"
#include "views/frame/MessageDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int indicatorSize = 16;

/// A bordered button whose content is its own row of widgets (the Refresh indicator and title), centred
/// and sized as the style sizes a titled button around that content, like its neighbours in the bar.
class RowButton final : public QPushButton
{
public:
    RowButton(const QString &title, QWidget *parent) : QPushButton(parent), m_title(title)
    {
        m_row = new QHBoxLayout(this);
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->setSpacing(6);
        m_row->addStretch(1);
        m_row->addStretch(1);
    }
    /// Adds `part` to the centred row, after the parts already there.
    void addPart(QWidget *part) { m_row->insertWidget(m_row->count() - 1, part); }
    [[nodiscard]] QSize sizeHint() const override
    {
        QStyleOptionButton option;
        initStyleOption(&option);
        // Sized as a titled button: the title is a child here, not the button's own text.
        option.text = m_title;
        const QSize frame = QPushButton::sizeHint();
        const QSize content(m_row->sizeHint().width(), qMax(frame.height(), m_row->sizeHint().height()));
        const QSize size = style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
        return {size.width(), frame.height()};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

private:
    QString m_title;
    QHBoxLayout *m_row = nullptr;
};

QPushButton *symbolButton(const QString &title, const QString &symbol, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    setButtonSymbol(button, symbol, Style::color(StyleColor::Primary));
    button->setAutoDefault(false);
    return button;
}

} // namespace

ActionBar::ActionBar(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);

    m_back = makeBackButton(this);
    quickHoverHelp(m_back, u"Return to the overview"_s, QuickHoverHelpPlacement::Below);
    Accessibility::setHint(m_back, tr("Returns to Overview"));
    row->addWidget(m_back);
    row->addStretch(1);
    connect(m_back, &QPushButton::clicked, this, &ActionBar::onBack);

    auto *refreshButton = new RowButton(tr("Refresh"), this);
    refreshButton->setAutoDefault(false);
    auto *indicator = new QWidget(refreshButton);
    indicator->setFixedSize(indicatorSize, indicatorSize);
    auto *indicatorLayout = new QHBoxLayout(indicator);
    indicatorLayout->setContentsMargins(0, 0, 0, 0);
    m_refreshSymbol = new SymbolView(u"arrow.clockwise"_s, Style::color(StyleColor::Primary), 14, indicator);
    m_spinner = new BusyIndicator(indicatorSize, indicator);
    indicatorLayout->addWidget(m_refreshSymbol, 0, Qt::AlignCenter);
    indicatorLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    auto *title = new QLabel(tr("Refresh"), refreshButton);
    refreshButton->addPart(indicator);
    refreshButton->addPart(title);
    // The button takes the clicks and is the one element read out, with its own name.
    for (QWidget *part : {indicator, static_cast<QWidget *>(title)}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        Accessibility::hide(part);
    }
    Accessibility::setHint(refreshButton, tr("Scans permissions and app identities again"));
    m_refresh = refreshButton;
    row->addWidget(m_refresh);
    connect(m_refresh, &QPushButton::clicked, this, &ActionBar::onRefresh);

    if (!m_model.edition().appStoreMode) {
        m_export = symbolButton(tr("Export"), u"square.and.arrow.down"_s, this);
        quickHoverHelp(m_export, u"Save a Markdown report of the permissions and your notes"_s,
                       QuickHoverHelpPlacement::Below);
        row->addWidget(m_export);
        connect(m_export, &QPushButton::clicked, this, &ActionBar::onExport);
    }

    m_markReviewedHost = new QWidget(this);
    auto *host = new QHBoxLayout(m_markReviewedHost);
    host->setContentsMargins(0, 0, 0, 0);
    m_markReviewed = symbolButton(tr("Mark Reviewed"), u"checkmark.circle"_s, m_markReviewedHost);
    Accessibility::setHint(m_markReviewed, tr("Saves the current scan as the baseline for future changes"));
    host->addWidget(m_markReviewed);
    row->addWidget(m_markReviewedHost);
    connect(m_markReviewed, &QPushButton::clicked, this, &ActionBar::onMarkReviewed);

    refresh();
}

void ActionBar::refresh()
{
    const bool scanning = m_model.isScanning() || m_model.isScanningApps();
    m_refresh->setEnabled(!scanning);
    m_refresh->setAccessibleName(scanning ? tr("Refreshing") : tr("Refresh"));
    m_refreshSymbol->setVisible(!scanning);
    m_spinner->setVisible(scanning);

    const bool blocked = !m_model.blockingScanIssues().isEmpty();
    m_markReviewed->setEnabled(!blocked);
    quickHoverHelp(
        m_markReviewedHost,
        blocked ? u"Unavailable until the permission scan succeeds (grant Full Disk Access)"_s
                : u"Save this scan as your review baseline. Review > Changes starts fresh from here."_s,
        QuickHoverHelpPlacement::Below);

    if (m_confirmation)
        m_confirmation->setMessage(markReviewedMessage(changeCount()));
}

MessageDialog *ActionBar::markReviewedConfirmation() const
{
    return m_confirmation;
}

QString ActionBar::markReviewedMessage(int changeCount)
{
    // Built from its pieces, as the count is shown by itself.
    return tr("This clears ") + tr("%1").arg(changeCount) + tr(" change ") +
           (changeCount == 1 ? tr("marker") : tr("markers")) + tr(" and tracks new changes from now on.");
}

int ActionBar::changeCount() const
{
    return static_cast<int>(m_model.changeMarkers().size() + m_model.removedGrants().size());
}

void ActionBar::onBack()
{
    m_model.setFocusedReturnDestination(SidebarItem::global);
    m_model.setIsFullView(false);
    m_model.setViewMode(SidebarItem::global);
}

void ActionBar::onRefresh()
{
    m_model.refresh(true);
}

void ActionBar::onExport()
{
    FileSavePanel panel(this);
    m_model.exportMarkdown(panel);
}

void ActionBar::onMarkReviewed()
{
    if (changeCount() < 1) {
        m_model.markReviewed();
        return;
    }
    if (m_confirmation)
        return;
    m_confirmation = new MessageDialog(this);
    m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
    m_confirmation->setTitle(tr("Mark this scan reviewed?"));
    m_confirmation->setMessage(markReviewedMessage(changeCount()));
    m_confirmation->addButton(tr("Mark Reviewed"), MessageDialog::ButtonRole::Confirm,
                              [this] { m_model.markReviewed(); });
    m_confirmation->addButton(tr("Cancel"), MessageDialog::ButtonRole::Cancel);
    m_confirmation->open();
}
