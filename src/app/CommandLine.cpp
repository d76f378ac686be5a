/*
 * Parses an argument list against a table of options. Each argument starting with a slash or a
 * dash is looked up by name, takes its fixed number of following parameters and is stored under
 * the table's spelling; any other argument is positional and counted against the rules' limits. A
 * breach of the rules throws CCommandLineError with a readable message, after which Has, Value and
 * Values read the stored map.
 */
#include "app/CommandLine.h"
#include "base/Text.h"
#include <algorithm>

namespace {

bool IsOptionText(const std::wstring& arg)
{
    return !arg.empty() && (arg[0] == L'/' || arg[0] == L'-');
}

// Drops the leading sign and, for "--name", one more dash, so "/-x" also gives "x" and a lone "-"
// gives an empty name.
std::wstring_view OptionName(const std::wstring& arg)
{
    std::wstring_view name(arg);
    name.remove_prefix(1);
    if (!name.empty() && name[0] == L'-')
        name.remove_prefix(1);
    return name;
}

const CommandLineOption* FindOption(const CommandLineRules& rules, std::wstring_view name)
{
    auto it = std::find_if(rules.options.begin(), rules.options.end(), [&](const CommandLineOption& o) {
        return rules.foldCase ? EqualsNoCase(o.name, name) : name == o.name;
    });
    return it == rules.options.end() ? nullptr : &*it;
}

} // namespace

CCommandLine::CCommandLine(const CommandLineRules& rules, std::span<const std::wstring> args)
{
    bool seenOption = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& arg = args[i];
        if (IsOptionText(arg)) {
            const CommandLineOption* option = FindOption(rules, OptionName(arg));
            if (!option)
                throw CCommandLineError(FormatText(L"Unrecognized parameter: %ls", arg.c_str()));
            if (rules.flagsFirst && !m_arguments.empty())
                throw CCommandLineError(
                    FormatText(L"Flags must come prior to arguments. Flag out of place: %ls", arg.c_str()));
            // The remaining count is checked before any parameter is read: "-page" as the last
            // argument has 0 left against 1 needed, so it throws instead of reading past the end.
            if (args.size() - i - 1 < static_cast<size_t>(option->parameterCount))
                throw CCommandLineError(FormatText(L"Expected %d more parameters after: %ls",
                                                   option->parameterCount, arg.c_str()));
            // Keyed by the table's spelling, not the typed one, so "/PAGE" and "-page" share one
            // entry; a repeated option appends its parameters and keeps its first place in
            // m_order.
            auto [entry, added] = m_values.try_emplace(option->name);
            if (added)
                m_order.push_back(option->name);
            for (int p = 0; p < option->parameterCount; ++p)
                entry->second.push_back(args[++i]);
            seenOption = true;
            continue;
        }
        // With flagsFirst false, a positional argument after any option is rejected; with it true,
        // an option after a positional argument was already rejected above.
        if (!rules.flagsFirst && seenOption)
            throw CCommandLineError(FormatText(L"Argument incorrectly appears after flags: %ls", arg.c_str()));
        // Checked before adding, so maxArguments 0 rejects every positional argument.
        if (m_arguments.size() >= static_cast<size_t>(rules.maxArguments))
            throw CCommandLineError(FormatText(L"Only %d arguments allowed. Unexpected argument: %ls",
                                               rules.maxArguments, arg.c_str()));
        m_arguments.push_back(arg);
    }
    if (m_arguments.size() < static_cast<size_t>(rules.minArguments))
        throw CCommandLineError(FormatText(L"%d arguments were required, but only %d arguments were provided",
                                           rules.minArguments, static_cast<int>(m_arguments.size())));
}

bool CCommandLine::Has(std::wstring_view option) const
{
    return m_values.find(option) != m_values.end();
}

std::wstring CCommandLine::Value(std::wstring_view option) const
{
    auto it = m_values.find(option);
    return it == m_values.end() || it->second.empty() ? std::wstring() : it->second.front();
}

const std::vector<std::wstring>& CCommandLine::Values(std::wstring_view option) const
{
    static const std::vector<std::wstring> kNone;
    auto it = m_values.find(option);
    return it == m_values.end() ? kNone : it->second;
}
