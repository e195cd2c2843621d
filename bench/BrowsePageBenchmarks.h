#pragma once

#include "BrowseBenchScene.h"

#include <QList>
#include <QPoint>

#include <benchmark/benchmark.h>

#include <functional>

class QLineEdit;

/// What the benchmarks of a browsing page share: the page's search field, what a keystroke there
/// repaints (its list and detail) and what a click in its list repaints (its detail), the timed loops
/// over these, and the program's main.
namespace BrowsePageBenchmarks {

/// A page of the scene, opened, with its search field focused.
struct SearchedPage
{
    BrowseBenchScene &scene;
    QLineEdit *search = nullptr;
    QList<QWidget *> list;     ///< what a keystroke repaints in the list column
    QWidget *detail = nullptr; ///< what a keystroke or a click in the list repaints in the detail column

    /// Focuses the page's search field (the topmost one on screen).
    SearchedPage(BrowseBenchScene &scene, const QList<QWidget *> &list, QWidget *detail);

    /// Types `character` in the search field and waits until the list and the detail have been drawn again.
    [[nodiscard]] bool type(char character);
    /// Presses `key` in the search field, then waits as `type` does.
    [[nodiscard]] bool press(Qt::Key key);
    /// Clicks `widget` at `position` through the window and waits until the detail has been drawn again.
    [[nodiscard]] bool click(QWidget *widget, QPoint position);
};

/// Times one keystroke per run: typing "q", which narrows the page, or (with `widening`) the backspace
/// that widens it again; the other keystroke of each pair is not timed.
void measureKeystroke(benchmark::State &state, SearchedPage &page, bool widening);
/// Times one click per run: `clickNth(1)`, then `clickNth(2)`, by turns (two rows of the list).
void measureClicks(benchmark::State &state, const std::function<bool(int)> &clickNth);
/// How many existence checks the icons made per run since `before` (the count before the runs).
void reportIconChecks(benchmark::State &state, const BrowseBenchScene &scene, qsizetype before);

/// Times a keystroke on a fresh `Page`: a type made with the benchmark's argument (0: the full workspace,
/// 1: a focused page) that has its `scene`, `searched()` (its search field and what a keystroke repaints)
/// and `report(state, checksBefore)` (the counters of the runs).
template <typename Page> void keystroke(benchmark::State &state, bool widening)
{
    Page page(state.range(0) == 0);
    SearchedPage searched = page.searched();
    const qsizetype checksBefore = page.scene.iconSource().existenceChecks.size();
    measureKeystroke(state, searched, widening);
    page.report(state, checksBefore);
}

/// A keystroke that narrows the page, timed.
template <typename Page> void keystrokeNarrowing(benchmark::State &state)
{
    keystroke<Page>(state, false);
}

/// A keystroke that widens the page again, timed.
template <typename Page> void keystrokeWidening(benchmark::State &state)
{
    keystroke<Page>(state, true);
}

/// The main of a page's benchmark program: the widget tests' conditions, then the registered benchmarks.
int run(int argc, char **argv);

} // namespace BrowsePageBenchmarks
