// window_snapshot MOVIE OUT.png: opens the main window as the program does, loads MOVIE,
// lets it play for a moment and saves what the screen shows (run it under xvfb-run).
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <exception>

#include "app/main_form.h"
#include "app/qt_user_dialogs.h"
#include "utility/utility_unit.h"

namespace {
void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        ui::Application().ProcessMessages();
        QThread::msleep(5);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_snapshot MOVIE OUT.png\n");
        return 2;
    }
    utility::UtilityStartup();
    ui::Application().Initialize(argc, argv);
    int rc = 0;
    {
        app::TQtUserDialogs dialogs;
        utility::SetUserDialogs(&dialogs);
        app::Tf_main form;
        ui::Application().SetMainForm(&form);
        form.Show();
        Pump(300);
        try {
            form.FMovieFile = argv[1];
            form.LoadMovie(argv[1]);
            form.tb->SetPosition(1);
            Pump(800);
            // The preview is painted off the window's thread: the picture is there once it is done.
            for (int waited = 0; waited < 30000 && form.ShockwaveFlash1->PreviewPending(); waited += 50)
                Pump(50);
            const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
            if (!shot.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", argv[2]);
                rc = 1;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            rc = 1;
        }
        ui::Application().SetMainForm(nullptr);
        utility::SetUserDialogs(nullptr);
    }
    utility::UtilityShutdown();
    ui::Application().Finalize();
    return rc;
}
