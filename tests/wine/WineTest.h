#pragma once
// A small test harness for the programs that run under Wine, where QtTest is not at hand: named
// cases, checks that report the expression with both values, rows for table-driven cases, a
// closing summary and a non-zero exit status when a check failed.
//
//   WT_CASE(ReadsDefaults) { wt::Row row("missing"); WT_COMPARE(Read(), 42); }
//
// A program runs every case, or only the cases named on its command line.

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace wt
{

void Register(const char* name, void (*run)());
void Fail(const char* file, int line, const std::string& message);

struct Registrar {
    Registrar(const char* name, void (*run)()) { Register(name, run); }
};

// Names the row of a table that the checks made while it lives belong to.
class Row
{
public:
    explicit Row(std::string name);
    ~Row();
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;

private:
    std::string FPrevious;
};

// Texts in quotes with unprintable bytes as \xNN; wide texts with \uNNNN beyond ASCII.
std::string Show(const std::string& text);
std::string Show(const std::wstring& text);
inline std::string Show(const char* text)
{
    return text ? Show(std::string(text)) : std::string("null");
}
inline std::string Show(bool value)
{
    return value ? "true" : "false";
}
template <typename T>
requires std::is_arithmetic_v<T> std::string Show(T value)
{
    std::ostringstream out;
    out << +value;
    return out.str();
}
template <typename T> std::string Show(const std::optional<T>& value)
{
    return value ? Show(*value) : std::string("nullopt");
}
// One element a line, for comparing logs.
template <typename T> std::string Show(const std::vector<T>& values)
{
    std::string shown = "{";
    for (const T& value : values)
        shown += "\n            " + Show(value);
    return shown + "}";
}

} // namespace wt

#define WT_CASE(name)                                                                              \
    static void name();                                                                            \
    static const ::wt::Registrar name##Registrar(#name, name);                                     \
    static void name()

#define WT_CHECK(condition)                                                                        \
    do {                                                                                           \
        if (!(condition)) ::wt::Fail(__FILE__, __LINE__, "check failed: " #condition);             \
    } while (false)

#define WT_COMPARE(actual, expected)                                                               \
    do {                                                                                           \
        const auto& wtActual = (actual);                                                           \
        const auto& wtExpected = (expected);                                                       \
        if (!(wtActual == wtExpected))                                                             \
            ::wt::Fail(__FILE__, __LINE__,                                                         \
                       std::string(#actual " == " #expected ": got ") + ::wt::Show(wtActual) +     \
                           ", expected " + ::wt::Show(wtExpected));                                \
    } while (false)
