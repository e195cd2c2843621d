#pragma once

#include "model/ModelFixture.h"
#include "views/browse/DetailView.h"
#include "views/support/FakeFileIconSource.h"

#include <QJsonArray>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;

/// A model on a fixture root and one grant detail in a window of its own, refreshed one event-loop turn
/// after the model changes, as the grant list that hosts it does. `prepare` runs on the fixture before
/// the model starts (a Journal.json written into the data folder then is what the model loads).
struct GrantDetailScene
{
    ModelFixture fixture;
    FakeAppIcons appIcons{fixture.root.root()};
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> window;
    DetailView *detail = nullptr;

    explicit GrantDetailScene(std::optional<UtilityReviewAction> reviewAction = std::nullopt,
                              const std::function<void(ModelFixture &)> &prepare = {});
    ~GrantDetailScene();

    /// Waits for the model's first scan of the fixture root, applies `scan` after it and shows it.
    [[nodiscard]] bool show(const ScanResult &scan) const;
    /// Selects the grant as a click on its row in the list does, and waits for the detail to follow.
    [[nodiscard]] bool select(const Grant &grant) const;
    /// Brings the detail up to date with the model now.
    void refresh() const;
    /// Refreshes once more and returns how often the model announced a change meanwhile (0 expected).
    [[nodiscard]] int changesDuringRefresh() const;

    /// Journal.json in the model's data folder.
    [[nodiscard]] QString journalFile() const;
    /// The entries of Journal.json as they are on disk now; empty when there is no file.
    [[nodiscard]] QJsonArray journalOnDisk() const;
    /// The entry of `grant` in Journal.json on disk; empty when it has none.
    [[nodiscard]] QJsonObject journalEntryOnDisk(const Grant &grant) const;
};

/// The app and grant most tests show.
namespace DetailFixtures {

inline const QString appPath = QStringLiteral("/Applications/Framecast.app");
inline const QString bundleId = QStringLiteral("io.framecast.recorder");

/// Framecast's camera grant: high risk, allowed, with a date, an explanation and three raw columns.
[[nodiscard]] Grant framecastCamera();
/// Puts Framecast's bundle at `appPath` on the fixture root (the grant's app is then on disk).
void makeFramecast(ModelFixture &fixture);

} // namespace DetailFixtures

/// Input as a user gives it to the journal editor.
namespace JournalInput {

/// Clicks into the note field through its window, puts the cursor at the end with the End key combination
/// and types `text` as key events.
[[nodiscard]] bool typeIntoNote(QWidget *noteField, const QString &text);
/// Opens the picker with a click and chooses the item `text` with the arrow keys and Return.
[[nodiscard]] bool choose(QComboBox *picker, const QString &text);

} // namespace JournalInput
