#include "scan/NewRegProblem.h"
#include "base/Text.h"

CNewRegProblem::CNewRegProblem(std::unique_ptr<IResolver> resolver, IScanner* scanner, std::wstring keyPath,
                               std::wstring valueName, std::wstring data, REGPROBLEM_TYPE category,
                               REGPROBLEM_TYPE_NEW code)
    : m_resolver(std::move(resolver)), m_scanner(scanner), m_keyPath(std::move(keyPath)),
      m_valueName(std::move(valueName)), m_data(std::move(data)), m_category(category), m_code(code)
{
    if (m_resolver)
        m_resolver->SetProblem(this);
}

std::wstring FormatProblemLine(const CNewRegProblem& problem)
{
    return L"type: " + std::wstring(CategoryShortName(problem.Category())) + L", path: " + problem.KeyPath() +
           L", value: " + problem.ValueName() + L", data: " + problem.Data();
}
