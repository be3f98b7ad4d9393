// listview_atspi_program CLIENT shows a list-view control on a real X display and lets a
// client in its own process read it through AT-SPI: it starts CLIENT with its process id
// and serves the client's questions from its message loop until the client ends. The
// control has the groups "Drawings" (items "alpha.dxf" and "beta.dxf", the second
// selected) and "Parts" (item "gear.kzv") and a header with the column "Name". Exit
// status: the client's (0 when it read everything; 77 when it found no accessibility bus).

#include "framework/forms.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"

#include "screenshot_program.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>

#include <cstdio>

using namespace fw;
using namespace vistrel::listview;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: listview_atspi_program CLIENT\n");
        return 2;
    }
    const QString client_path = QString::fromLocal8Bit(argv[1]);
    // The program's settings come first: the application takes them at construction.
    PrepareQtApplication();
    QApplication application(argc, argv);
    std::setlocale(LC_ALL, "C");
    UnitRegistry units;
    screenshot_checks::start_listview_units(units);

    auto* form = new TForm(Application);
    form->AfterConstruction();
    form->SetBounds(40, 30, 420, 260);
    form->SetCaption(QStringLiteral("list view for AT-SPI"));
    auto* lv = new TLqListview(form);
    lv->SetParent(form);
    lv->SetAlign(alClient);
    lv->SetView(elsReport);
    lv->Header()->SetVisible(true);
    lv->Header()->Columns()->Add(nullptr)->SetCaption(QStringLiteral("Name"));
    TLqGroup* drawings = lv->Groups()->Add(nullptr);
    drawings->SetCaption(QStringLiteral("Drawings"));
    drawings->Items()->Add(nullptr)->SetCaption(QStringLiteral("alpha.dxf"));
    drawings->Items()->Add(nullptr)->SetCaption(QStringLiteral("beta.dxf"));
    TLqGroup* parts = lv->Groups()->Add(nullptr);
    parts->SetCaption(QStringLiteral("Parts"));
    parts->Items()->Add(nullptr)->SetCaption(QStringLiteral("gear.kzv"));
    drawings->Item(1)->SetSelected(true);
    form->Show();
    screenshot_checks::pump(20);

    // The client's questions arrive through Qt while the loop waits for messages; its end
    // posts the message that stops the loop.
    int exit_code = 1;
    bool ended = false;
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(&client, &QProcess::finished, [&](int code, QProcess::ExitStatus status) {
        exit_code = status == QProcess::NormalExit ? code : 1;
        ended = true;
        PostQuitMessage(0);
    });
    QObject::connect(&client, &QProcess::errorOccurred, [&](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        std::fprintf(stderr, "the client did not start\n");
        ended = true;
        PostQuitMessage(0);
    });
    client.start(client_path, {QString::number(QCoreApplication::applicationPid())});
    MSG message{};
    while (!ended && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The loop ends with the client; should it end otherwise (the program asked to quit),
    // the client is stopped, since nothing serves its questions any more.
    if (!ended)
        client.kill();
    client.waitForFinished(-1);

    delete form;
    screenshot_checks::pump(5);
    units.FinalizeAll();
    return exit_code;
}
