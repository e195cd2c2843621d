#include "views/frame/ContentView.h"

#include "model/AppModel.h"
#include "views/components/Divider.h"
#include "views/components/ReadingOrder.h"
#include "views/frame/ActionBar.h"
#include "views/frame/ActionDialogs.h"
#include "views/frame/ContentArea.h"
#include "views/frame/FocusedNavigationBar.h"
#include "views/frame/GlobalView.h"
#include "views/frame/InitialScanView.h"
#include "views/frame/IssueBar.h"
#include "views/frame/SidebarView.h"
#include "views/help/CleanupHelpView.h"
#include "views/help/CoverageView.h"
#include "views/help/OnboardingView.h"
#include "views/review/GrantReviewSheet.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QVBoxLayout *column(QWidget *widget)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QDialog *makeSheet(AppModel &model, ContentView::Sheet sheet, QWidget *parent)
{
    const AppConfig::Switches &edition = model.edition();
    switch (sheet) {
    case ContentView::Sheet::onboarding:
        return new OnboardingView(model, edition, parent);
    case ContentView::Sheet::cleanupHelp:
        return new CleanupHelpView(model, edition, parent);
    case ContentView::Sheet::coverage:
        return new CoverageView(model, edition, parent);
    }
    return nullptr;
}

bool isRaised(const AppModel &model, ContentView::Sheet sheet)
{
    switch (sheet) {
    case ContentView::Sheet::onboarding:
        return model.isShowingOnboarding();
    case ContentView::Sheet::cleanupHelp:
        return model.isShowingCleanupHelp();
    case ContentView::Sheet::coverage:
        return model.isShowingCoverage();
    }
    return false;
}

void dismissFlag(AppModel &model, ContentView::Sheet sheet)
{
    switch (sheet) {
    case ContentView::Sheet::onboarding:
        model.setIsShowingOnboarding(false);
        break;
    case ContentView::Sheet::cleanupHelp:
        model.setIsShowingCleanupHelp(false);
        break;
    case ContentView::Sheet::coverage:
        model.setIsShowingCoverage(false);
        break;
    }
}

constexpr std::array allSheets{ContentView::Sheet::onboarding, ContentView::Sheet::cleanupHelp,
                               ContentView::Sheet::coverage};

} // namespace

ContentView::ContentView(AppModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    m_layout = column(this);
    m_actionDialogs = new ActionDialogs(model, this);
    showMode(modeFor(model));
    connect(&model, &AppModel::changed, this, &ContentView::scheduleRefresh);
    // Sheets need the window on screen; the first raised flags are presented on the first turn.
    scheduleRefresh();
}

ContentView::~ContentView()
{
    for (const QPointer<QDialog> &sheet : m_sheets) {
        if (sheet) {
            sheet->disconnect(this);
            delete sheet;
        }
    }
    if (m_grantReview) {
        m_grantReview->disconnect(this);
        delete m_grantReview;
    }
}

ContentView::Mode ContentView::modeFor(const AppModel &model)
{
    if (!model.hasScanned())
        return Mode::reading;
    if (model.isFullView())
        return Mode::fullWorkspace;
    return model.viewMode() == SidebarItem::global ? Mode::overview : Mode::focusedPage;
}

QDialog *ContentView::presentedSheet(Sheet sheet) const
{
    return m_sheets[static_cast<size_t>(sheet)];
}

GrantReviewSheet *ContentView::grantReviewSheet() const
{
    return m_grantReview;
}

void ContentView::scheduleRefresh()
{
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        if (m_refreshScheduled)
            refresh();
    });
}

void ContentView::refresh()
{
    m_refreshScheduled = false;
    const Mode wanted = modeFor(m_model);
    if (wanted != m_mode) {
        showMode(wanted);
    } else if (m_root) {
        refreshIssueBar();
        for (auto *area : m_root->findChildren<ContentArea *>())
            area->refresh();
        for (auto *sidebar : m_root->findChildren<SidebarView *>())
            sidebar->refresh();
        for (auto *bar : m_root->findChildren<FocusedNavigationBar *>())
            bar->refresh();
        for (auto *bar : m_root->findChildren<ActionBar *>())
            bar->refresh();
        // The overview mode's page; the workspace's overview page is the content area's.
        for (auto *overview : m_root->findChildren<GlobalView *>(Qt::FindDirectChildrenOnly))
            overview->refresh();
    }
    presentSheets();
    presentGrantReview();
    m_actionDialogs->refresh();
}

