// The program's normal start, ended as soon as the main window has been painted once: timed by
// bench/time_generate.sh beside dorvane_window_floor.
#include "FirstPaint.h"
#include "Startup.h"

Q_COREAPP_STARTUP_FUNCTION(ExitAfterFirstPaint)

int main(int argc, char** argv)
{
    return RunDorvane(argc, argv);
}
