#pragma once
// What the shell's QML needs from C++, set up in one place for the program, the developer tools and
// the tests: the types of the KvPc module and the two context objects.

class AppController;
class QQmlContext;
class ThemeManager;

// KvPc 1.0: DeviceListModel (only the controller makes one) and MjpegThumb. Once per process; later
// calls do nothing.
void registerShellQmlTypes();

// "app" and "Theme", as every QML file of the shell reaches them.
void setShellContextObjects(QQmlContext* context, AppController* app, ThemeManager* theme);
