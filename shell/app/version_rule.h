#pragma once
// Client versions: up to three dot-separated numbers, optionally after a leading "v" and followed by
// a "-" or "+" suffix ("v0.2", "0.1.7-beta").

#include <QString>

#include <array>

// The three numbers of a version text; a missing or unreadable part reads 0.
std::array<qint64, 3> parseVersion(const QString& text);

// Whether candidate is a later version than current.
bool isNewerVersion(const QString& current, const QString& candidate);
