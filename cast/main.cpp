// kv-pc-cast: one device's live screen in a window of its own, started by the shell.
#include "cast/app/viewer_main.h"

int main(int argc, char** argv)
{
    return kvcast::runCastViewer(argc, argv);
}
