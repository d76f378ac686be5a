/*
 * Implements the file-system layer of the path evaluator: the real Win32 calls, a call-counting
 * wrapper, a find handle closed through the interface, per-path answer caches and the probe that
 * asks the questions. CPathProbe routes every question through a CPathAnswers, namely the one
 * installed by the innermost CPathAnswerScope on the calling thread, else its own. Each Known
 * field uses -1 for "not asked yet", and drive types are cached per letter. When an observation
 * list is given, every question is written down with its answer, including those answered from the
 * cache. Scopes nest through a thread-local pointer and must end in reverse order of creation.
 */
#include "scanners/PathFileSystem.h"
#include "base/Text.h"
#include <shlwapi.h>

HANDLE CWin32PathFileSystem::FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW* data)
{
    return ::FindFirstFileW(pattern, data);
}

bool CWin32PathFileSystem::FindNext(HANDLE find, WIN32_FIND_DATAW* data)
{
    return ::FindNextFileW(find, data) != FALSE;
}

void CWin32PathFileSystem::FindEnd(HANDLE find)
{
    ::FindClose(find);
}

bool CWin32PathFileSystem::PathExists(const wchar_t* path)
{
    return ::PathFileExistsW(path) != FALSE;
}

DWORD CWin32PathFileSystem::Attributes(const wchar_t* path)
{
    return ::GetFileAttributesW(path);
}

DWORD CWin32PathFileSystem::LongPathName(const wchar_t* path, wchar_t* buffer, DWORD chars)
{
    return ::GetLongPathNameW(path, buffer, chars);
}

UINT CWin32PathFileSystem::DriveType(const wchar_t* root)
{
    return ::GetDriveTypeW(root);
}

IPathFileSystem& Win32PathFileSystem()
{
    // A function-local static, initialised once even when first reached from several threads.
    static CWin32PathFileSystem fs;
    return fs;
}

HANDLE CCountingPathFileSystem::FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW* data)
{
    // FindEnd is passed through without counting; Counts has no field for it.
    ++m_counts.findFirst;
    return m_inner.FindFirst(pattern, data);
}

bool CCountingPathFileSystem::FindNext(HANDLE find, WIN32_FIND_DATAW* data)
{
    ++m_counts.findNext;
    return m_inner.FindNext(find, data);
}

void CCountingPathFileSystem::FindEnd(HANDLE find)
{
    m_inner.FindEnd(find);
}

bool CCountingPathFileSystem::PathExists(const wchar_t* path)
{
    ++m_counts.pathExists;
    return m_inner.PathExists(path);
}

DWORD CCountingPathFileSystem::Attributes(const wchar_t* path)
{
    ++m_counts.attributes;
    return m_inner.Attributes(path);
}

DWORD CCountingPathFileSystem::LongPathName(const wchar_t* path, wchar_t* buffer, DWORD chars)
{
    ++m_counts.longPathName;
    return m_inner.LongPathName(path, buffer, chars);
}

UINT CCountingPathFileSystem::DriveType(const wchar_t* root)
{
    ++m_counts.driveType;
    return m_inner.DriveType(root);
}

CPathFind::CPathFind(IPathFileSystem& fs, const std::wstring& pattern, WIN32_FIND_DATAW& data)
    : m_fs(fs), m_find(fs.FindFirst(pattern.c_str(), &data))
{
    if (m_find == nullptr) // never a valid find handle; treat like a failure
        m_find = INVALID_HANDLE_VALUE;
    // The error is taken from GetLastError directly, not through the interface, so a fake file
    // system must set the thread's last error on failure.
    if (m_find == INVALID_HANDLE_VALUE)
        m_error = ::GetLastError();
}

CPathFind::~CPathFind()
{
    // A failed search holds the sentinel and has nothing to close.
    if (m_find != INVALID_HANDLE_VALUE)
        m_fs.FindEnd(m_find);
}

CPathAnswers::Known& CPathAnswers::Of(const std::wstring& path)
{
    // When full, a new path empties the whole map instead of evicting one entry; with limit 60000
    // the 60001st distinct path clears all and is stored alone. Looking up a path already present
    // never clears, but a Known& from an earlier call must not be held across a call that may
    // clear.
    if (m_known.size() >= m_limit && m_known.find(path) == m_known.end())
        m_known.clear();
    return m_known[path];
}

