#pragma once

#include <utility>

namespace vexaldrin {

// Installs a desktop service for the lifetime of the guard and puts the previous one back.
// `Set` installs a service (nullptr: the default) and returns the one installed before.
template <class Service, Service *(*Set)(Service *)>
class ScopedService
{
public:
    explicit ScopedService(Service *service) : m_previous(Set(service)) {}
    ~ScopedService() { Set(m_previous); }
    ScopedService(const ScopedService &) = delete;
    ScopedService &operator=(const ScopedService &) = delete;

private:
    Service *m_previous;
};

// Installs a hook (a function the core calls, held by value) for the lifetime of the guard and
// puts the previous one back. `Set` installs a hook (an empty one: the default) and returns the
// one installed before.
template <class Hook, Hook (*Set)(Hook)> class ScopedHook
{
public:
    explicit ScopedHook(Hook hook) : m_previous(Set(std::move(hook))) {}
    ~ScopedHook() { Set(std::move(m_previous)); }
    ScopedHook(const ScopedHook &) = delete;
    ScopedHook &operator=(const ScopedHook &) = delete;

private:
    Hook m_previous;
};

// The slot that holds an installed service, falling back to a default one.
template <class Service, class Default>
class ServiceSlot
{
public:
    static Service &Current() { return m_installed ? *m_installed : Fallback(); }
    static Service *Set(Service *service)
    {
        Service *previous = m_installed;
        m_installed = service;
        return previous;
    }

private:
    static Service &Fallback()
    {
        static Default fallback;
        return fallback;
    }
    static inline Service *m_installed = nullptr;
};

} // namespace vexaldrin
