// How the programs that check the viewer's windows on a real display start and end: the
// one argument (the artifacts folder), the Qt application in the C locale, the units
// that a list-view control needs and, for the programs that show one control, a form
// holding it and the exit that counts the failures.
#ifndef VISTREL_TESTS_SCREENSHOT_PROGRAM_H
#define VISTREL_TESTS_SCREENSHOT_PROGRAM_H

#include "framework/forms.h"
#include "framework/sysutils.h"
#include "listview/common/common_units.h"
#include "listview/control/listview.h"
#include "platform/qt.h"

#include "screenshot_checks.h"

#include <QtCore/QDir>
#include <QtCore/QString>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <clocale>
#include <cstdio>

namespace screenshot_checks {

// Whether the program was given its one argument, the artifacts folder. When not, the
// usage is on standard error and the program exits with status 2.
inline bool has_artifacts_argument(int argc, const char* program)
{
    if (argc == 2)
        return true;
    std::fprintf(stderr, "usage: %s ARTIFACTS\n", program);
    return false;
}

// Which clock the platform's timers run on: the test clock, which moves only when told,
// or the real one.
enum class TimerClock {
    Test,
    Real
};

// The program's Qt application, made after the framework's settings for it, in the C
// locale (the application takes the environment's), with the artifacts folder made.
class ScreenshotApplication {
public:
    // argc stays referenced by the application; argv[1] names the artifacts folder.
    ScreenshotApplication(int& argc, char** argv, TimerClock clock)
        : m_application(prepared(argc), argv)
    {
        std::setlocale(LC_ALL, "C");
        m_artifacts = QString::fromLocal8Bit(argv[1]);
        QDir().mkpath(m_artifacts);
        if (clock == TimerClock::Test)
            platform::test::AdvanceClock(0);
    }
    ScreenshotApplication(const ScreenshotApplication&) = delete;
    ScreenshotApplication& operator=(const ScreenshotApplication&) = delete;

    const QString& artifacts() const { return m_artifacts; }

private:
    // Qt reads the framework's settings only before the application is made.
    static int& prepared(int& argc)
    {
        fw::PrepareQtApplication();
        return argc;
    }

    QApplication m_application;
    QString m_artifacts;
};

// Adds the forms unit, the list-view control's common units and its own unit after
// those the program added first, starts them all in that order, then the application.
inline void start_listview_units(fw::UnitRegistry& units)
{
    units.Add("forms", fw::InitializeFormsUnit, fw::FinalizeFormsUnit);
    vistrel::listview::RegisterCommonUnits(units);
    units.Add("list view", vistrel::listview::InitializeListviewUnit,
              vistrel::listview::FinalizeListviewUnit);
    units.InitializeAll();
    fw::Application->Initialize();
}

// A screenshot program of one list-view control: its application (as above), the units
// the control needs, and a form at (40, 30), 420 by 260 pixels, that the control fills
// without a border. The form is not shown yet, so that the program sets first what the
// first show must find in place.
class ListviewScreenshot {
public:
    ListviewScreenshot(int& argc, char** argv, TimerClock clock) : m_application(argc, argv, clock)
    {
        start_listview_units(m_units);
        m_form = new fw::TForm(fw::Application);
        m_form->AfterConstruction();
        m_form->SetBounds(40, 30, 420, 260);
        m_listview = new vistrel::listview::TLqListview(m_form);
        m_listview->SetParent(m_form);
        m_listview->SetBorderStyle(fw::bsNone);
        m_listview->SetAlign(fw::alClient);
    }
    ListviewScreenshot(const ListviewScreenshot&) = delete;
    ListviewScreenshot& operator=(const ListviewScreenshot&) = delete;

    const QString& artifacts() const { return m_application.artifacts(); }
    // Owned by the form, which the application owns until finish frees it.
    vistrel::listview::TLqListview* listview() const { return m_listview; }

    // Shows the form and lets it paint.
    void show()
    {
        m_form->Show();
        pump(20);
    }
    // The Qt widget behind the control; nullptr, said on standard error, when it has none.
    QWidget* widget() const
    {
        QWidget* widget = platform::WidgetOf(m_listview->Handle());
        if (widget == nullptr)
            std::fputs("the control has no widget\n", stderr);
        return widget;
    }

    // Frees the form, handles the messages that leaves, stops the units and prints the
    // number of failed checks. The program's exit status: 0 when every check held.
    int finish()
    {
        delete m_form;
        m_form = nullptr;
        m_listview = nullptr;
        pump(5);
        m_units.FinalizeAll();
        std::printf("%d failure(s)\n", Failures());
        return Failures() == 0 ? 0 : 1;
    }

private:
    ScreenshotApplication m_application;
    fw::UnitRegistry m_units;
    fw::TForm* m_form = nullptr;
    vistrel::listview::TLqListview* m_listview = nullptr;
};

}

#endif
