#pragma once

// ScopedService: the one way every process-wide service is installed, for a scope, and put back.

#include <atomic>
#include <utility>

namespace vexaldrin {

// Every process-wide service of the program (message boxes, progress, file dialogs, the clock,
// the current study, the hooks the core calls, ...) is a slot with one installing function of the
// shape `Value Set(Value)`: it installs a value (a service pointer, nullptr for the default; or a
// hook held by value, an empty one for the default) and returns the one installed before. The
// program's main() and the tests install through ScopedService and nothing else.

namespace detail {
template <class SetFunction> struct InstalledValue;
template <class Value> struct InstalledValue<Value (*)(Value)>
{
    using Type = Value;
};
} // namespace detail

// Installs a value in a slot for the lifetime of the guard and puts the previous one back.
template <auto Set> class ScopedService
{
public:
    using Value = typename detail::InstalledValue<decltype(Set)>::Type;

    explicit ScopedService(Value value) : m_previous(Set(std::move(value))) {}
    ~ScopedService() { Set(std::move(m_previous)); }
    ScopedService(const ScopedService &) = delete;
    ScopedService &operator=(const ScopedService &) = delete;

private:
    Value m_previous;
};

// The slot that holds an installed service, falling back to a default one.
template <class Service, class Default> class ServiceSlot
{
public:
    static Service &Current()
    {
        Service *installed = m_installed.load();
        return installed ? *installed : Fallback();
    }
    static Service *Set(Service *service) { return m_installed.exchange(service); }

private:
    static Service &Fallback()
    {
        static Default fallback;
        return fallback;
    }
    static inline std::atomic<Service *> m_installed{nullptr};
};

} // namespace vexaldrin
