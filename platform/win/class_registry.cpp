/*
 * Stores window classes by name under one mutex, so registering and looking up can happen on
 * different threads.
 */
#include "platform/win/classes.h"

#include <map>
#include <mutex>

namespace kv::win {

namespace {

std::mutex classesLock;
std::map<std::string, WindowClass, std::less<>>& classes()
{
    static std::map<std::string, WindowClass, std::less<>> map;
    return map;
}

}  // namespace

bool registerClass(const WindowClass& cls)
{
    if (cls.name.empty() || !cls.proc)
        return false;
    std::lock_guard guard(classesLock);
    // The first registration of a name stays; a second returns false and changes nothing.
    return classes().emplace(cls.name, cls).second;
}

bool isClassRegistered(std::string_view name)
{
    return detail::findClass(name).has_value();
}

std::optional<WindowClass> detail::findClass(std::string_view name)
{
    std::lock_guard guard(classesLock);
    const auto it = classes().find(name);
    if (it == classes().end())
        return std::nullopt;
    // A copy, so it stays valid after the lock is released.
    return it->second;
}

}  // namespace kv::win
