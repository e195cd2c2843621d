#include "GrantDetailScene.h"

#include "views/support/ViewScene.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int waitMilliseconds = 10'000;

/// The window that stands in for the grant list page: it refreshes the detail once per burst of model
/// changes, on the next turn.
class DetailHost final : public QWidget
{
public:
    DetailHost(AppModel &model, std::optional<UtilityReviewAction> reviewAction)
    {
        detail = new DetailView(model, reviewAction, this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(detail);
        connect(&model, &AppModel::changed, this, [this] {
            if (m_scheduled)
                return;
            m_scheduled = true;
            QTimer::singleShot(0, this, [this] {
                m_scheduled = false;
                detail->refresh();
            });
        });
    }

    DetailView *detail = nullptr;

private:
    bool m_scheduled = false;
};

} // namespace

GrantDetailScene::GrantDetailScene(std::optional<UtilityReviewAction> reviewAction,
                                   const std::function<void(ModelFixture &)> &prepare)
{
    fixture.defaults.setValue(AppModel::hasCompletedOnboardingKey(), true);
    if (prepare)
        prepare(fixture);
    model = fixture.makeModel();
    auto *host = new DetailHost(*model, reviewAction);
    detail = host->detail;
    window.reset(host);
    window->resize(520, 900);
    window->show();
    QApplication::setActiveWindow(window.get());
}

GrantDetailScene::~GrantDetailScene()
{
    window.reset();
    model.reset();
}

bool GrantDetailScene::show(const ScanResult &scan) const
{
    if (!QTest::qWaitFor(
            [this] { return model->hasScanned() && !model->isScanning() && !model->isTakingExtensionInventory(); },
            waitMilliseconds))
        return false;
    model->applyScan(scan);
    refresh();
    return true;
}

bool GrantDetailScene::select(const Grant &grant) const
{
    model->setSelectedGrantID(grant.id());
    return QTest::qWaitFor([this, &grant] { return detail->shownGrant() == grant; }, waitMilliseconds);
}

void GrantDetailScene::refresh() const
{
    detail->refresh();
    QCoreApplication::processEvents();
}

int GrantDetailScene::changesDuringRefresh() const
{
    return changesDuringRefreshOf(*model, [this] { refresh(); });
}

QString GrantDetailScene::journalFile() const
{
    return QDir(fixture.dataFolder.path()).filePath(u"Journal.json"_s);
}

QJsonArray GrantDetailScene::journalOnDisk() const
{
    QFile file(journalFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

QJsonObject GrantDetailScene::journalEntryOnDisk(const Grant &grant) const
{
    for (const QJsonValue &entry : journalOnDisk()) {
        if (entry.toObject().value(u"key"_s).toString() == grant.journalKey())
            return entry.toObject();
    }
    return {};
}

namespace DetailFixtures {

Grant framecastCamera()
{
    Grant grant = makeGrant(bundleId, appPath, u"kTCCServiceCamera"_s);
    grant.permission = u"Camera"_s;
    grant.riskRank = 90;
    grant.explanation = u"Can see you through the camera."_s;
    grant.app.displayName = u"Framecast"_s;
    grant.clientType = 0;
    grant.lastModified = u"2025-03-07 10:11:12"_s;
    grant.raw = {
        {u"auth_value"_s, u"2"_s}, {u"auth_reason"_s, u"4"_s}, {u"last_modified"_s, u"1741342272"_s}};
    return grant;
}

void makeFramecast(ModelFixture &fixture)
{
    fixture.root.makeApp(appPath, bundleId);
}

} // namespace DetailFixtures

namespace JournalInput {

bool typeIntoNote(QWidget *noteField, const QString &text)
{
    auto *edit = qobject_cast<QPlainTextEdit *>(noteField);
    if (!edit || !ViewDriver::click(edit->viewport()))
        return false;
    if (!QTest::qWaitFor([edit] { return edit->hasFocus(); }, waitMilliseconds))
        return false;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), text);
    return true;
}

bool choose(QComboBox *picker, const QString &text)
{
    const int target = picker->findText(text);
    if (target < 0 || !ViewDriver::click(picker))
        return false;
    QAbstractItemView *list = picker->view();
    if (!QTest::qWaitFor([list] { return list->isVisible(); }, waitMilliseconds))
        return false;
    int row = list->currentIndex().row();
    for (; row < target; ++row)
        QTest::keyClick(list, Qt::Key_Down);
    for (; row > target; --row)
        QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    return QTest::qWaitFor([list] { return !list->isVisible(); }, waitMilliseconds);
}

} // namespace JournalInput