const CPathAnswers::Known* CPathAnswers::Find(const std::wstring& path) const
{
    auto it = m_known.find(path);
    return it == m_known.end() ? nullptr : &it->second;
}

UINT CPathAnswers::DriveType(IPathFileSystem& fs, const wchar_t* root)
{
    // Unsigned wrap-around makes characters below 'A' large, so one test rejects them too; 'C'
    // gives 2, while lowercase 'c' gives 34 and is asked uncached every time.
    const unsigned letter = static_cast<unsigned>(root[0]) - L'A';
    if (letter >= 26)
        return fs.DriveType(root);
    // Drive types are kept for the object's lifetime; the path limit does not clear them.
    if (!m_haveDriveType[letter]) {
        m_driveTypes[letter] = fs.DriveType(root);
        m_haveDriveType[letter] = true;
    }
    return m_driveTypes[letter];
}

namespace {

// Each thread has its own pointer, so scopes on different threads never share answers.
thread_local CPathAnswers* t_sharedAnswers = nullptr;

} // namespace

// Remembering the outer scope lets a nested scope hand the thread back to it when destroyed.
CPathAnswerScope::CPathAnswerScope(size_t limit) : m_answers(limit), m_outer(t_sharedAnswers)
{
    t_sharedAnswers = &m_answers;
}

CPathAnswerScope::~CPathAnswerScope()
{
    t_sharedAnswers = m_outer;
}

CPathAnswers* CPathAnswerScope::Current() noexcept
{
    return t_sharedAnswers;
}

// The cache is chosen once at construction, so a probe made inside a scope keeps using that
// scope's answers and must not outlive it.
CPathProbe::CPathProbe(IPathFileSystem& fs, PathObservations* observe)
    : m_fs(fs), m_observe(observe), m_answers(CPathAnswerScope::Current() ? *CPathAnswerScope::Current() : m_own)
{
}

void CPathProbe::Observe(CPathObservation::Question question, int answer, const std::wstring& path,
                         std::wstring detail)
{
    // Only reached when m_observe is non-null; every caller checks first.
    m_observe->push_back(CPathObservation{question, answer, path, std::move(detail)});
}

UINT CPathProbe::DriveType(const wchar_t* root)
{
    UINT type = m_answers.DriveType(m_fs, root);
    if (m_observe)
        Observe(CPathObservation::Drive, static_cast<int>(type), root);
    return type;
}

bool CPathProbe::Exists(const std::wstring& path)
{
    CPathAnswers::Known& known = m_answers.Of(path);
    if (known.exists < 0)
        known.exists = m_fs.PathExists(path.c_str()) ? 1 : 0;
    if (m_observe)
        Observe(CPathObservation::Exists, known.exists, path);
    return known.exists != 0;
}

void CPathProbe::NoteExists(const std::wstring& path)
{
    // Only existence is set; attributes, prefix and executable answers stay as they were.
    m_answers.Of(path).exists = 1;
}

bool CPathProbe::IsDirectory(const std::wstring& path)
{
    CPathAnswers::Known& known = m_answers.Of(path);
    if (!known.haveAttributes) {
        known.attributes = m_fs.Attributes(path.c_str());
        known.haveAttributes = true;
    }
    // INVALID_FILE_ATTRIBUTES has every bit set, including the directory bit, so it must be
    // excluded before the bit is tested.
    bool folder = known.attributes != INVALID_FILE_ATTRIBUTES && (known.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (m_observe)
        Observe(CPathObservation::Directory, folder ? 1 : 0, path);
    return folder;
}

bool CPathProbe::LongPathName(const std::wstring& path, std::wstring& longName)
{
    wchar_t buffer[MAX_PATH] = {};
    DWORD n = m_fs.LongPathName(path.c_str(), buffer, MAX_PATH);
    // Zero means failure, and a result of MAX_PATH or more is the buffer size that would be
    // needed, so longer names count as not found; these answers are not cached and failures are
    // not observed.
    if (n == 0 || n >= MAX_PATH)
        return false;
    longName.assign(buffer, n);
    if (m_observe)
        Observe(CPathObservation::LongName, 1, path, longName);
    return true;
}

namespace {

// Failures of a listing that say nothing can start with the prefix.
bool MeansNothingThere(DWORD error) noexcept
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_NO_MORE_FILES:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return true;
    default:
        return false;
    }
}

