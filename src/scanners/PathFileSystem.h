#pragma once
// The file-system calls of the file path evaluator, behind an interface so
// that tests and benchmarks can count or fake them; the program uses the real
// Win32 functions. CPathProbe asks them on behalf of one evaluation.
#include "base/Windows.h"
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class IPathFileSystem {
public:
    virtual ~IPathFileSystem() = default;
    // FindFirstFileW; on failure INVALID_HANDLE_VALUE with the thread's last error set.
    virtual HANDLE FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW* data) = 0;
    virtual bool FindNext(HANDLE find, WIN32_FIND_DATAW* data) = 0;
    virtual void FindEnd(HANDLE find) = 0;
    virtual bool PathExists(const wchar_t* path) = 0;             // PathFileExistsW
    virtual DWORD Attributes(const wchar_t* path) = 0;            // GetFileAttributesW
    virtual DWORD LongPathName(const wchar_t* path, wchar_t* buffer, DWORD chars) = 0; // GetLongPathNameW
    virtual UINT DriveType(const wchar_t* root) = 0;              // GetDriveTypeW
};

// The real calls.
class CWin32PathFileSystem : public IPathFileSystem {
public:
    HANDLE FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW* data) override;
    bool FindNext(HANDLE find, WIN32_FIND_DATAW* data) override;
    void FindEnd(HANDLE find) override;
    bool PathExists(const wchar_t* path) override;
    DWORD Attributes(const wchar_t* path) override;
    DWORD LongPathName(const wchar_t* path, wchar_t* buffer, DWORD chars) override;
    UINT DriveType(const wchar_t* root) override;
};

// The process-wide real file system (stateless, so shared freely).
IPathFileSystem& Win32PathFileSystem();

// Counts the calls made through it to another file system (for tests and
// benchmarks that check how many calls judging a path costs).
class CCountingPathFileSystem : public IPathFileSystem {
public:
    struct Counts {
        unsigned findFirst = 0;
        unsigned findNext = 0;
        unsigned pathExists = 0;
        unsigned attributes = 0;
        unsigned longPathName = 0;
        unsigned driveType = 0;
    };

    explicit CCountingPathFileSystem(IPathFileSystem& inner) noexcept : m_inner(inner) {}

    const Counts& Calls() const noexcept { return m_counts; }
    void Reset() noexcept { m_counts = Counts{}; }

    HANDLE FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW* data) override;
    bool FindNext(HANDLE find, WIN32_FIND_DATAW* data) override;
    void FindEnd(HANDLE find) override;
    bool PathExists(const wchar_t* path) override;
    DWORD Attributes(const wchar_t* path) override;
    DWORD LongPathName(const wchar_t* path, wchar_t* buffer, DWORD chars) override;
    UINT DriveType(const wchar_t* root) override;

private:
    IPathFileSystem& m_inner;
    Counts m_counts;
};

// A find handle of an IPathFileSystem, closed through it.
class CPathFind {
public:
    CPathFind(IPathFileSystem& fs, const std::wstring& pattern, WIN32_FIND_DATAW& data);
    ~CPathFind();
    CPathFind(const CPathFind&) = delete;
    CPathFind& operator=(const CPathFind&) = delete;

    bool Found() const noexcept { return m_find != INVALID_HANDLE_VALUE; }
    // The last error of a failed search.
    DWORD Error() const noexcept { return m_error; }
    bool Next(WIN32_FIND_DATAW& data) { return m_fs.FindNext(m_find, &data); }

private:
    IPathFileSystem& m_fs;
    HANDLE m_find;
    DWORD m_error = 0;
};

// What the file system answered about paths. Every evaluation keeps its own;
// a scan keeps one for all the evaluations on its thread (CPathAnswerScope):
// the same servers, folders and prefixes come up again and again across its
// scanners, and under Wine each call costs tens of microseconds.
class CPathAnswers {
public:
    struct Known {
        signed char exists = -1;
        signed char prefix = -1;
        signed char executable = -1;
        bool haveAttributes = false;
        DWORD attributes = 0;
    };

    // limit: how many paths are remembered before everything is forgotten
    // and remembering starts again (bounds the memory of a long scan).
    explicit CPathAnswers(size_t limit = SIZE_MAX) noexcept : m_limit(limit) {}

    // The entry of path, made when absent.
    Known& Of(const std::wstring& path);
    const Known* Find(const std::wstring& path) const;
    UINT DriveType(IPathFileSystem& fs, const wchar_t* root);
    size_t Size() const noexcept { return m_known.size(); }

private:
    size_t m_limit;
    std::unordered_map<std::wstring, Known> m_known;
    UINT m_driveTypes[26] = {};
    bool m_haveDriveType[26] = {};
};

// Makes the evaluations on the calling thread share one CPathAnswers for its
// lifetime. Files that appear or vanish meanwhile are seen at the next scan,
// just as those that change between a scan and its repair.
class CPathAnswerScope {
public:
    explicit CPathAnswerScope(size_t limit = kDefaultLimit);
    ~CPathAnswerScope();
    CPathAnswerScope(const CPathAnswerScope&) = delete;
    CPathAnswerScope& operator=(const CPathAnswerScope&) = delete;

    // About 15 MB of paths at most.
    static constexpr size_t kDefaultLimit = 60000;
    // The answers shared on the calling thread; null outside every scope.
    static CPathAnswers* Current() noexcept;

private:
    CPathAnswers m_answers;
    CPathAnswers* m_outer;
};

// One question an evaluation asked and its answer, kept only when a problem's
// evidence is gathered.
struct CPathObservation {
    enum Question : uint8_t { Drive, Exists, Directory, LongName, Prefix, Executable };
    Question question;
    int answer; // drive type; 0/1; CPathProbe::Prefix
    std::wstring path;
    std::wstring detail; // the long name
};
using PathObservations = std::vector<CPathObservation>;

// The questions the analyzers ask about paths during one evaluation. Every
// answer is remembered, so a path that several analyzers or several identical
// candidates look at costs one call of each kind; inside a CPathAnswerScope
// the answers last for the whole scope.
class CPathProbe {
public:
    enum class Prefix { Found, Nothing, Unknown };

    // observe: where the questions and answers are written down, or null.
    explicit CPathProbe(IPathFileSystem& fs, PathObservations* observe = nullptr);

    UINT DriveType(const wchar_t* root);
    bool Exists(const std::wstring& path);
    // Records what a successful long-name lookup proved: the path exists.
    void NoteExists(const std::wstring& path);
    bool IsDirectory(const std::wstring& path);
    // The long form of path when it fits into MAX_PATH characters.
    bool LongPathName(const std::wstring& path, std::wstring& longName);
    // Whether anything on disk starts with path (a listing of path + "*").
    // Only "no such file or folder" answers count as Nothing; a listing that
    // fails for another reason (access denied, say) cannot tell.
    Prefix MatchPrefix(const std::wstring& path);
    // Whether path + ".*" lists a file whose name ends with one of extensions.
    bool HasExecutable(const std::wstring& path, const std::vector<std::wstring>& extensions);

private:
    Prefix AskPrefix(const std::wstring& path);
    bool ListExecutable(const std::wstring& path, const std::vector<std::wstring>& extensions);
    bool KnownToMatch(const std::wstring& path) const;
    void Observe(CPathObservation::Question question, int answer, const std::wstring& path,
                 std::wstring detail = {});

    IPathFileSystem& m_fs;
    PathObservations* m_observe;
    CPathAnswers m_own;
    CPathAnswers& m_answers;
};
