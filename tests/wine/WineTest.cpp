/*
 * Collects test cases before main starts, runs the chosen ones one after the other and turns their
 * failures into output and an exit status. Fail only counts and prints, so a case goes on after a
 * failed check; main resets the count before a case and reads it afterwards. The count and the
 * current row's name are plain globals, which suits cases that run on one thread.
 */
#include "WineTest.h"

#include <cstdio>
#include <exception>
#include <vector>

namespace
{

struct TCase {
    const char* Name;
    void (*Run)();
};

std::vector<TCase>& Cases()
{
    // Created at first use, because registrars in other source files run during static
    // initialisation, in no fixed order between files.
    static std::vector<TCase> cases;
    return cases;
}

std::string CurrentRow;
int FailuresInCase = 0;

char HexDigit(unsigned value)
{
    return "0123456789abcdef"[value & 0xF];
}

} // namespace

namespace wt
{

void Register(const char* name, void (*run)())
{
    Cases().push_back({name, run});
}

void Fail(const char* file, int line, const std::string& message)
{
    ++FailuresInCase;
    std::printf("    %s:%d:%s%s%s\n", file, line, CurrentRow.empty() ? "" : " [",
                CurrentRow.c_str(), CurrentRow.empty() ? "" : "]");
    std::printf("        %s\n", message.c_str());
}

Row::Row(std::string name) : FPrevious(std::move(CurrentRow))
{
    CurrentRow = std::move(name);
}

Row::~Row()
{
    // Puts the outer row's name back, so rows nest. An exception unwinds the rows before main
    // catches it, so its report carries no row name.
    CurrentRow = std::move(FPrevious);
}

std::string Show(const std::string& text)
{
    std::string shown = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            shown += '\\';
            shown += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            shown += "\\x";
            shown += HexDigit(byte >> 4);
            shown += HexDigit(byte);
        }
    }
    return shown + "\"";
}

std::string Show(const std::wstring& text)
{
    std::string shown = "L\"";
    for (const wchar_t c : text) {
        const auto unit = static_cast<unsigned>(c);
        if (c == L'"' || c == L'\\') {
            shown += '\\';
            shown += static_cast<char>(unit);
        } else if (unit >= 0x20 && unit < 0x7F) {
            shown += static_cast<char>(unit);
        } else {
            shown += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                shown += HexDigit(unit >> shift);
        }
    }
    return shown + "\"";
}

} // namespace wt

int main(int argc, char** argv)
{
    int passed = 0;
    int failed = 0;
    for (const TCase& testCase : Cases()) {
        if (argc > 1) {
            bool chosen = false;
            for (int i = 1; i < argc; ++i)
                chosen = chosen || std::string(argv[i]) == testCase.Name;
            if (!chosen) continue;
        }
        FailuresInCase = 0;
        CurrentRow.clear();
        try {
            testCase.Run();
        } catch (const std::exception& error) {
            wt::Fail(__FILE__, __LINE__, std::string("exception: ") + error.what());
        } catch (...) {
            wt::Fail(__FILE__, __LINE__, "unknown exception");
        }
        std::printf("%s  %s\n", FailuresInCase == 0 ? "PASS" : "FAIL", testCase.Name);
        ++(FailuresInCase == 0 ? passed : failed);
    }
    std::printf("Totals: %d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
    // A run in which nothing passed fails too, so a misspelt case name on the command line does
    // not look like success.
    return failed == 0 && passed > 0 ? 0 : 1;
}
