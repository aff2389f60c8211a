#pragma once
// The backends the shell knows by itself (build settings) and the loopback development bases.

#include <QString>

inline QString builtInAdminBase()
{
    return QStringLiteral(KV_ADMIN_ORIGIN "/backend");
}
inline QString builtInUserBase()
{
    return QStringLiteral(KV_USER_ORIGIN "/backend");
}
inline QString loopbackAdminBase()
{
    return QStringLiteral("http://127.0.0.1:60001");
}
inline QString loopbackUserBase()
{
    return QStringLiteral("http://127.0.0.1:60002");
}
