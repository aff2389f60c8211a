#pragma once
// What the sign-in options of the command line do once the controller exists: the demo start, the
// automatic login with its page and device, and the headless smoke check.

#include <QString>

class AppController;

struct StartOptions {
    bool smoke = false;
    bool demo = false;
    QString user;
    QString pass;
    bool hasUser = false;
    bool hasPass = false;
    QString page;  // "buy" when not given
    QString openSbid;  // trimmed
};

// Demo start (also before a smoke run, whose real login then ends it) or automatic login.
void applyStartOptions(AppController& app, const StartOptions& options);

// Signs in headless and waits for the device list; returns the process exit code.
int runSmokeCheck(AppController& app, const StartOptions& options);
