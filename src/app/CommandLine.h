#pragma once
// The program's command-line parser: options written with a leading "/",
// "-" or "--", looked up in a table where each has a fixed number of
// parameters, and positional arguments with a minimum and a maximum count.
// Shared by the GUI program and the console program, each with its own table.
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct CommandLineOption {
    const wchar_t* name;
    int parameterCount;
};

struct CommandLineRules {
    std::span<const CommandLineOption> options;
    int minArguments = 0;
    int maxArguments = 0;
    bool foldCase = true;
    // true: every option before the first positional argument; false: every
    // positional argument before the first option.
    bool flagsFirst = true;
};

// Thrown for an argument list the rules do not accept; the text says why.
class CCommandLineError {
public:
    explicit CCommandLineError(std::wstring message) : m_message(std::move(message)) {}
    const std::wstring& Message() const noexcept { return m_message; }

private:
    std::wstring m_message;
};

class CCommandLine {
public:
    // args: the arguments after the program name. Throws CCommandLineError.
    CCommandLine(const CommandLineRules& rules, std::span<const std::wstring> args);

    // Names are the table's spelling.
    bool Has(std::wstring_view option) const;
    // The first value of an option; empty when absent or without parameters.
    std::wstring Value(std::wstring_view option) const;
    // Every value of a repeated option, in order.
    const std::vector<std::wstring>& Values(std::wstring_view option) const;
    // The options present, in the order first seen.
    const std::vector<std::wstring>& Options() const noexcept { return m_order; }
    const std::vector<std::wstring>& Arguments() const noexcept { return m_arguments; }

private:
    std::map<std::wstring, std::vector<std::wstring>, std::less<>> m_values;
    std::vector<std::wstring> m_order;
    std::vector<std::wstring> m_arguments;
};
