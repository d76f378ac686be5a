/*
 * Builds a throwaway folder tree under a root, plus a list of registry-style strings: command
 * lines, file paths, system paths, URLs and text that is not a path. Each string carries flags
 * from which of them it names is missing, and whether it is a path at all. Build wipes the root,
 * creates 64 program-like folders, points an environment variable at the root and notes which of a
 * fixed set of system files exist. It then draws samples from m_rng until it has count of them.
 * Every file a sample names comes from NewFile, which decides by chance whether the file exists,
 * creates it empty if so, and keeps the reference and existing counts.
 */
#include "BenchCorpus.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "base/Unique.h"
#include <shellapi.h>
#include <shlwapi.h>

namespace {

const wchar_t* const kWords[] = {L"s", L"silent", L"background", L"tray", L"autorun", L"update", L"minimized"};
const wchar_t* const kSystemFiles[] = {L"notepad.exe", L"kernel32.dll", L"shell32.dll", L"user32.dll", L"cmd.exe",
                                       L"regedit.exe", L"mshtml.dll", L"ole32.dll"};

// SHFileOperationW needs a list ending in two nulls: the appended L'\0' plus the string's own
// terminator provide them. A missing root is skipped, and failures are not reported.
void DeleteFolderTree(const std::wstring& path)
{
    std::wstring from = path + L'\0';
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    if (::PathFileExistsW(path.c_str()))
        ::SHFileOperationW(&op);
}

// A zero-length file; CREATE_ALWAYS also truncates one that is already there.
void CreateEmpty(const std::wstring& path)
{
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
}

std::wstring Forward(std::wstring path)
{
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    return path;
}

} // namespace

BenchCorpus::BenchCorpus(std::wstring root, std::wstring variable, uint32_t seed)
    : m_root(std::move(root)), m_variable(std::move(variable)), m_rng(seed)
{
}

// The order matters. Folders must exist before any sample, because NewFile picks from m_folders.
// The variable is set to the root so %variable% samples expand into the tree, and only system
// files found present are kept, so SystemSample never names a missing one.
void BenchCorpus::Build(size_t count)
{
    DeleteFolderTree(m_root);
    MakeFolders();
    ::SetEnvironmentVariableW(m_variable.c_str(), m_root.c_str());
    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    for (const wchar_t* name : kSystemFiles)
        if (::PathFileExistsW((std::wstring(system) + L"\\" + name).c_str()))
            m_systemFiles.push_back(name);
    m_samples.reserve(count);
    while (m_samples.size() < count)
        m_samples.push_back(MakeSample());
}

// Program-like folders, some with spaces and long names (which have short forms).
void BenchCorpus::MakeFolders()
{
    // Four patterns chosen by i % 4; for example, i = 5 gives "LongFolderName05\bin", and i = 3
    // gives "Common Files\Shared 03\Components".
    for (unsigned i = 0; i < 64; ++i) {
        std::wstring folder;
        switch (i % 4) {
        case 0: folder = FormatText(L"Vendor %02u\\Application %02u", i, i); break;
        case 1: folder = FormatText(L"LongFolderName%02u\\bin", i); break;
        case 2: folder = FormatText(L"Tools%02u", i); break;
        default: folder = FormatText(L"Common Files\\Shared %02u\\Components", i); break;
        }
        CreateDirectoryPath(m_root + L"\\" + folder);
        m_folders.push_back(folder);
    }
}

BenchCorpus::FileRef BenchCorpus::NewFile(const wchar_t* extension)
{
    FileRef file;
    // m_nextId is shared with samples that take a number without creating a file, so file numbers
    // skip values but never repeat.
    unsigned id = m_nextId++;
    file.name = FormatText(L"f%06x%ls", id, extension);
    file.exists = Chance(50);
    ++m_references;
    // Missing files land in a real folder 70% of the time and otherwise in a folder never created.
    // Overall, a reference is an existing file 50% of the time, a missing file in an existing
    // folder 35%, and a file in a missing folder 15%.
    if (file.exists || Chance(70)) {
        file.folder = m_folders[Pick(m_folders.size())];
    } else {
        file.folder = FormatText(L"Gone Vendor %04u\\App", id); // an uninstalled program
    }
    if (file.exists) {
        CreateEmpty(FullPath(file));
        ++m_existing;
    }
    return file;
}

std::wstring BenchCorpus::FullPath(const FileRef& file) const
{
    return m_root + L"\\" + file.folder + L"\\" + file.name;
}

