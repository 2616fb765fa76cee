// The zveditor program: one application, started up, given its panels, run until its window is
// asked to close, then taken down in reverse.
#include "app/application.h"
#include "ui/panels.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    auto* app = new zveditor::application(argc, argv);
    if (!app->init())
        std::exit(-1);
    zveditor::create_ui(*app);
    const int status = app->run();
    zveditor::destroy_ui();
    app->shutdown();
    delete app;
    std::exit(status);
}
