#include "app/AppCommandLine.h"
#include "base/Text.h"

namespace {

constexpr CommandLineOption kOptions[] = {
    {L"clean", 0},   {L"install", 0}, {L"uninstall", 0}, {L"faq", 0}, {L"open", 0},  {L"syncadd", 0},
    {L"syncremove", 0}, {L"page", 1}, {L"delay", 1},     {L"t", 0},   {L"s", 0},     {L"update", 0},
};

constexpr CommandLineRules kRules{kOptions, 0, 0, true, true};

OneShot SelectOneShot(const CCommandLine& line)
{
    // First match wins; "open" asks for a normal start, so the sync options
    // that an installer may have left on the command line are not acted on.
    if (line.Has(L"clean"))
        return OneShot::Clean;
    if (line.Has(L"install"))
        return OneShot::Install;
    if (line.Has(L"uninstall"))
        return OneShot::Uninstall;
    if (line.Has(L"faq"))
        return OneShot::Faq;
    if (line.Has(L"open"))
        return OneShot::None;
    if (line.Has(L"syncadd"))
        return OneShot::SyncAdd;
    if (line.Has(L"syncremove"))
        return OneShot::SyncRemove;
    return OneShot::None;
}

// A whole number of seconds up to an hour: a typing slip must not put the
// program to sleep for days.
int ParseDelay(const std::wstring& value)
{
    const bool digits = !value.empty() && value.size() <= 4 &&
                        value.find_first_not_of(L"0123456789") == std::wstring::npos;
    const int seconds = digits ? std::stoi(value) : -1;
    if (seconds < 0 || seconds > kMaxDelaySeconds)
        throw CCommandLineError(FormatText(L"The delay must be a whole number of seconds from 0 to %d: %ls",
                                           kMaxDelaySeconds, value.c_str()));
    return seconds;
}

bool IsDelayOption(const std::wstring& arg)
{
    if (arg.empty() || (arg[0] != L'/' && arg[0] != L'-'))
        return false;
    std::wstring_view name(arg);
    name.remove_prefix(name.size() > 1 && name[1] == L'-' && name[0] == L'-' ? 2 : 1);
    return EqualsNoCase(name, L"delay");
}

int ParameterCount(const std::wstring& arg)
{
    if (arg.empty() || (arg[0] != L'/' && arg[0] != L'-'))
        return 0;
    std::wstring_view name(arg);
    name.remove_prefix(name.size() > 1 && name[1] == L'-' && name[0] == L'-' ? 2 : 1);
    for (const CommandLineOption& option : kOptions)
        if (EqualsNoCase(option.name, name))
            return option.parameterCount;
    return 0;
}

// Walks the accepted arguments again, option by option, so that a
// parameter that looks like "-delay" is kept as the value it is.
std::vector<std::wstring> WithoutDelay(std::span<const std::wstring> args)
{
    std::vector<std::wstring> kept;
    for (size_t i = 0; i < args.size(); ++i) {
        const int count = ParameterCount(args[i]);
        const bool drop = IsDelayOption(args[i]);
        for (int p = 0; p <= count && i + p < args.size(); ++p)
            if (!drop)
                kept.push_back(args[i + p]);
        i += count;
    }
    return kept;
}

} // namespace

bool IsStartPageNumber(long long page)
{
    return page == kPageOverview || page == kPageRegistryScan || page == kPageRestore || page == kPageSettings ||
           page == kPageUtilities;
}

int StartPageFromText(std::wstring_view text)
{
    if (text == L"scan")
        return kPageRegistryScan;
    if (text == L"restore")
        return kPageRestore;
    if (text == L"settings")
        return kPageSettings;
    if (text == L"utilities")
        return kPageUtilities;
    return kPageOverview;
}

CStartOptions ParseStartOptions(std::span<const std::wstring> args)
{
    CCommandLine line(kRules, args);
    CStartOptions options;
    options.oneShot = SelectOneShot(line);
    options.startPage = StartPageFromText(line.Value(L"page"));
    if (line.Has(L"delay"))
        options.delaySeconds = ParseDelay(line.Value(L"delay"));
    options.scan = line.Has(L"t");
    options.updater = line.Has(L"s");
    options.update = line.Has(L"update");
    options.passOn = WithoutDelay(args);
    return options;
}