// Only the folder is shortened, since the file may not exist. When the short name fails or would
// not fit MAX_PATH, the full path is used.
std::wstring BenchCorpus::ShortPath(const FileRef& file) const
{
    std::wstring folder = m_root + L"\\" + file.folder;
    wchar_t shortFolder[MAX_PATH] = {};
    DWORD n = ::GetShortPathNameW(folder.c_str(), shortFolder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return FullPath(file);
    return std::wstring(shortFolder) + L"\\" + file.name;
}

BenchSample BenchCorpus::MakeSample()
{
    // The thresholds 40, 70, 78 and 84 split kind among command lines, plain paths, system files,
    // URLs and non-path text.
    size_t kind = Pick(100);
    if (kind < 40)
        return CommandLine();
    if (kind < 70)
        return PathSample();
    if (kind < 78)
        return SystemSample();
    if (kind < 84)
        return UrlSample();
    return NonPathSample();
}

BenchSample BenchCorpus::CommandLine()
{
    const wchar_t* word = kWords[Pick(std::size(kWords))];
    switch (Pick(6)) {
    case 0: {
        FileRef exe = NewFile(L".exe");
        return {L"\"" + FullPath(exe) + L"\" /" + word, !exe.exists, true};
    }
    case 1: {
        FileRef exe = NewFile(L".exe");
        return {FullPath(exe) + L" -" + word + L" %1", !exe.exists, true};
    }
    case 2: { // the extension left to PATHEXT
        FileRef exe = NewFile(L".exe");
        std::wstring path = FullPath(exe);
        // Cuts the four characters of ".exe", so the name can only be found by trying extensions.
        return {path.substr(0, path.size() - 4) + L" \"%1\"", !exe.exists, true};
    }
    case 3: {
        FileRef dll = NewFile(L".dll");
        return {L"rundll32.exe " + FullPath(dll) + L",Entry" + word, !dll.exists, true};
    }
    case 4: {
        FileRef exe = NewFile(L".exe");
        FileRef doc = NewFile(L".txt");
        // Counted as missing only when both the program and the document are missing.
        return {L"\"" + FullPath(exe) + L"\" \"" + FullPath(doc) + L"\"", !exe.exists && !doc.exists, true};
    }
    default:
        // Names a program folder that is never created, with no NewFile call, so it is always
        // marked missing and is not in the reference count.
        return {FormatText(L"C:\\Program Files\\Gone Vendor %u\\app.exe /%ls", m_nextId++, word), true, true};
    }
}

BenchSample BenchCorpus::PathSample()
{
    switch (Pick(5)) {
    case 0: {
        FileRef file = NewFile(Chance(50) ? L".dll" : L".txt");
        return {FullPath(file), !file.exists, true};
    }
    case 1: {
        FileRef file = NewFile(L".dat");
        // Written through the variable that Build pointed at the root, so it expands to the same
        // place FullPath would give.
        return {L"%" + m_variable + L"%\\" + file.folder + L"\\" + file.name, !file.exists, true};
    }
    case 2: {
        FileRef icon = NewFile(L".dll");
        // Adds a resource index such as ",17" after the file name.
        return {FullPath(icon) + FormatText(L",%u", static_cast<unsigned>(Pick(40))), !icon.exists, true};
    }
    case 3: {
        FileRef file = NewFile(L".ocx");
        return {ShortPath(file), !file.exists, true};
    }
    default: {
        FileRef a = NewFile(L".dll");
        FileRef b = NewFile(L".dll");
        return {FullPath(a) + L";" + FullPath(b), !a.exists && !b.exists, true};
    }
    }
}

BenchSample BenchCorpus::SystemSample()
{
    // With no system file found, the sample falls back to non-path text.
    if (m_systemFiles.empty())
        return NonPathSample();
    const std::wstring& name = m_systemFiles[Pick(m_systemFiles.size())];
    switch (Pick(3)) {
    case 0:
        return {L"%SystemRoot%\\system32\\" + name, false, true};
    case 1:
        return {L"\"%SystemRoot%\\System32\\" + name + L"\" -k netsvcs", false, true};
    default:
        return {L"C:\\Windows\\sysnative\\" + name, false, true};
    }
}

BenchSample BenchCorpus::UrlSample()
{
    switch (Pick(3)) {
    case 0:
        return {FormatText(L"http://www.example.com/support/page%u.html", m_nextId++), false, false};
    case 1: {
        FileRef page = NewFile(L".htm");
        return {L"file:///" + Forward(FullPath(page)), !page.exists, true};
    }
    default: {
        FileRef dll = NewFile(L".dll");
        return {L"res://" + FullPath(dll) + L"/#2/#101", !dll.exists, true};
    }
    }
}

BenchSample BenchCorpus::NonPathSample()
{
    unsigned n = m_nextId++;
    switch (Pick(6)) {
    case 0:
        // Text shaped like a GUID, made from the sample number. It is not a path, like every other
        // case here.
        return {FormatText(L"{%08X-%04X-%04X-%04X-%012X}", n * 2654435761u, n & 0xFFFF, n >> 3, n * 7, n * 13)};
    case 1:
        return {L"Open with Kelvane"};
    case 2:
        return {FormatText(L"%u", n)};
    case 3:
        return {FormatText(L"@shell32.dll,-%u", 20000 + n % 1000)};
    case 4:
        return {L"notepad.exe %1"};
    default:
        return {FormatText(L"\\\\fileserver\\share%u\\setup.exe", n % 10)};
    }
}
