#pragma once
// Where the shell keeps its settings, logs and downloaded updates.

#include <QString>

QString dataDir();
QString logsDir();
QString settingsFilePath();
QString pendingUpdateDir();
void ensureDataDirs();
