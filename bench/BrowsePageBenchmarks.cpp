#include "BrowsePageBenchmarks.h"

#include "views/components/SearchField.h"
#include "views/support/ViewsTestMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

namespace BrowsePageBenchmarks {

namespace {

QLineEdit *topSearchField(const BrowseBenchScene &scene)
{
    SearchField *field = scene.visible<SearchField>();
    return field ? field->lineEdit() : nullptr;
}

} // namespace

SearchedPage::SearchedPage(BrowseBenchScene &benchScene, const QList<QWidget *> &listParts,
                           QWidget *detailPart)
    : scene(benchScene), search(topSearchField(benchScene)), list(listParts), detail(detailPart)
{
    if (search)
        search->setFocus(Qt::MouseFocusReason);
}

bool SearchedPage::type(char character)
{
    if (!search)
        return false;
    scene.watchPaints(list + QList<QWidget *>{detail});
    QTest::keyClick(search, character);
    return scene.waitForPaints();
}

bool SearchedPage::press(Qt::Key key)
{
    if (!search)
        return false;
    scene.watchPaints(list + QList<QWidget *>{detail});
    QTest::keyClick(search, key);
    return scene.waitForPaints();
}

bool SearchedPage::click(QWidget *widget, QPoint position)
{
    scene.watchPaints({detail});
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, position));
    return scene.waitForPaints();
}

void measureKeystroke(benchmark::State &state, SearchedPage &page, bool widening)
{
    for (auto _ : state) {
        if (widening)
            state.PauseTiming();
        const bool typed = page.type('q');
        if (widening)
            state.ResumeTiming();
        else
            state.PauseTiming();
        const bool erased = typed && page.press(Qt::Key_Backspace);
        if (!widening)
            state.ResumeTiming();
        if (!erased) {
            state.SkipWithError("the page was not repainted");
            break;
        }
    }
}

void measureClicks(benchmark::State &state, const std::function<bool(int)> &clickNth)
{
    int next = 1;
    for (auto _ : state) {
        if (!clickNth(next)) {
            state.SkipWithError("the detail was not repainted");
            break;
        }
        next = next == 1 ? 2 : 1;
    }
}

void reportIconChecks(benchmark::State &state, const BrowseBenchScene &scene, qsizetype before)
{
    state.counters["icon file checks per run"] = benchmark::Counter(
        double(scene.iconSource().existenceChecks.size() - before), benchmark::Counter::kAvgIterations);
}

int run(int argc, char **argv)
{
    ViewsTest::prepareEnvironment();
    QApplication application(argc, argv);
    ViewsTest::prepareApplication(application);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace BrowsePageBenchmarks
