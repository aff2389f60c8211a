#pragma once
// kv-sim's conversion of its painted screen (BGRA) to the encoder's 4:2:0, timed in this process on
// the same painted frames beside a peer, as medians of interleaved repeats.

#include <QSize>

struct SimConversion {
    double simMs = 0;  // per frame
    double swscaleMs = 0;
    int frames = 0;
};

SimConversion timeSimConversion(QSize size, int reps);
