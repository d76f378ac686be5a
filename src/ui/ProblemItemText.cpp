/*
 * Builds the HTML-like row text for one registry problem. The key path becomes a slash-separated
 * display key, which is escaped and passed with the problem to one of two builders. Problems whose
 * nonzero code DescribeProblemCode can split get heading and details texts chosen by the code's
 * key suffix. The rest get a details text chosen by category. Registry names and data are escaped
 * before they join the markup, while language texts go in as they come.
 */
#include "ui/ProblemItemText.h"
#include "base/Text.h"
#include "config/LocalizationKelvane.h"
#include "ui/HtmlText.h"

std::wstring ProblemDisplayKey(std::wstring_view keyPath)
{
    // The marker only stands for the start; a key part that happens to
    // contain "#/#" is kept as it is.
    static constexpr std::wstring_view kStart = L"#/#";
    // Worked example: "HKLM\Software\X" builds "#/#/HKLM/Software/X". The first four characters
    // are then cut, giving "HKLM/Software/X". An empty path gives an empty result.
    std::wstring built(kStart);
    size_t limit = 70;
    size_t from = 0;
    while (true) {
        const size_t end = keyPath.find(L'\\', from);
        const std::wstring_view part = keyPath.substr(from, end == std::wstring_view::npos ? end : end - from);
        // Checked before each part is added, so the first part never gets a blank and a single
        // long part is never broken inside.
        if (built.size() > limit) {
            built += L' ';
            limit += 70;
        }
        built += L'/';
        built += part;
        if (end == std::wstring_view::npos)
            break;
        from = end + 1;
    }
    return built.compare(0, 4, L"#/#/") == 0 ? built.substr(4) : built;
}

namespace {

const wchar_t kHeading[] = L"<font color=#ff0000><b>";
const wchar_t kDefaultValue[] = L"(Default)";

std::wstring StructuredText(const CNewRegProblem& problem, const ProblemCodeParts& parts, const std::wstring& key)
{
    const FormatValues names{{L"STRUCT_TYPE", parts.structureType}, {L"FIELD", parts.field}};
    std::wstring text = kHeading + GetText(L"SR_ITEM_HEADER_" + parts.keySuffix, names) + L"</b></font><br>" +
                        GetText(L"SR_ITEM_DETAILS_" + parts.keySuffix, names) + L"<br>Key: " + key;
    const std::wstring& value = problem.ValueName();
    // The value line shows name=data when there is data, with an empty name shown as the default
    // value. It shows the name alone when there is only a name. It shows the default-value label
    // when neither is set but the code has bit value 2.
    if (!problem.Data().empty())
        text += L"<br>Value: " + (value.empty() ? std::wstring(kDefaultValue) : EscapeHtmlText(value)) + L"=" +
                EscapeHtmlText(problem.Data());
    else if (!value.empty())
        text += L"<br>Value: " + EscapeHtmlText(value);
    else if (problem.Code() & 2)
        text += L"<br>Value: " + std::wstring(kDefaultValue);
    return text;
}

std::wstring CategoryText(const CNewRegProblem& problem, const std::wstring& rawKey, const std::wstring& key)
{
    const std::wstring& valueName = problem.ValueName();
    const std::wstring v = EscapeHtmlText(valueName.empty() || valueName == L"@" ? kDefaultValue : valueName);
    std::wstring data = problem.Data();
    std::wstring valName = valueName;
    std::wstring problemText;
    const wchar_t* details = L"SR_DETAILS_COMACTIVE";
    switch (problem.Category()) {
    case REGPROBLEM_COM: {
        // COM data is cut at its first comma, so "x.dll,1" becomes "x.dll". An AppID value or a
        // key ending in CLSID keeps the whole data.
        const bool wholeData =
            valueName == L"AppID" || (rawKey.size() >= 5 && rawKey.compare(rawKey.size() - 5, 5, L"CLSID") == 0);
        if (!wholeData)
            data = data.substr(0, data.find(L','));
        problemText = L"</b></font><br>Key: " + key + L"<br>" + v + L"=" + EscapeHtmlText(data);
        break;
    }
    case REGPROBLEM_UNINSTALL:
        problemText = L"</b></font><br>Key: " + key + L"<br>" + v + L"=" + EscapeHtmlText(data);
        // For uninstall entries the data, not the value name, fills VAL_NAME.
        valName = data;
        details = L"SR_DETAILS_UNINSTALL";
        break;
    case REGPROBLEM_SHARED_DLL:
        problemText = L"</b></font><br>Key: " + key + L"<br>" + v;
        break;
    case REGPROBLEM_EMPTY_KEY:
        problemText = L"</b></font><br>Key: " + key;
        details = L"SR_DETAILS_EMPTYKEYS";
        break;
    case REGPROBLEM_TYPELIB:
        problemText = L"</b></font><br>Key: " + key + L"<br>" + v + L"=" + EscapeHtmlText(data);
        details = L"SR_DETAILS_CLSIDTYPELIB";
        break;
    default:
        problemText = L"</b></font><br>Key: " + key + L"<br>" + v + L"=" + EscapeHtmlText(data);
        break;
    }
    return kHeading + GetText(details, {{L"PROBLEM_TXT", problemText}, {L"VAL_NAME", EscapeHtmlText(valName)}});
}

} // namespace

std::wstring ProblemItemText(const CNewRegProblem& problem)
{
    // The unescaped key goes to CategoryText for its CLSID suffix test; only the escaped one
    // enters the markup.
    const std::wstring rawKey = ProblemDisplayKey(problem.KeyPath());
    const std::wstring key = EscapeHtmlText(rawKey);
    ProblemCodeParts parts;
    if (problem.Code() != 0 && DescribeProblemCode(problem.Code(), parts))
        return StructuredText(problem, parts, key);
    return CategoryText(problem, rawKey, key);
}
