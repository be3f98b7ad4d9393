// The main of the list view's benchmarks: a Qt application (offscreen without a
// display), the forms and list-view units started, then the benchmarks.

#include "framework/forms.h"
#include "listview/control/listview.h"

#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>

#include <clocale>

int main(int argc, char** argv)
{
    fw::PrepareQtApplication();
    QApplication application(argc, argv);
    std::setlocale(LC_ALL, "C");
    benchmark::Initialize(&argc, argv);
    fw::InitializeFormsUnit();
    fw::Application->Initialize();
    vistrel::listview::InitializeListviewUnit();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fw::FinalizeFormsUnit();
    return 0;
}