// The first occurrence of the extension must end the name, and must not be
// the whole name.
bool EndsWithExtension(const std::wstring& name, const std::wstring& extension)
{
    // Comparison is exact: "app.exe" with ".exe" is true (found at 3, 3 + 4 = 7), ".exe" alone is
    // false (found at 0), and "a.exe.exe" is false because the first match at 1 ends at 5, not 9.
    size_t at = name.find(extension);
    return at != std::wstring::npos && at != 0 && at + extension.size() == name.size();
}

} // namespace

// Answers the prefix question from what is already known: an existing path
// lists itself, and an existing folder followed by its separator lists its
// own entries ("." at least). Names ending in '.' or ' ' are left to the
// listing, since the existence test trims those and the listing does not.
bool CPathProbe::KnownToMatch(const std::wstring& path) const
{
    auto trimmed = [](const std::wstring& p) { return p.empty() || p.back() == L'.' || p.back() == L' '; };
    if (trimmed(path))
        return false;
    const CPathAnswers::Known* known = m_answers.Find(path);
    if (known && known->exists == 1)
        return true;
    // Three characters or fewer excludes a drive root like "C:\", so only "folder\" forms are
    // tried.
    if (path.size() <= 3 || path.back() != L'\\')
        return false;
    std::wstring folder = path.substr(0, path.size() - 1);
    known = m_answers.Find(folder);
    if (trimmed(folder) || !known)
        return false;
    // Uses only answers already stored; both existence and attributes must have been asked before,
    // and no file-system call is made.
    return known->exists == 1 && known->haveAttributes && known->attributes != INVALID_FILE_ATTRIBUTES &&
           (known->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

CPathProbe::Prefix CPathProbe::MatchPrefix(const std::wstring& path)
{
    Prefix answer = AskPrefix(path);
    if (m_observe)
        Observe(CPathObservation::Prefix, static_cast<int>(answer), path);
    return answer;
}

CPathProbe::Prefix CPathProbe::AskPrefix(const std::wstring& path)
{
    // A match known this way is returned without being stored in known.prefix.
    if (KnownToMatch(path))
        return Prefix::Found;
    CPathAnswers::Known& known = m_answers.Of(path);
    if (known.prefix < 0) {
        WIN32_FIND_DATAW data;
        CPathFind find(m_fs, path + L"*", data);
        // Stored as 1 found, 0 nothing there, 2 cannot tell; this order differs from the Prefix
        // enum, hence the mapping below.
        known.prefix = find.Found() ? 1 : MeansNothingThere(find.Error()) ? 0 : 2;
    }
    return known.prefix == 1 ? Prefix::Found : known.prefix == 0 ? Prefix::Nothing : Prefix::Unknown;
}

bool CPathProbe::HasExecutable(const std::wstring& path, const std::vector<std::wstring>& extensions)
{
    CPathAnswers::Known& known = m_answers.Of(path);
    if (known.executable < 0)
        known.executable = ListExecutable(path, extensions) ? 1 : 0;
    if (m_observe)
        Observe(CPathObservation::Executable, known.executable, path);
    return known.executable != 0;
}

bool CPathProbe::ListExecutable(const std::wstring& path, const std::vector<std::wstring>& extensions)
{
    WIN32_FIND_DATAW data;
    // Lists names that start with path followed by a dot, so "C:\Tools\app" finds "app.exe" but
    // not "app".
    CPathFind find(m_fs, path + L".*", data);
    if (!find.Found())
        return false;
    do {
        // Folders and devices never count, whatever their name ends with.
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
            continue;
        // Only the listed name is lowercased, so the extensions must be given in lowercase to
        // match.
        std::wstring name = ToLower(data.cFileName);
        for (const std::wstring& extension : extensions)
            if (EndsWithExtension(name, extension))
                return true;
    } while (find.Next(data));
    return false;
}