void ContentView::showMode(Mode mode)
{
    const ReadingOrder::PageFocus focus(*this);
    m_mode = mode;
    if (m_root) {
        // Deleted later: the change may come from a click on a button inside the old content.
        m_root->hide();
        m_root->deleteLater();
    }
    m_root = new QWidget(this);
    QVBoxLayout *stack = column(m_root);
    // Above every mode but the reading screen: the full workspace lists the scan's issues there too; the
    // overview and a focused page show only the journal and baseline errors, which none of their pages
    // would show.
    m_issueBar = nullptr;
    if (mode != Mode::reading) {
        m_issueBar = new IssueBar(m_model,
                                  mode == Mode::fullWorkspace ? IssueBar::Content::everything
                                                              : IssueBar::Content::fileErrors,
                                  m_root);
        stack->addWidget(m_issueBar);
        m_issueBar->setVisible(IssueBar::isNeeded(m_model, m_issueBar->content()));
    }
    switch (mode) {
    case Mode::reading:
        stack->addWidget(new InitialScanView(m_root), 1);
        break;
    case Mode::overview:
        stack->addWidget(new GlobalView(m_model, m_root), 1);
        break;
    case Mode::focusedPage: {
        auto *bar = new FocusedNavigationBar(m_model, m_root);
        stack->addWidget(bar);
        stack->addWidget(divider(Qt::Horizontal, m_root));
        auto *area = new ContentArea(m_model, m_root);
        area->setMinimumSize(0, 0);
        stack->addWidget(area, 1);
        // Back to the page this one was opened from leaves the keyboard on that page, as Back to the
        // overview does.
        connect(bar->backButton(), &QAbstractButton::clicked, area, &ContentArea::focusNextPage);
        break;
    }
    case Mode::fullWorkspace: {
        stack->addWidget(new ActionBar(m_model, m_root));
        stack->addWidget(divider(Qt::Horizontal, m_root));
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(new SidebarView(m_model, m_root));
        row->addWidget(divider(Qt::Vertical, m_root));
        row->addWidget(new ContentArea(m_model, m_root), 1);
        stack->addLayout(row, 1);
        break;
    }
    }
    m_layout->addWidget(m_root, 1);
    // On screen now, not on the layout's next turn: the new content's shortcuts work at once.
    if (isVisible())
        m_root->show();
    // A mode left from inside it (a card, Open Full View, Back) leaves the keyboard on the new page, on its
    // main control, rather than on no control at all.
    if (isVisible()) {
        const auto *area = m_root->findChild<ContentArea *>();
        focus.handTo(area ? area->page() : m_root->findChild<GlobalView *>());
    }
}

bool ContentView::focusNextPrevChild(bool next)
{
    // Qt would hand the focus of a control it disables to the next control, which the next key press, meant
    // for the disabled one, would then act on.
    if (const QWidget *focus = window()->focusWidget();
        isAncestorOf(focus) && ReadingOrder::keepsFocus(focus))
        return true;
    return QWidget::focusNextPrevChild(next);
}

void ContentView::refreshIssueBar()
{
    if (!m_issueBar)
        return;
    m_issueBar->setVisible(IssueBar::isNeeded(m_model, m_issueBar->content()));
    m_issueBar->refresh();
}

void ContentView::presentSheets()
{
    for (const Sheet sheet : allSheets)
        present(sheet, isRaised(m_model, sheet));
}

void ContentView::presentGrantReview()
{
    const std::optional<Grant> &grant = m_model.reviewingGrant();
    // Another grant is another sheet.
    if (m_grantReview && (!grant || grant->id() != m_grantReview->grant().id())) {
        GrantReviewSheet *closing = m_grantReview;
        m_grantReview = nullptr;
        closing->disconnect(this);
        closing->done(QDialog::Accepted);
    }
    if (!grant)
        return;
    if (m_grantReview) {
        m_grantReview->refresh();
        return;
    }
    if (m_actionDialogs->isShowing())
        return;
    m_grantReview = new GrantReviewSheet(m_model, *grant, this);
    m_grantReview->setAttribute(Qt::WA_DeleteOnClose);
    // However the user closes the sheet, the model lets the grant go.
    connect(m_grantReview, &QDialog::finished, this, [this] {
        m_grantReview = nullptr;
        if (m_model.reviewingGrant())
            m_model.setReviewingGrant(std::nullopt);
    });
    m_grantReview->open();
}

void ContentView::present(Sheet sheet, bool raised)
{
    QPointer<QDialog> &shown = m_sheets[static_cast<size_t>(sheet)];
    if (raised && !shown) {
        // One modal at a time: the confirmation or alert on screen is answered first, and its answer
        // changes the model, which brings the next refresh.
        if (m_actionDialogs->isShowing())
            return;
        shown = makeSheet(m_model, sheet, this);
        shown->setAttribute(Qt::WA_DeleteOnClose);
        // However the user closes the sheet, the flag goes back to false.
        connect(shown, &QDialog::finished, this, [this, sheet] {
            m_sheets[static_cast<size_t>(sheet)] = nullptr;
            if (isRaised(m_model, sheet))
                dismissFlag(m_model, sheet);
        });
        shown->open();
    } else if (!raised && shown) {
        QDialog *closing = shown;
        shown = nullptr;
        closing->disconnect(this);
        // done(), not close(): the welcome sheet refuses every way the user could close it.
        closing->done(QDialog::Accepted);
    }
}
